// Names between UTF-16 and the ANSI code page: each conversion asks the system for the size
// first, and a failed one never gives an empty text.
#pragma once

#include <cstdint>

#include "platform/CodePage.h"

namespace kestrin {

// The flags for converting to `codePage`: no best fit, so a character without an exact form
// becomes the default character ("?") rather than a look-alike. Code pages that take no flags
// (UTF-8, UTF-7 and a few stateful ones) get none: they would refuse the conversion.
std::uint32_t NarrowingFlags(std::uint32_t codePage);

// `text` in the code page. Where the conversion as a whole fails, each character is converted
// by itself and one that still fails becomes "?", the mark of a character the code page lacks.
AnsiString ToCodePage(WideView text, CodePage& codePage);

// `text` from the code page. Where the conversion as a whole fails, each byte is converted by
// itself and one that still fails becomes "?".
WideString FromCodePage(AnsiView text, CodePage& codePage);

}  // namespace kestrin
