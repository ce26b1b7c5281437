// The error-name table: the symbolic names of the Win32 error codes, packed.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace kestrin {

inline constexpr std::size_t kErrorNameCount = 855;

// Entries of the form "code=PACKEDNAME": the code in decimal, then the name with frequent words
// written as the one-byte symbols that ErrorCodeName expands. No code occurs twice.
std::span<const std::string_view> ErrorNameTable();

}  // namespace kestrin
