// The text of the Size column.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// Below 1024: the number, a blank and `suffix`, trimmed of blanks at both ends ("512  bytes" for
// the suffix " bytes"). From 1024 on: KB, MB, GB or TB with two decimals below 100 and one decimal
// from there; a positive size shows its value cut to those decimals plus one unit of the last
// (1,024 bytes read 1.01 KB), a negative one its value cut to them. Exact for every size.
std::string SizeText(std::int64_t size, std::string_view suffix, char decimalSeparator);

}  // namespace kestrin
