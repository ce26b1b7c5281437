// CSV records (RFC 4180) in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// UTF-8 of UTF-16 text; an unpaired surrogate becomes U+FFFD.
// Appends the UTF-8 form of the code point `cp` to `out`.
void AppendUtf8(std::string& out, char32_t cp);
std::string ToUtf8(WideView text);

// One field: quoted when it holds a comma, a double quote, a carriage return or a line feed, with
// its double quotes doubled. Every other byte, control characters included, stays as it is.
std::string CsvField(std::string_view text);

// The fields joined by commas and ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace kestrin
