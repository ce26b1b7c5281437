// The UTF-16 code units that make one character, for the routines that take a name apart one
// character at a time: a surrogate pair is one character, never cut in two.
#pragma once

#include <cstddef>

#include "platform/FileSystem.h"

namespace kestrin {

// Whether `c` is a UTF-16 surrogate, high or low: half of a character outside the Basic
// Multilingual Plane, or a unit that is no character at all when unpaired.
inline bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }

// How many code units (1 or 2) the character at `at` in `text` takes: 2 for a high surrogate
// followed by a low one, 1 for anything else, an unpaired surrogate included.
inline std::size_t CharacterUnits(WideView text, std::size_t at) {
  const auto isHigh = [](char16_t c) { return c >= 0xD800 && c <= 0xDBFF; };
  const auto isLow = [](char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; };
  return isHigh(text[at]) && at + 1 < text.size() && isLow(text[at + 1]) ? 2 : 1;
}

}  // namespace kestrin
