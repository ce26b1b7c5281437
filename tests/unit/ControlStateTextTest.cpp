// The control state text that the control lock keeps: bit order, packing and the zero padding.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/ControlStateText.h"

namespace kestrin {
namespace {

std::vector<bool> Bits(const char* pattern) {
  std::vector<bool> bits;
  for (const char* p = pattern; *p; ++p) {
    if (*p != ' ') bits.push_back(*p == '1');
  }
  return bits;
}

std::string Bytes(std::initializer_list<unsigned char> bytes) {
  std::string text;
  for (const unsigned char b : bytes) text += static_cast<char>(b);
  return text;
}

TEST(ControlStateText, PacksFirstControlIntoTheMostSignificantBit) {
  struct Case {
    const char* bits;
    std::string text;
  };
  const Case cases[] = {
      {"", ""},
      {"1", Bytes({0x80})},
      {"0", Bytes({0x00})},
      // eight controls fill exactly one character, no padding character after it
      {"1000 0000", Bytes({0x80})},
      {"0000 0001", Bytes({0x01})},
      {"1011 0010", Bytes({0xB2})},
      {"1111 1111", Bytes({0xFF})},
      // nine: the ninth bit opens a second character, padded with seven zero bits
      {"1111 1111 1", Bytes({0xFF, 0x80})},
      {"0000 0000 1", Bytes({0x00, 0x80})},
      {"1000 0000 0", Bytes({0x80, 0x00})},
      // the main window's twelve: two characters, the last four bits zero
      {"1111 1111 1001", Bytes({0xFF, 0x90})},
      // sixteen: two full characters
      {"1111 1111 1111 1100", Bytes({0xFF, 0xFC})},
      {"0101 0101 1010 1010", Bytes({0x55, 0xAA})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bits);
    EXPECT_EQ(PackEnabledBits(Bits(c.bits)), c.text);
  }
}

TEST(ControlStateText, UnpacksWhatWasPacked) {
  for (const char* pattern :
       {"1", "0110 1", "1111 1110", "1011 0010 1", "1111 1111 1001", "0101 0101 1010 1010", "1000 0000 0000 0001 1"}) {
    SCOPED_TRACE(pattern);
    const std::vector<bool> bits = Bits(pattern);
    const std::string text = PackEnabledBits(bits);
    EXPECT_EQ(text.size(), (bits.size() + 7) / 8);
    EXPECT_EQ(UnpackEnabledBits(text, bits.size()), bits);
  }
}

TEST(ControlStateText, ReadsMostSignificantBitFirstAndMissingBitsAsDisabled) {
  // 0xA0 = 1010 0000: the control order follows the bits from the top.
  EXPECT_EQ(UnpackEnabledBits(Bytes({0xA0}), 4), Bits("1010"));
  EXPECT_EQ(UnpackEnabledBits(Bytes({0x01, 0x80}), 9), Bits("0000 0001 1"));
  // A text shorter than the controls leaves the rest disabled rather than reading past its end.
  EXPECT_EQ(UnpackEnabledBits(Bytes({0xFF}), 10), Bits("1111 1111 00"));
  EXPECT_EQ(UnpackEnabledBits("", 3), Bits("000"));
}

}  // namespace
}  // namespace kestrin
