// CSV records (RFC 4180) in UTF-8.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "lib/Utf8.h"

namespace kestrin {

// One field: quoted when it holds a comma, a double quote, a carriage return or a line feed, with
// its double quotes doubled. Every other byte, control characters included, stays as it is.
std::string CsvField(std::string_view text);

// The fields joined by commas and ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);

}  // namespace kestrin
