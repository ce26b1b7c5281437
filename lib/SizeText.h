// The text of the Size column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Below 1024: the number, a blank and `suffix`, trimmed of blanks at both ends ("512  bytes" for
// the suffix " bytes"). From 1024 on: KB, MB, GB or TB with two decimals below 100 and one decimal
// from there, cut to those decimals plus one unit of the last (1,024 bytes read 1.01 KB).
std::string SizeText(std::int64_t size, std::string_view suffix, char decimalSeparator);

// `value` with exactly `decimals` decimals, rounded in decimal (on its 15 significant digits)
// with halves away from zero.
std::string FormatDecimal(double value, int decimals, char decimalSeparator);

}  // namespace kestrin
