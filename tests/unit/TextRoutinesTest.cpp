// The texts of the result columns and of the console's CSV.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/CharacterUnits.h"
#include "lib/Csv.h"
#include "lib/DateTime.h"
#include "lib/ExtendedPath.h"
#include "lib/SizeText.h"
#include "lib/StampText.h"
#include "scan/ResultTable.h"

namespace kestrin {
namespace {

// The count looks forward from the given unit and not back, so asking at the second half of a pair
// gives 1, though the same pair asked at its start gives 2. A high surrogate takes the next unit
// with it only if that is a low one, and at the end of the text there is no next unit to read.
TEST(CharacterUnits, APairIsOneCharacterAndALoneSurrogateItsOwn) {
  struct Case {
    const char* what;
    WideString text;
    std::size_t at;
    std::size_t units;
  };
  const Case cases[] = {
      {"a letter", u"ab", 0, 1},
      {"a pair", u"\U0001F600x", 0, 2},
      {"a pair's second half, asked for alone", u"\U0001F600", 1, 1},
      {"a high surrogate at the end", WideString(1, char16_t{0xD83D}), 0, 1},
      {"a high surrogate before a letter", WideString{char16_t{0xD83D}, u'a'}, 0, 1},
      {"two high surrogates", WideString{char16_t{0xD83D}, char16_t{0xD83D}}, 0, 1},
      {"a low surrogate before a high one", WideString{char16_t{0xDE00}, char16_t{0xD83D}}, 0, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(CharacterUnits(c.text, c.at), c.units) << c.what;
}

// The unit changes at 10000 of the smaller one, not at 1024, except that bytes end at 1023. So
// 9999 KB stays in KB, while 10240000 bytes, exactly 10000 KB, become 9.765625 MB, cut to 9.76 and
// shown as 9.77.
TEST(SizeText, UnitsDecimalsAndRounding) {
  struct Case {
    std::int64_t size;
    const char* expected;
  };
  // The 64-bit type matters from TB on: 1024 to the fourth power no longer fits a 32-bit int.
  constexpr std::int64_t KB = 1024, MB = KB * KB, GB = MB * KB, TB = GB * KB;
  const Case cases[] = {
      {0, "0  bytes"},
      {512, "512  bytes"},
      {1023, "1023  bytes"},
      // Cut to the decimals, plus one unit of the last one.
      {1024, "1.01 KB"},
      {1280, "1.26 KB"},  // v = 1.25 exactly: a half is cut like any other fraction
      {1536, "1.51 KB"},
      {2047, "2.00 KB"},
      {99 * KB + 1000, "99.98 KB"},
      {100 * KB - 1, "100.00 KB"},  // still on the two-decimal line, and its one unit carries over
      {102400, "100.1 KB"},
      {1048576, "1024.1 KB"},
      {9999 * KB, "9999.1 KB"},
      {10000 * KB - 1, "10000.0 KB"},
      {10239 * KB, "10.00 MB"},
      {10240000, "9.77 MB"},
      {100 * MB, "100.1 MB"},
      {5 * GB, "5120.1 MB"},
      {50 * GB, "50.01 GB"},
      {2000 * GB, "2000.1 GB"},
      {50 * TB, "50.01 TB"},
      {100 * TB, "100.1 TB"},
      {20000 * TB, "20000.1 TB"},
      // Sizes whose value lies just below a shown decimal, by less than a double can tell.
      {11'039'096'742'871, "10.04 TB"},  // v = 10.03999999999996...
      {11'313'974'649'815, "10.29 TB"},
      {16'536'654'881'751, "15.04 TB"},
      {INT64_MAX, "8388608.0 TB"},  // v = 8388607.99999999999909...
      // Negative sizes: rounding v plus the addend away from zero shows v cut to the decimals.
      {-5, "-5  bytes"},
      {-1023, "-1023  bytes"},
      {-1024, "-1.00 KB"},
      {-1536, "-1.50 KB"},
      {-(100 * KB - 1), "-99.99 KB"},
      {INT64_MIN, "-8388608.0 TB"},
  };
  // INT64_MAX shows why a plain double will not do: it would round to 8388608 TB and give
  // 8388608.1, while the exact value is cut to 8388607.9 and gains 0.1. INT64_MIN has no positive
  // counterpart in 64 bits, so its sign cannot simply be dropped by negating it.
  for (const auto& c : cases) EXPECT_EQ(SizeText(c.size, " bytes", '.'), c.expected) << c.size;
}

TEST(SizeText, SuffixTrimmingAndDecimalMark) {
  // The suffix belongs to byte counts only and follows a blank of its own, hence the double blank
  // in "7  B". Blanks at the end are trimmed, so an empty suffix leaves the bare number.
  EXPECT_EQ(SizeText(7, "", '.'), "7");
  EXPECT_EQ(SizeText(7, " B ", '.'), "7  B");
  EXPECT_EQ(SizeText(1536, " bytes", ','), "1,51 KB");
  EXPECT_EQ(SizeText(102400, " bytes", ','), "100,1 KB");
}

// A date is a count of days from 30 December 1899, which makes 1 January 1900 day 2. Impossible
// dates and times give an empty optional instead of rolling over into the next day or month.
TEST(DateTimeValues, EncodeAndDecode) {
  EXPECT_EQ(TryEncodeDate(1899, 12, 30), 0.0);
  EXPECT_EQ(TryEncodeDate(1900, 1, 1), 2.0);
  EXPECT_EQ(TryEncodeDate(2006, 3, 5), 38781.0);
  EXPECT_FALSE(TryEncodeDate(2005, 2, 29).has_value());
  EXPECT_FALSE(TryEncodeDate(0, 1, 1).has_value());
  EXPECT_FALSE(TryEncodeTime(24, 0, 0, 0).has_value());

  // The third field is the day of the week, so the day of the month is the fourth.
  const auto value = SystemTimeToDateTime(SystemTime{2006, 3, 0, 5, 14, 7, 9, 500});
  ASSERT_TRUE(value.has_value());
  const DateTimeFields f = DecodeDateTime(*value);
  EXPECT_EQ(f.year, 2006);
  EXPECT_EQ(f.month, 3u);
  EXPECT_EQ(f.day, 5u);
  EXPECT_EQ(f.hour, 14u);
  EXPECT_EQ(f.minute, 7u);
  EXPECT_EQ(f.second, 9u);
  EXPECT_EQ(f.milliseconds, 500u);

  // The last millisecond of a day stays in that day.
  const DateTimeFields late = DecodeDateTime(*SystemTimeToDateTime(SystemTime{1999, 12, 5, 31, 23, 59, 59, 999}));
  // Rounding up the time of day here would show 1 January 2000.
  EXPECT_EQ(late.year, 1999);
  EXPECT_EQ(late.day, 31u);
  EXPECT_EQ(late.milliseconds, 999u);
}

TEST(StampText, ClockAndLocale) {
  const FormatSettings english;
  // The optional is dereferenced unchecked, so each time passed in must be a real date. The
  // weekday is left at 0 even for 1 January 2007, a Monday: the text does not depend on it.
  auto text = [&](SystemTime t, const FormatSettings& s) { return StampText(*SystemTimeToDateTime(t), s); };
  EXPECT_EQ(text({2006, 3, 0, 5, 14, 7, 9, 0}, english), "05-Mar-2006 02:07:09 pm");
  EXPECT_EQ(text({2007, 1, 0, 1, 0, 30, 0, 0}, english), "01-Jan-2007 12:30:00 am");
  EXPECT_EQ(text({2007, 1, 0, 1, 12, 0, 0, 0}, english), "01-Jan-2007 12:00:00 pm");
  // Milliseconds are dropped, not rounded; rounding would turn this into 12:00:00 pm.
  EXPECT_EQ(text({2007, 1, 0, 1, 11, 59, 59, 999}, english), "01-Jan-2007 11:59:59 am");
  EXPECT_EQ(text({1980, 12, 0, 31, 23, 5, 0, 0}, english), "31-Dec-1980 11:05:00 pm");

  FormatSettings german;
  // Month names are indexed from 0, so 2 is March.
  german.shortMonthNames[2] = "Mrz";
  german.timeSeparator = ".";
  EXPECT_EQ(text({2006, 3, 0, 5, 14, 7, 9, 0}, german), "05-Mrz-2006 02.07.09 pm");

  // Zero and negative values count as no date, although 0 itself encodes 30 December 1899.
  EXPECT_EQ(StampText(0, english), "(None)");
  EXPECT_EQ(StampText(-1.5, english), "(None)");
}

TEST(ResultColumns, AttributeLettersInTheirFixedOrder) {
  EXPECT_EQ(AttributeLetters(0), "");
  EXPECT_EQ(AttributeLetters(attr::kArchive | attr::kHidden), "AH");
  EXPECT_EQ(AttributeLetters(attr::kDirectory | attr::kSystem | attr::kHidden), "DSH");
  // Bits without a letter are passed over, as the reparse point is in the last case below.
  EXPECT_EQ(AttributeLetters(0xFFFFFFFF), "ACEOTDSHR");
  EXPECT_EQ(AttributeLetters(attr::kReadOnly | attr::kEncrypted | attr::kReparsePoint), "ER");
}

// Notes come in a fixed order, joined by two blanks, with the length note last. The second
// argument is only the limit quoted in that note: the flag decides whether it appears. The
// valid-time flags add no text, whether set or clear.
TEST(ResultColumns, ScanNotes) {
  using R = ResultRow;
  EXPECT_EQ(ScanNotes(0, 255), "");
  EXPECT_EQ(ScanNotes(R::kModifiedValid | R::kCreatedValid | R::kLastAccessValid, 255), "");
  EXPECT_EQ(ScanNotes(R::kBadChars, 255), "Invalid or invisible characters in name.");
  EXPECT_EQ(ScanNotes(R::kTooLong, 255), "Name is more than 255 characters long.");
  EXPECT_EQ(ScanNotes(R::kBadChars | R::kTooLong, 12),
            "Invalid or invisible characters in name.  Name is more than 12 characters long.");
  EXPECT_EQ(ScanNotes(R::kEndsWithBlankOrDot, 255), "Name ends with a blank or a dot.");
  EXPECT_EQ(ScanNotes(R::kDeviceName, 255), "Name is reserved for a device.");
  EXPECT_EQ(ScanNotes(R::kTooLong | R::kDeviceName | R::kEndsWithBlankOrDot | R::kBadChars, 12),
            "Invalid or invisible characters in name.  Name ends with a blank or a dot.  "
            "Name is reserved for a device.  Name is more than 12 characters long.");
}

TEST(Csv, QuotesOnlyWhatNeedsIt) {
  EXPECT_EQ(CsvField("plain"), "plain");
  EXPECT_EQ(CsvField("a,b"), "\"a,b\"");
  // Each inner quote is doubled and the field then enclosed, so the closing quote of "hi" ends up
  // as three in a row.
  EXPECT_EQ(CsvField("say \"hi\""), "\"say \"\"hi\"\"\"");
  EXPECT_EQ(CsvField("two\r\nlines"), "\"two\r\nlines\"");
  EXPECT_EQ(CsvField("tab\tstays"), "tab\tstays");
  EXPECT_EQ(CsvField(""), "");
  // The empty last field still gets its comma, so three fields always show two separators before
  // the line end.
  EXPECT_EQ(CsvRecord({"a", "b,c", ""}), "a,\"b,c\",\r\n");
}

// The cases cover encoded lengths of one to four bytes. A surrogate pair becomes one four-byte
// sequence, and a lone surrogate, which UTF-8 cannot express, becomes the replacement character
// U+FFFD.
TEST(Csv, Utf8) {
  EXPECT_EQ(ToUtf8(u"abc"), "abc");
  EXPECT_EQ(ToUtf8(u"\u00A0"), "\xC2\xA0");
  EXPECT_EQ(ToUtf8(u"\u65E5\u672C"), "\xE6\x97\xA5\xE6\x9C\xAC");
  EXPECT_EQ(ToUtf8(u"\U0001F600"), "\xF0\x9F\x98\x80");
  EXPECT_EQ(ToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}

}  // namespace
}  // namespace kestrin

// The extended-length form and back, for drive and share paths; other paths stay as they are.
TEST(ExtendedPath, PlainPathUndoesTheExtendedLengthForm) {
  // A share path does not just gain the prefix: its two leading backslashes give way to \\?\UNC\,
  // and the way back must restore them. A closing backslash survives both ways.
  const struct {
    kestrin::WideString plain;
    kestrin::WideString extended;
  } cases[] = {
      {u"C:\\Photos\\a.jpg", u"\\\\?\\C:\\Photos\\a.jpg"},
      {u"\\\\nas\\share\\dir\\", u"\\\\?\\UNC\\nas\\share\\dir\\"},
      {u"Z:\\", u"\\\\?\\Z:\\"},
  };
  for (const auto& c : cases) {
    EXPECT_TRUE(kestrin::ExtendedLengthPath(c.plain) == c.extended) << kestrin::ToUtf8(c.plain);
    EXPECT_TRUE(kestrin::PlainPath(c.extended) == c.plain) << kestrin::ToUtf8(c.plain);
  }
  // Without the prefix there is nothing to undo, so the path comes back as it went in.
  EXPECT_TRUE(kestrin::PlainPath(u"relative\\x") == u"relative\\x");
}
