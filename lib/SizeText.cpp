#include "lib/SizeText.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kestrin {

std::string FormatDecimal(double value, int decimals, char decimalSeparator) {
  // Take the 15 significant digits that a double holds and round those, so that 1.005 (stored as
  // 1.00499999...) becomes 1.01, as it reads.
  char scientific[40];
  std::snprintf(scientific, sizeof scientific, "%.14e", std::fabs(value));
  std::string digits;
  for (const char* p = scientific; *p && *p != 'e'; ++p) {
    if (*p != '.') digits += *p;
  }
  const int exponent = std::atoi(std::strchr(scientific, 'e') + 1);

  // The decimal digits of the whole value: integer part then `decimals` fraction digits.
  const int integerDigits = exponent + 1;  // may be zero or negative
  std::string fixed;
  for (int i = 0; i < integerDigits + decimals; ++i) {
    const int index = i;
    fixed += index >= 0 && index < static_cast<int>(digits.size()) ? digits[static_cast<std::size_t>(index)] : '0';
  }
  const int roundIndex = integerDigits + decimals;
  const bool roundUp = roundIndex >= 0 && roundIndex < static_cast<int>(digits.size()) &&
                       digits[static_cast<std::size_t>(roundIndex)] >= '5';
  if (integerDigits < 0) {
    // The value lies below the first shown place; only leading zeros are kept.
    fixed.assign(static_cast<std::size_t>(decimals), '0');
  }
  if (roundUp) {
    int i = static_cast<int>(fixed.size()) - 1;
    for (; i >= 0; --i) {
      char& c = fixed[static_cast<std::size_t>(i)];
      if (c == '9') {
        c = '0';
      } else {
        ++c;
        break;
      }
    }
    if (i < 0) fixed.insert(fixed.begin(), '1');
  }
  std::string integerPart = fixed.substr(0, fixed.size() - static_cast<std::size_t>(decimals));
  const std::string fraction = fixed.substr(fixed.size() - static_cast<std::size_t>(decimals));
  const auto firstNonZero = integerPart.find_first_not_of('0');
  integerPart = firstNonZero == std::string::npos ? "0" : integerPart.substr(firstNonZero);

  const bool negative = value < 0 && fixed.find_first_not_of('0') != std::string::npos;
  std::string text = negative ? "-" : "";
  text += integerPart;
  if (decimals > 0) {
    text += decimalSeparator;
    text += fraction;
  }
  return text;
}

std::string SizeText(std::int64_t size, std::string_view suffix, char decimalSeparator) {
  const double magnitude = std::fabs(static_cast<double>(size));
  if (magnitude < 1024) {
    std::string text = std::to_string(size) + " " + std::string(suffix);
    const auto first = text.find_first_not_of(' ');
    const auto last = text.find_last_not_of(' ');
    return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
  }

  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  double v = static_cast<double>(size);
  for (int unit = 0; unit < 4; ++unit) {
    v /= 1024;
    const bool last = unit == 3;
    if (std::fabs(v) < 100) return FormatDecimal(v + 0.005, 2, decimalSeparator) + " " + kUnits[unit];
    if (std::fabs(v) < 10000 || last) return FormatDecimal(v + 0.05, 1, decimalSeparator) + " " + kUnits[unit];
  }
  return {};  // not reached: the TB line takes every size
}

}  // namespace kestrin
