// The display text of a system error code, for the Notes of a row whose command failed.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "platform/SystemMessages.h"

namespace kestrin {

// The system's message for `code` (a GetLastError value, passed as it comes, so a value with the
// top bit set arrives negative), the network provider's extended error for ERROR_EXTENDED_ERROR,
// else the code's symbolic name; always followed by " (0x" + eight hex digits + ")". Never fails.
std::string ErrorText(std::int32_t code, SystemMessages& system);

// The unpacked symbolic name of `code` from the error-name table, or "Unknown Error " and the
// code in decimal.
std::string ErrorCodeName(std::int32_t code);

// A packed name of the error-name table written out: each symbol becomes its word, then trailing
// "_" go. Text without symbols passes unchanged.
std::string UnpackErrorName(std::string_view packed);

// `text` with every occurrence of `pattern` replaced by `replacement`, left to right; what was
// put in is not searched again. An empty pattern leaves the text as it is.
std::string ReplaceAll(std::string_view pattern, std::string_view replacement, std::string_view text);

// The Notes of a row after one more failure: the old notes, two blanks and the error text, with
// bytes 0 to 32 trimmed from both ends of the whole. An error text that the notes already hold as
// one of their parts is not added again.
std::string ExtendedNotes(std::string_view notes, std::string_view errorText);

}  // namespace kestrin
