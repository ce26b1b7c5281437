// Names between UTF-16 and the ANSI code page, against code pages that answer as the system's do.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/CodePageText.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::W;

// Code page 65001 as WideCharToMultiByte and MultiByteToWideChar answer for it: three bytes for
// a CJK character, four for one beyond the BMP, no flags taken (ERROR_INVALID_FLAGS otherwise),
// and nothing stored when the buffer is too small (ERROR_INSUFFICIENT_BUFFER).
class Utf8CodePage final : public CodePage {
 public:
  std::uint32_t number() const override { return codepage::kUtf8; }

  int narrow(std::uint32_t flags, WideView text, char* out, int capacity) override {
    narrowFlags.push_back(flags);
    if (flags != 0) return 0;
    std::string bytes;
    for (std::size_t i = 0; i < text.size(); ++i) {
      char32_t c = text[i];
      if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00);
      } else if (c >= 0xD800 && c <= 0xDFFF) {
        c = 0xFFFD;  // an unpaired surrogate
      }
      Append(bytes, c);
    }
    return Store(bytes, out, capacity);
  }

  int widen(AnsiView text, char16_t* out, int capacity) override {
    WideString units = W(text);
    if (out == nullptr) return static_cast<int>(units.size());
    if (static_cast<int>(units.size()) > capacity) return 0;
    std::copy(units.begin(), units.end(), out);
    return static_cast<int>(units.size());
  }

  std::vector<std::uint32_t> narrowFlags;

 private:
  static void Append(std::string& bytes, char32_t c) {
    auto byte = [&](char32_t b) { bytes += static_cast<char>(b); };
    if (c < 0x80) {
      byte(c);
    } else if (c < 0x800) {
      byte(0xC0 | (c >> 6));
      byte(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
      byte(0xE0 | (c >> 12));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    } else {
      byte(0xF0 | (c >> 18));
      byte(0x80 | ((c >> 12) & 0x3F));
      byte(0x80 | ((c >> 6) & 0x3F));
      byte(0x80 | (c & 0x3F));
    }
  }
  static int Store(const std::string& bytes, char* out, int capacity) {
    if (out == nullptr) return static_cast<int>(bytes.size());
    if (static_cast<int>(bytes.size()) > capacity) return 0;
    std::copy(bytes.begin(), bytes.end(), out);
    return static_cast<int>(bytes.size());
  }
};

// A single-byte code page that refuses to convert one character altogether, as a conversion that
// fails for a reason of its own would; every other character below 256 is its own byte, and the
// rest become the default character.
class RefusingCodePage final : public CodePage {
 public:
  explicit RefusingCodePage(char16_t refused) : refused_(refused) {}
  std::uint32_t number() const override { return codepage::kWindows1252; }
  int narrow(std::uint32_t, WideView text, char* out, int capacity) override {
    if (text.find(refused_) != WideView::npos) return 0;
    if (out == nullptr) return static_cast<int>(text.size());
    if (static_cast<int>(text.size()) > capacity) return 0;
    for (char16_t c : text) *out++ = c < 256 ? static_cast<char>(c) : '?';
    return static_cast<int>(text.size());
  }
  int widen(AnsiView text, char16_t* out, int capacity) override {
    if (text.find(static_cast<char>(refused_)) != AnsiView::npos) return 0;
    if (out == nullptr) return static_cast<int>(text.size());
    if (static_cast<int>(text.size()) > capacity) return 0;
    for (char c : text) *out++ = static_cast<char16_t>(static_cast<unsigned char>(c));
    return static_cast<int>(text.size());
  }

 private:
  char16_t refused_;
};

TEST(CodePageText, Utf8NamesComeOutWhole) {
  struct Case {
    const char* name;  // UTF-8: what the conversion must give back byte for byte
  };
  const Case cases[] = {
      {"plain.txt"},
      {"\u65E5\u672C\u8A9E"},          // three units, nine bytes: more than two bytes a unit
      {"\u65E5"},                      // one unit, three bytes
      {"caf\u00E9 \u65E5\u672C.txt"},  // a mix
      {"\U0001F600\U0001F600"},        // surrogate pairs, four bytes each
  };
  for (const Case& c : cases) {
    Utf8CodePage utf8;
    EXPECT_EQ(ToCodePage(W(c.name), utf8), c.name) << c.name;
    EXPECT_TRUE(FromCodePage(c.name, utf8) == W(c.name)) << c.name;
    // UTF-8 takes no flags: asked with the no-best-fit flag it would refuse every name.
    for (std::uint32_t flags : utf8.narrowFlags) EXPECT_EQ(flags, 0u) << c.name;
  }
}

TEST(CodePageText, FlagsFollowTheCodePage) {
  EXPECT_EQ(NarrowingFlags(codepage::kWindows1252), kNoBestFitChars);
  EXPECT_EQ(NarrowingFlags(932), kNoBestFitChars);    // Shift JIS, double-byte
  EXPECT_EQ(NarrowingFlags(54936), kNoBestFitChars);  // GB18030
  for (std::uint32_t noFlags : {42u, 50220u, 50229u, 57002u, 57011u, codepage::kUtf7, codepage::kUtf8}) {
    EXPECT_EQ(NarrowingFlags(noFlags), 0u) << noFlags;
  }
}

TEST(CodePageText, AFailedConversionIsNeverAnEmptyName) {
  RefusingCodePage refusing(u'\u0101');
  EXPECT_EQ(ToCodePage(u"a\u0101b\u65E5.txt", refusing), "a?b?.txt");
  EXPECT_EQ(ToCodePage(u"\u0101", refusing), "?");
  EXPECT_EQ(ToCodePage(u"", refusing), "");
  RefusingCodePage refusingByte(u'\x01');
  EXPECT_TRUE(FromCodePage("x\x01y", refusingByte) == u"x?y");
}

}  // namespace
}  // namespace kestrin
