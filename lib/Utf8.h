// UTF-8 and UTF-16 code points: the conversions the journal and the reports share.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace kestrin {

// Appends the UTF-8 form of the code point `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);
// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
std::string ToUtf8(WideView text);

// The code point of the UTF-8 sequence at `at` in `text`, and `at` moved past it; nothing, and `at`
// where it was, unless the bytes there are a sequence in its shortest form coding no surrogate.
std::optional<char32_t> NextUtf8(std::string_view text, std::size_t& at);
// The code point of the character at `at` in `text` (CharacterUnits(text, at) units): a surrogate
// pair as the one code point it codes, any other unit, an unpaired surrogate among them, as itself.
char32_t CodePointAt(WideView text, std::size_t at);
// Appends the UTF-16 form of the code point `cp` (a surrogate pair above U+FFFF) to `out`.
void AppendUtf16(WideString& out, char32_t cp);

}  // namespace kestrin
