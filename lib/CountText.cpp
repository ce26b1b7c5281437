/*
 * Groups a count's decimal digits from the right while writing them from the left.
 */
#include "lib/CountText.h"

namespace kestrin {

std::string CountText(std::size_t count) {
  const std::string digits = std::to_string(count);
  std::string text;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // For 10000 only i = 2 leaves a multiple of three digits, giving "10,000".
    if (i > 0 && (digits.size() - i) % 3 == 0) text += ',';
    text += digits[i];
  }
  return text;
}

}  // namespace kestrin
