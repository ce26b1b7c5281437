// The validity rules: the volume probe, the timestamp rule, the character sets and filter, and the
// name rules.
#include <gtest/gtest.h>

#include "lib/CharSets.h"
#include "scan/ValidityRules.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;

// The clock of these tests reads 2026-12-15.
SystemTime Stamp(std::uint16_t year, std::uint16_t month, std::uint16_t day, std::uint16_t hour = 0,
                 std::uint16_t minute = 0, std::uint16_t second = 0, std::uint16_t ms = 0, std::uint16_t dow = 0) {
  // SystemTime puts the day of the week between month and day, while Stamp takes it last, so the
  // arguments change places here. The default 0 need not fit the date: 1 January 2010 was a
  // Friday, yet the cases below expect it to pass with 0 and with 6.
  return SystemTime{year, month, dow, day, hour, minute, second, ms};
}

// One row of the table below; `valid` is the answer expected with the check on and 2026 as the
// current year.
struct StampCase {
  const char* what;
  SystemTime stamp;
  bool valid;
};

// Most refused rows break one field of an otherwise good stamp, so a failure points at a single
// rule. The future is judged by the year alone: 20 December 2026 passes although the clock reads
// the 15th. February follows the calendar: 2000 divides by 400 and has a 29th, 2005 does not
// divide by 4 and has none.
TEST(IsValidStamp, JudgesEveryFieldAndTheCalendar) {
  const StampCase cases[] = {
      {"last moment of 1979", Stamp(1979, 12, 31, 23, 59, 59, 999), false},
      {"first moment of 1980", Stamp(1980, 1, 1), true},
      {"31 December of the current year", Stamp(2026, 12, 31, 23, 59, 59, 999), true},
      {"later this year than today", Stamp(2026, 12, 20), true},
      {"1 January of next year", Stamp(2027, 1, 1), false},
      {"29 February 2004", Stamp(2004, 2, 29), true},
      {"29 February 2000", Stamp(2000, 2, 29), true},
      {"29 February 2005", Stamp(2005, 2, 29), false},
      {"29 February 2100 is past the clock anyway, 1900 before 1980", Stamp(1900, 2, 29), false},
      {"31 April", Stamp(2010, 4, 31), false},
      {"30 April", Stamp(2010, 4, 30), true},
      {"month 0", Stamp(2010, 0, 1), false},
      {"month 13", Stamp(2010, 13, 1), false},
      {"day 0", Stamp(2010, 1, 0), false},
      {"day 32", Stamp(2010, 1, 32), false},
      {"day of week 6", Stamp(2010, 1, 1, 0, 0, 0, 0, 6), true},
      {"day of week 7", Stamp(2010, 1, 1, 0, 0, 0, 0, 7), false},
      {"hour 23", Stamp(2010, 1, 1, 23), true},
      {"hour 24", Stamp(2010, 1, 1, 24), false},
      {"minute 60", Stamp(2010, 1, 1, 0, 60), false},
      {"second 60", Stamp(2010, 1, 1, 0, 0, 60), false},
      {"milliseconds 999", Stamp(2010, 1, 1, 0, 0, 0, 999), true},
      {"milliseconds 1000", Stamp(2010, 1, 1, 0, 0, 0, 1000), false},
      {"all zeros", SystemTime{}, false},
      {"the largest year", Stamp(65535, 1, 1), false},
  };
  for (const auto& c : cases) EXPECT_EQ(IsValidStamp(c.stamp, true, 2026), c.valid) << c.what;
}

// The second argument switches the whole rule off, so even a stamp that names no real moment must
// pass.
TEST(IsValidStamp, WithTheCheckOffLooksAtNothing) {
  EXPECT_TRUE(IsValidStamp(SystemTime{}, false, 2026));
  // Every field but the month is out of range here, so a check left running on one of them would
  // show.
  EXPECT_TRUE(IsValidStamp(Stamp(2099, 2, 31, 25, 61, 61, 5000, 9), false, 2026));
}

// One stamp is judged twice and only the third argument differs, which ties the upper limit to the
// year the caller passes in.
TEST(IsValidStamp, TheCurrentYearIsTheLatestValid) {
  EXPECT_FALSE(IsValidStamp(Stamp(2027, 1, 1), true, 2026));
  EXPECT_TRUE(IsValidStamp(Stamp(2027, 1, 1), true, 2027));
}

// The bytes are chosen around the places where a set begins or ends, such as 31 and 32, or 'z' and
// '{'. The folded set differs from the name set only in the lowercase letters, and 160 is
// printable but not allowed in a name.
TEST(CharSets, MembersAtTheEdges) {
  struct Case {
    // Unsigned, so that 128 to 255 keep their values where plain char is signed.
    unsigned char byte;
    bool name, folded, lower, printable;
  };
  // '?' and '*' count as members of the name set although Windows allows neither in a name; a '?'
  // is caught by IsUnicodeName instead.
  const Case cases[] = {
      {0, false, false, false, false},  {9, false, false, false, false}, {31, false, false, false, false},
      {32, true, true, false, true},    {'?', true, true, false, true},  {'*', true, true, false, true},
      {'A', true, true, false, true},   {'Z', true, true, false, true},  {'`', true, true, false, true},
      {'a', true, false, true, true},   {'z', true, false, true, true},  {'{', true, true, false, true},
      {127, true, true, false, true},   {128, true, true, false, true},  {159, true, true, false, true},
      {160, false, false, false, true}, {161, true, true, false, true},  {255, true, true, false, true},
  };
  for (const auto& c : cases) {
    // The cast makes a failure print the byte's number instead of a raw character, which may be a
    // control code.
    EXPECT_EQ(NameCharSet.contains(c.byte), c.name) << int(c.byte);
    EXPECT_EQ(NameCharSetFolded.contains(c.byte), c.folded) << int(c.byte);
    EXPECT_EQ(LowercaseLetterSet.contains(c.byte), c.lower) << int(c.byte);
    EXPECT_EQ(PrintableCharSet.contains(c.byte), c.printable) << int(c.byte);
  }
}

// KeepChars keeps the members of a set and puts the filler in place of the rest. The order
// matters: upper-casing comes first, so "ReadMe.txt" turns into "README.TXT" and nothing of it is
// left in the lowercase set.
TEST(KeepChars, FillerCollapseAndUpperCase) {
  const std::string message = "Disk full.\r\n\r\nRetry";
  struct Case {
    const char* what;
    std::string text;
    CharSet set;
    bool upper;
    std::string filler;
    // True gives one filler for a whole run of non-members, false one for each byte.
    bool collapse;
    std::string expected;
  };
  // The message holds "\r\n\r\n", four non-members in a row, so it gets one blank with collapse
  // and four without. In "\x01x\x02\x03y" the member x ends the first run, which gives "-x-y".
  // Upper-casing touches ASCII letters only, so \xE9 stays. Literals are split after some escapes
  // because a following b or c would be read as another hex digit.
  const Case cases[] = {
      {"a run becomes one filler", message, PrintableCharSet, false, " ", true, "Disk full. Retry"},
      {"each non-member gets a filler", message, PrintableCharSet, false, " ", false, "Disk full.    Retry"},
      {"an empty filler drops non-members",
       "a\tb\xA0"
       "c",
       NameCharSet, false, "", false, "abc"},
      {"a run at the end", "ab\x01\x02", PrintableCharSet, false, "_", true, "ab_"},
      {"runs separated by a member", "\x01x\x02\x03y", PrintableCharSet, false, "-", true, "-x-y"},
      {"longer filler",
       "a\x01"
       "b",
       PrintableCharSet, false, "<>", false, "a<>b"},
      {"upper-case before filtering", "ReadMe.txt", LowercaseLetterSet, true, "", true, ""},
      {"upper-case keeps other bytes", "a\xE9z", PrintableCharSet, true, "", false, "A\xE9Z"},
      {"lowercase letters left", "ReadMe.txt", LowercaseLetterSet, false, "", true, "eadetxt"},
      {"empty text", "", NameCharSet, false, " ", true, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(KeepChars(c.text, c.set, c.upper, c.filler, c.collapse), c.expected) << c.what;
}

// Three separate rules on a name. The character rule takes the set as an argument, so the same
// name can pass on one volume and fail on another; an empty name breaks none of the three.
TEST(NameRules, CharactersUnicodeAndLength) {
  EXPECT_TRUE(HasInvalidChars("report\tfinal.txt", NameCharSet));
  EXPECT_TRUE(HasInvalidChars("caf\xA0.txt", NameCharSet));
  EXPECT_FALSE(HasInvalidChars("del\x7F.txt", NameCharSet));
  EXPECT_FALSE(HasInvalidChars("\xFF.txt", NameCharSet));
  EXPECT_FALSE(HasInvalidChars("", NameCharSet));

  // On a volume that folds case, lowercase letters break the character rule.
  EXPECT_FALSE(HasInvalidChars("README.TXT", NameCharSetFolded));
  EXPECT_TRUE(HasInvalidChars("ReadMe.txt", NameCharSetFolded));
  EXPECT_FALSE(HasInvalidChars("ReadMe.txt", NameCharSet));

  // The rule looks for a '?' in the byte form of the name, which is what a character without a
  // byte of its own turns into.
  EXPECT_TRUE(IsUnicodeName("photo?.jpg"));
  EXPECT_FALSE(IsUnicodeName("photo.jpg"));
  EXPECT_FALSE(IsUnicodeName(""));

  // The limit itself is still allowed: 255 units pass and 256 do not.
  const VolumeFacts facts{255, kCasePreservedNames};
  EXPECT_FALSE(IsTooLong(WideString(255, u'x'), facts));
  EXPECT_TRUE(IsTooLong(WideString(256, u'x'), facts));
  EXPECT_FALSE(IsTooLong(u"", facts));
  // The volume counts UTF-16 units: 200 characters of two bytes each in a double-byte code page
  // are 200, not 400.
  EXPECT_FALSE(IsTooLong(WideString(200, u'\u3042'), facts));
}

// VolumeRoot works on the text alone. A drive root needs the colon and the backslash after the
// first character; a share root runs through the server and share names and ends in one backslash.
TEST(ProbeVolume, RootForms) {
  struct Case {
    const char* folder;
    const char16_t* root;  // null: no root, and no volume query
  };
  const Case cases[] = {
      {"D:\\", u"D:\\"},
      {"D:\\Photos", u"D:\\"},
      {"C:\\Data\\Old", u"C:\\"},
      {"\\\\nas\\share", u"\\\\nas\\share\\"},
      {"\\\\nas\\share\\sub\\dir", u"\\\\nas\\share\\"},
      {"\\\\fileserver\\archive\\photos\\jan", u"\\\\fileserver\\archive\\"},
      {"\\\\nas", u"\\\\nas\\\\"},
      {"\\\\", u"\\\\\\\\"},
      {"1:\\odd", u"1:\\"},  // the first character is not tested
      {"D:", nullptr},
      {"D:Photos", nullptr},
      {"", nullptr},
      {"Photos\\2006", nullptr},
      {"\\Photos", nullptr},
  };
  for (const auto& c : cases) {
    const auto root = VolumeRoot(testing::W(c.folder));
    if (c.root) {
      // ASSERT leaves the test here, since reading an empty optional on the next line would be
      // undefined.
      ASSERT_TRUE(root.has_value()) << c.folder;
      EXPECT_EQ(*root, c.root) << c.folder;
    } else {
      EXPECT_FALSE(root.has_value()) << c.folder;
    }
  }
}

// The fake counts its volume queries, so the test sees both the facts returned and whether the
// volume was asked at all.
TEST(ProbeVolume, AsksTheVolumeAndGivesItsFacts) {
  FakeFileSystem fs;
  // The two volumes differ in both facts, so an answer taken from the wrong one would show.
  fs.addVolume(u"D:\\", VolumeFacts{12, 0});
  fs.addVolume(u"\\\\nas\\share\\", VolumeFacts{255, kCasePreservedNames});

  const auto drive = ProbeVolume(fs, u"D:\\Photos");
  ASSERT_TRUE(drive.has_value());
  EXPECT_EQ(drive->maxComponentLength, 12u);
  EXPECT_EQ(drive->flags, 0u);
  EXPECT_TRUE(ProbeVolume(fs, u"\\\\nas\\share\\sub\\dir").has_value());
  // Two probes, two queries: each probe asks once.
  EXPECT_EQ(fs.volumeQueries(), 2);

  // A root that names no volume is asked and fails; a text with no root form is never asked.
  EXPECT_FALSE(ProbeVolume(fs, u"\\\\nas").has_value());
  EXPECT_FALSE(ProbeVolume(fs, u"E:\\").has_value());
  // Both failed probes had a root to ask about, which raises the count from 2 to 4; the three
  // texts below have none and leave it there.
  EXPECT_EQ(fs.volumeQueries(), 4);
  EXPECT_FALSE(ProbeVolume(fs, u"D:").has_value());
  EXPECT_FALSE(ProbeVolume(fs, u"D:Photos").has_value());
  EXPECT_FALSE(ProbeVolume(fs, u"").has_value());
  EXPECT_EQ(fs.volumeQueries(), 4);
}

// A mount below the root answers for itself, either way; elsewhere the root's answer stands.
TEST(ProbeVolume, AFolderTheBindingKnowsToBeRemoteOverridesItsRoot) {
  FakeFileSystem fs;
  fs.addVolume(u"Z:\\", VolumeFacts{255, kCasePreservedNames});
  // The remote flag is set apart from the other facts, so Y: is remote as a whole while Z: keeps
  // the default.
  VolumeFacts share{255, kCasePreservedNames};
  share.remote = true;
  fs.addVolume(u"Y:\\", share);
  // The overrides run in opposite directions: a remote folder on a local root, and a local folder
  // on a remote one.
  fs.setRemoteFolder(u"Z:\\mnt\\nas", true);
  fs.setRemoteFolder(u"Y:\\cache", false);
  struct Case {
    const char16_t* folder;
    bool remote;
  } cases[] = {
      {u"Z:\\mnt\\nas", true},
      {u"Z:\\home", false},
      {u"Y:\\cache", false},
      {u"Y:\\photos", true},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(i);
    const auto facts = ProbeVolume(fs, c.folder);
    ASSERT_TRUE(facts.has_value());
    EXPECT_EQ(facts->remote, c.remote);
    // Only the remote flag is overridden; the length limit still comes from the root.
    EXPECT_EQ(facts->maxComponentLength, 255u);
  }
}

}  // namespace
}  // namespace kestrin
