#include "lib/LogicalCompare.h"

#include <algorithm>
#include <cstring>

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

// A key is the folded text, a unit 0 that ends it, the leading zeros of each number and the code
// units: each part decides only where the parts before it are equal, as in the compare above.
// In the folded text a character is its lowercase form plus one (above the end's 0, so a text
// before a longer one that starts with it), and a number is the unit of the digit '0' plus one (a
// digit against a character other than a digit orders as any digit does: nothing else folds into
// the digits' range), its significant digits' count, then those digits: two numbers compare by
// their count of digits and then digit by digit, and the key goes on alike after both.
constexpr std::uint32_t kKeyEnd = 0;
constexpr std::uint32_t kKeyNumber = std::uint32_t{u'0'} + 1;

// Writes a key unit (below 2^31) at `out` as UTF-8 writes a code point, in its shortest form, and
// returns the end: the bytes of two units compare as the units do and none is the start of another,
// so the bytes of two keys compare as their units, mostly one byte each instead of four.
constexpr std::size_t kMaxUnitBytes = 6;
unsigned char* PutUnit(unsigned char* out, std::uint32_t unit) {
  if (unit < 0x80) {
    *out++ = static_cast<unsigned char>(unit);
    return out;
  }
  static constexpr unsigned char kLead[] = {0, 0xC0, 0xE0, 0xF0, 0xF8, 0xFC};
  const int trailing = unit < 0x800 ? 1 : unit < 0x10000 ? 2 : unit < 0x200000 ? 3 : unit < 0x4000000 ? 4 : 5;
  *out++ = static_cast<unsigned char>(kLead[trailing] | (unit >> (6 * trailing)));
  for (int shift = 6 * (trailing - 1); shift >= 0; shift -= 6) {
    *out++ = static_cast<unsigned char>(0x80 | ((unit >> shift) & 0x3F));
  }
  return out;
}

int CompareBytes(const unsigned char* x, std::size_t xSize, const unsigned char* y, std::size_t ySize) {
  if (const int c = std::memcmp(x, y, std::min(xSize, ySize))) return c < 0 ? -1 : 1;
  return (xSize > ySize) - (xSize < ySize);
}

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

void LogicalKeys::reserve(std::size_t texts, std::size_t codeUnits) {
  starts_.reserve(texts + 1);
  // The folded text and the code units, a byte each for ASCII names, the end and a zero count.
  bytes_.reserve(codeUnits * 2 + texts * 2);
}

void LogicalKeys::add(WideView text) {
  // Room for the longest key the text can make, given back at the end, so that no byte written
  // checks the buffer's capacity: a character takes at most 7 bytes (its folded form, itself), a
  // run of n digits at most 13 + 2n (the number's unit, count, digits and zeros, the digits
  // themselves), the end 1; at most 18 bytes for each code unit, and 6 more, is room enough.
  const std::size_t start = bytes_.size();
  bytes_.resize(start + kMaxUnitBytes * (3 * text.size() + 1));
  unsigned char* out = bytes_.data() + start;
  zeros_.clear();
  for (std::size_t i = 0; i < text.size();) {
    if (IsDigit(text[i])) {
      const Number number = ReadNumber(text, i);
      out = PutUnit(out, kKeyNumber);
      out = PutUnit(out, static_cast<std::uint32_t>(number.significant.size()));
      for (const char16_t digit : number.significant) *out++ = static_cast<unsigned char>(digit);
      zeros_.push_back(static_cast<std::uint32_t>(number.zeros));
      i = number.end;
    } else {
      out = PutUnit(out, std::uint32_t{LogicalLower(text[i])} + 1);
      ++i;
    }
  }
  out = PutUnit(out, kKeyEnd);
  for (const std::uint32_t zeros : zeros_) out = PutUnit(out, zeros);
  for (const char16_t unit : text) out = PutUnit(out, unit);
  bytes_.resize(static_cast<std::size_t>(out - bytes_.data()));
  starts_.push_back(bytes_.size());
}

int LogicalKeys::compare(std::size_t a, std::size_t b) const {
  return CompareBytes(bytes_.data() + starts_[a], starts_[a + 1] - starts_[a], bytes_.data() + starts_[b],
                      starts_[b + 1] - starts_[b]);
}

std::vector<std::size_t> LogicalKeys::sortedIndices(bool descending) const {
  // The sort moves each key's first 16 bytes with its index, as two numbers that order as those
  // bytes do (missing bytes as 0, below every byte a longer key has there), and its length, so that
  // most steps decide without reaching into the buffer: a step that does costs a cache miss or two,
  // and the keys of 100,000 names are megabytes (sorting by the buffer alone took ten times the
  // plain sort of 100,000 numbers, against three times with these).
  struct Entry {
    std::uint64_t high;
    std::uint64_t low;
    std::uint32_t index;
    std::uint32_t length;
  };
  constexpr std::size_t kHeld = 16;
  std::vector<Entry> entries(size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    std::uint64_t words[2] = {0, 0};
    const std::size_t length = starts_[i + 1] - starts_[i];
    for (std::size_t k = 0; k < std::min(length, kHeld); ++k) {
      words[k / 8] |= std::uint64_t{bytes_[starts_[i] + k]} << (8 * (7 - k % 8));
    }
    entries[i] = {words[0], words[1], static_cast<std::uint32_t>(i), static_cast<std::uint32_t>(length)};
  }
  std::sort(entries.begin(), entries.end(), [&](const Entry& x, const Entry& y) {
    int c = 0;
    if (x.high != y.high) {
      c = x.high < y.high ? -1 : 1;
    } else if (x.low != y.low) {
      c = x.low < y.low ? -1 : 1;
    } else if (x.length <= kHeld && y.length <= kHeld) {
      c = (x.length > y.length) - (x.length < y.length);  // the shorter is the start of the longer
    } else {
      c = compare(x.index, y.index);
    }
    if (c) return descending ? c > 0 : c < 0;
    return x.index < y.index;  // only equal texts: in the order added, both ways
  });
  std::vector<std::size_t> indices(entries.size());
  for (std::size_t i = 0; i < entries.size(); ++i) indices[i] = entries[i].index;
  return indices;
}

}  // namespace kestrin
