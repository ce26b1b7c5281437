/*
 * Filters text in one pass, a flag remembering whether the current run already has its filler.
 */
#include "lib/KeepChars.h"

namespace kestrin {

std::string KeepChars(std::string_view text, const CharSet& keep, bool upperCase, std::string_view filler,
                      bool collapse) {
  std::string result;
  result.reserve(text.size());
  bool inRun = false;
  for (char c : text) {
    // Raised before the lookup, so `keep` must hold the capitals.
    if (upperCase && c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (keep.contains(c)) {
      result += c;
      inRun = false;
    } else if (!inRun) {
      result += filler;
      inRun = collapse;
    }
  }
  return result;
}

}  // namespace kestrin
