// The control state text: one bit per control, 1 for enabled, packed eight to a character with the
// first control in the most significant bit. The control lock keeps it while a scan runs. Portable:
// built and tested natively too.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace kestrin {

// The bits of `enabled`, in order, eight to a character; the last character is filled up with
// zero bits at its low end.
std::string PackEnabledBits(const std::vector<bool>& enabled);

// The first `count` bits of `text`, most significant bit of each character first. Bits past the
// end of the text read as 0 (disabled).
std::vector<bool> UnpackEnabledBits(std::string_view text, std::size_t count);

}  // namespace kestrin
