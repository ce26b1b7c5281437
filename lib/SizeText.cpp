#include "lib/SizeText.h"

namespace kestrin {

namespace {

std::string Trimmed(const std::string& text) {
  const auto first = text.find_first_not_of(' ');
  const auto last = text.find_last_not_of(' ');
  return first == std::string::npos ? std::string() : text.substr(first, last - first + 1);
}

}  // namespace

std::string SizeText(std::int64_t size, std::string_view suffix, char decimalSeparator) {
  // The magnitude as an unsigned number, so that the most negative size has one too.
  const std::uint64_t magnitude = size < 0 ? 0 - static_cast<std::uint64_t>(size) : static_cast<std::uint64_t>(size);
  if (magnitude < 1024) return Trimmed(std::to_string(size) + " " + std::string(suffix));

  // The size is shown in the first unit where it stays below 100 (two decimals) or below 10000
  // (one decimal); TB takes everything larger.
  static constexpr const char* kUnits[] = {"KB", "MB", "GB", "TB"};
  int unit = 0;
  std::uint64_t divisor = 1024;
  int decimals = 1;
  for (;; ++unit, divisor *= 1024) {
    if (magnitude < 100 * divisor) {
      decimals = 2;
      break;
    }
    if (magnitude < 10000 * divisor || unit == 3) break;
  }
  const std::uint64_t scale = decimals == 2 ? 100 : 10;

  // The pattern rounds v plus half a unit of its last decimal, halves away from zero. For a
  // positive v that is v cut to the decimals plus one unit; for a negative v, whose magnitude is
  // at least 1, the half taken off is rounded back away from zero: its magnitude cut to the
  // decimals. In integers, with no product larger than 2^47, so every size is exact.
  const std::uint64_t whole = magnitude / divisor;
  const std::uint64_t rest = magnitude % divisor;
  std::uint64_t shown = whole * scale + rest * scale / divisor;
  if (size > 0) ++shown;

  std::string fraction = std::to_string(shown % scale);
  if (decimals == 2 && fraction.size() < 2) fraction.insert(0, "0");
  std::string text = size < 0 ? "-" : "";
  text += std::to_string(shown / scale);
  text += decimalSeparator;
  text += fraction;
  text += ' ';
  text += kUnits[unit];
  return text;
}

}  // namespace kestrin
