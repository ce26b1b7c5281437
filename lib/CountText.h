// Counts as progress shows them.
#pragma once

#include <cstddef>
#include <string>

namespace kestrin {

// The digits of `count` in groups of three, with a comma between groups ("10,000").
std::string CountText(std::size_t count);

}  // namespace kestrin
