// UTF-8 and UTF-16 code points, which the journal, the reports and the POSIX names share.
#include <gtest/gtest.h>

#include <string>

#include "lib/Utf8.h"

namespace kestrin {
namespace {

TEST(Utf8, EachLengthAtItsBoundsComesBackAsItself) {
  struct Case {
    char32_t point;
    const char* bytes;
  };
  const Case cases[] = {
      {U'\x7F', "\x7F"},
      {0x80, "\xC2\x80"},
      {0x7FF, "\xDF\xBF"},
      {0x800, "\xE0\xA0\x80"},
      {0xFFFF, "\xEF\xBF\xBF"},
      {0x10000, "\xF0\x90\x80\x80"},
      {0x10FFFF, "\xF4\x8F\xBF\xBF"},
  };
  for (const Case& c : cases) {
    std::string encoded;
    AppendUtf8(encoded, c.point);
    EXPECT_EQ(encoded, c.bytes) << std::hex << unsigned{c.point};
    std::size_t at = 0;
    EXPECT_EQ(NextUtf8(encoded, at), c.point) << std::hex << unsigned{c.point};
    EXPECT_EQ(at, encoded.size());
    WideString units;
    AppendUtf16(units, c.point);
    EXPECT_EQ(units.size(), c.point >= 0x10000 ? 2u : 1u);
    EXPECT_EQ(CodePointAt(units, 0), c.point) << std::hex << unsigned{c.point};
  }
}

// What a name's bytes may hold that is not UTF-8: each is refused where it begins, and the position
// stays there, so that a caller can take the byte on its own.
TEST(Utf8, BytesThatAreNotUtf8AreRefusedWhereTheyBegin) {
  const struct {
    const char* what;
    std::string bytes;
  } cases[] = {
      {"a continuation byte alone", "\x80"},
      {"an overlong slash", "\xC0\xAF"},
      {"an overlong three-byte form", "\xE0\x80\xAF"},
      {"an encoded surrogate", "\xED\xB1\x9C"},
      {"a value past U+10FFFF", "\xF4\x90\x80\x80"},
      {"a lead byte no form has", "\xF8\x88\x80\x80\x80"},
      {"a sequence cut short", "\xE2\x82"},
      {"a sequence broken by a letter", "\xE2\x82x"},
  };
  for (const auto& c : cases) {
    std::size_t at = 0;
    EXPECT_FALSE(NextUtf8(c.bytes, at).has_value()) << c.what;
    EXPECT_EQ(at, 0u) << c.what;
  }
}

TEST(Utf8, AnUnpairedSurrogateIsItsOwnCodePointAndNoUtf8) {
  const WideString text{char16_t{0xD83D}, u'a', char16_t{0xDC5C}, char16_t{0xD83D}, char16_t{0xDE00}};
  EXPECT_EQ(CodePointAt(text, 0), char32_t{0xD83D});
  EXPECT_EQ(CodePointAt(text, 2), char32_t{0xDC5C});
  EXPECT_EQ(CodePointAt(text, 3), char32_t{0x1F600});
  EXPECT_EQ(ToUtf8(text),
            "\xEF\xBF\xBD"
            "a"
            "\xEF\xBF\xBD"
            "\xF0\x9F\x98\x80");
}

}  // namespace
}  // namespace kestrin
