#include "lib/LogicalCompare.h"

#include <algorithm>

namespace kestrin {

namespace {

bool IsDigit(char16_t c) { return c >= u'0' && c <= u'9'; }

char16_t LogicalLower(char16_t c) {
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 0x20) : c;
  // Latin-1 capitals, but not the multiplication sign.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 0x20);
  // Latin Extended-A pairs capital and small letters one after the other (with a few odd blocks
  // that only shift which of the pair is capital; the pairs still fold together).
  if (c >= 0x100 && c <= 0x137) return static_cast<char16_t>(c | 1);
  if (c >= 0x139 && c <= 0x148) return static_cast<char16_t>(((c - 1) | 1) + 1);
  if (c >= 0x14A && c <= 0x177) return static_cast<char16_t>(c | 1);
  if (c >= 0x391 && c <= 0x3AB && c != 0x3A2) return static_cast<char16_t>(c + 0x20);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 0x50);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 0x20);
  return c;
}

// A run of digits from `at`: its value's digits without the leading zeros, and its zero count.
struct Number {
  WideView significant;
  std::size_t zeros;
  std::size_t end;
};

Number ReadNumber(WideView text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && IsDigit(text[end])) ++end;
  std::size_t first = at;
  while (first < end && text[first] == u'0') ++first;
  return {text.substr(first, end - first), first - at, end};
}

int Sign(long long value) { return (value > 0) - (value < 0); }

}  // namespace

int LogicalCompare(WideView a, WideView b) {
  std::size_t i = 0;
  std::size_t j = 0;
  int zerosOrder = 0;  // the first difference in leading zeros: the tie-break after the values
  while (i < a.size() && j < b.size()) {
    if (IsDigit(a[i]) && IsDigit(b[j])) {
      const Number x = ReadNumber(a, i);
      const Number y = ReadNumber(b, j);
      // Without leading zeros, the longer run is the larger number; of two alike long, the first
      // digit that differs tells.
      if (x.significant.size() != y.significant.size()) {
        return Sign(static_cast<long long>(x.significant.size()) - static_cast<long long>(y.significant.size()));
      }
      if (const int c = x.significant.compare(y.significant)) return c < 0 ? -1 : 1;
      if (!zerosOrder && x.zeros != y.zeros) zerosOrder = x.zeros < y.zeros ? -1 : 1;
      i = x.end;
      j = y.end;
      continue;
    }
    const char16_t x = LogicalLower(a[i]);
    const char16_t y = LogicalLower(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i;
    ++j;
  }
  if (i < a.size() || j < b.size()) return i < a.size() ? 1 : -1;
  if (zerosOrder) return zerosOrder;
  const int exact = a.compare(b);
  return Sign(exact);
}

}  // namespace kestrin
