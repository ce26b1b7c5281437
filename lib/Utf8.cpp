/*
 * Converts between UTF-16 and UTF-8 one code point at a time. ToUtf8 reads with CodePointAt and
 * writes with AppendUtf8; NextUtf8 and AppendUtf16 are the steps for the other direction, with the
 * loop left to the caller. The decoder rejects malformed input, while the two append functions
 * write what they are given without checking it.
 */
#include "lib/Utf8.h"

#include "lib/CharacterUnits.h"

namespace kestrin {

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

std::string ToUtf8(WideView text) {
  std::string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const char32_t cp = CodePointAt(text, i);
    AppendUtf8(out, IsSurrogate(cp) ? 0xFFFD : cp);  // unpaired
    i += CharacterUnits(text, i);
  }
  return out;
}

// `at` must lie inside `text`. It moves past the character only on success, so a caller that
// continues after a failure has to advance it itself.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at) {
  const auto byte = static_cast<unsigned char>(text[at]);
  if (byte < 0x80) return static_cast<char32_t>(text[at++]);
  int extra = 0;
  char32_t cp = 0;
  char32_t least = 0;
  if ((byte & 0xE0) == 0xC0) {
    extra = 1, cp = byte & 0x1F, least = 0x80;
  } else if ((byte & 0xF0) == 0xE0) {
    extra = 2, cp = byte & 0x0F, least = 0x800;
  } else if ((byte & 0xF8) == 0xF0) {
    extra = 3, cp = byte & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  if (at + static_cast<std::size_t>(extra) >= text.size()) return std::nullopt;
  for (int k = 1; k <= extra; ++k) {
    const auto next = static_cast<unsigned char>(text[at + static_cast<std::size_t>(k)]);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    cp = cp << 6 | (next & 0x3F);
  }
  // `least` turns away overlong forms: the bytes C0 80 decode to 0, below the 0x80 that two bytes
  // must reach.
  if (cp < least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  at += static_cast<std::size_t>(extra) + 1;
  return cp;
}

char32_t CodePointAt(WideView text, std::size_t at) {
  if (CharacterUnits(text, at) == 1) return text[at];
  // For D83D DE00 this is 0x10000 + 0xF400 + 0x200 = 0x1F600.
  return 0x10000 + ((char32_t{text[at]} - 0xD800) << 10) + (char32_t{text[at + 1]} - 0xDC00);
}

void AppendUtf16(WideString& out, char32_t cp) {
  if (cp >= 0x10000) {
    cp -= 0x10000;
    out += static_cast<char16_t>(0xD800 + (cp >> 10));
    out += static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
  } else {
    out += static_cast<char16_t>(cp);
  }
}

}  // namespace kestrin
