// The name repair's parts: the choice between the three repairs, the cleaned and capital names, the
// move to the short name through one handle.
#include <gtest/gtest.h>

#include "lib/CharSets.h"
#include "repair/NameRepair.h"
#include "repair/ShortNameMove.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/TestStamps.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::W;
using Op = FakeFileSystem::Op;

using testing::kFolding;
using testing::kPreserving;

TEST(ChooseNameRepair, TheFirstThatAppliesIsTheOnlyOne) {
  FakeFileSystem fs;  // code page 1252
  struct Case {
    WideString name;
    bool flagUnicode;
    VolumeFacts facts;
    NameRepairKind expected;
  };
  const Case cases[] = {
      {u"fine.txt", true, kPreserving, NameRepairKind::None},
      {u"tab\tname.txt", false, kPreserving, NameRepairKind::Clean},
      {u"nb\u00A0space.txt", false, kPreserving, NameRepairKind::Clean},
      {u"a\u007F\u00FF.txt", false, kPreserving, NameRepairKind::None},  // 127 and 255 are name characters
      {u"tab\tname.txt", false, kFolding, NameRepairKind::Clean},        // cleaned, not also made capitals
      {u"\u65E5.txt", true, kPreserving, NameRepairKind::ShortName},
      {u"\u65E5.TXT", false, kPreserving, NameRepairKind::None},
      {u"\u65E5\tname.txt", false, kPreserving, NameRepairKind::Clean},  // cleaned around what the code page lacks
      {u"\u65E5\tname.txt", true, kPreserving, NameRepairKind::ShortName},
      {u"\u65E5.txt", false, kFolding, NameRepairKind::UpperCase},
      {u"ReadMe.txt", false, kFolding, NameRepairKind::UpperCase},
      {u"ReadMe.txt", false, kPreserving, NameRepairKind::None},
      {u"README.TXT", false, kFolding, NameRepairKind::None},
      {u"\u00E9T\u00C9.TXT", false, kFolding, NameRepairKind::None},  // only "a" to "z" are lowercase letters
      // What Windows' ordinary path handling does not open as itself, where nothing else applies.
      {u"abc.", false, kPreserving, NameRepairKind::Openable},
      {u"nul", false, kPreserving, NameRepairKind::Openable},
      {u"CON.TXT", false, kFolding, NameRepairKind::Openable},
      {u"CONSOLE.txt", false, kPreserving, NameRepairKind::None},
      // One rename: the cleaning and the capitals give openable names themselves.
      {u"CON\u00A0.txt", false, kPreserving, NameRepairKind::Clean},
      {u"con.txt", false, kFolding, NameRepairKind::UpperCase},
      // A name the code page lacks characters for still moves to its short name.
      {u"\u65E5\u672C.", true, kPreserving, NameRepairKind::ShortName},
      {u"\u65E5\u672C.", false, kPreserving, NameRepairKind::Openable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseNameRepair(fs, c.name, c.flagUnicode, c.facts), c.expected) << fs.toAnsi(c.name);
  }
}

// In a code page of several bytes a character, 0xA0 and "a" to "z" are also trail bytes of
// ordinary characters ("\u3042" is 82 A0 in code page 932, "\u00E0" is C3 A0 in UTF-8): the name
// rules judge characters, never one byte of one.
TEST(ChooseNameRepair, ACharacterOfSeveralBytesIsJudgedWhole) {
  struct Case {
    std::uint32_t codePage;
    WideString name;
    VolumeFacts facts;
    NameRepairKind expected;
  };
  const Case cases[] = {
      {932, u"\u3042\u3057\u305F.jpg", kPreserving, NameRepairKind::None},
      {932, u"\u30E3.TXT", kFolding, NameRepairKind::None},  // 83 62: a trail "b" is no lowercase letter
      {932, u"\u3042\t.jpg", kPreserving, NameRepairKind::Clean},
      {932, u"\u3042\u00A0.jpg", kPreserving, NameRepairKind::Clean},  // the no-break space, which 932 lacks
      {65001, u"voil\u00E0.txt", kPreserving, NameRepairKind::None},
      {65001, u"\u0420\u0161.txt", kPreserving, NameRepairKind::None},    // D0 A0, C5 A1
      {65001, u"nb\u00A0space.txt", kPreserving, NameRepairKind::Clean},  // C2 A0: still the no-break space
      {65001, u"tab\tname.txt", kPreserving, NameRepairKind::Clean},
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.useCodePage(c.codePage);
    EXPECT_EQ(ChooseNameRepair(fs, c.name, false, c.facts), c.expected) << c.codePage << " " << fs.toAnsi(c.name);
  }
}

TEST(CleanedName, DropsEachControlCharacterAndNoBreakSpaceAndNothingElse) {
  struct Case {
    std::uint32_t codePage;
    WideString name, cleaned;
  };
  const Case cases[] = {
      {1252, u"tab\tname.txt", u"tabname.txt"},
      {1252, u"nb\u00A0space.txt", u"nbspace.txt"},
      {1252, u"\u0001\u001F\u00A0", u""},
      {1252, u"caf\u00E9\t.txt", u"caf\u00E9.txt"},
      {1252, u"\u20AC\u2122\u007F.txt", u"\u20AC\u2122\u007F.txt"},  // bytes 0x80, 0x99, 0x7F stay
      {932, u"\u3042\u3057\t\u305F\u8868.jpg", u"\u3042\u3057\u305F\u8868.jpg"},
      {932, u"\u3042\u00A0.jpg", u"\u3042.jpg"},
      {65001, u"voil\u00E0\u0001\u00A0.txt", u"voil\u00E0.txt"},
      {65001, u"\U0001F600\t.txt", u"\U0001F600.txt"},  // a surrogate pair stays whole
  };
  for (const Case& c : cases) {
    FakeFileSystem fs;
    fs.useCodePage(c.codePage);
    const WideString cleaned = CleanedName(fs, c.name);
    EXPECT_TRUE(cleaned == c.cleaned) << c.codePage << " " << fs.toAnsi(c.name);
    // In the code page of one byte a character its ANSI form is the ANSI name less the bytes outside the set.
    if (c.codePage == 1252) {
      EXPECT_EQ(fs.toAnsi(cleaned), KeepChars(fs.toAnsi(c.name), NameCharSet, false, "", false));
    }
  }
}

TEST(UpperCasedName, OnlyTheAsciiLettersChange) {
  EXPECT_TRUE(UpperCasedName(u"ReadMe.txt") == u"README.TXT");
  EXPECT_TRUE(UpperCasedName(u"\u00E9t\u00E9 z.a") == u"\u00E9T\u00E9 Z.A");
}

class ShortNameMoveTest : public ::testing::Test {
 protected:
  ShortNameMoveTest() {
    fs.addVolume(u"C:\\");
    auto& entry = fs.addFile(u"C:\\Data\\" + W("łódź.txt"), 7);
    entry.shortName = u"LDZ~1.TXT";
    id = entry.id;
  }
  ShortNameMoveOutcome move() {
    Opened<OpenedEntry> entry = fs.openEntry(u"\\\\?\\C:\\Data\\" + W("łódź.txt"), EntryAccess::Change);
    if (!entry) return {false, {entry.error}, std::nullopt};
    return MoveToShortName(fs, *entry, u"\\\\?\\C:\\Data\\", W("łódź.txt"), u"LDZ~1.TXT");
  }
  // The names in the folder, in order.
  std::vector<WideString> names() {
    std::vector<WideString> out;
    for (const auto& child : fs.find(u"C:\\Data")->children) out.push_back(child->name);
    return out;
  }

  FakeFileSystem fs;
  std::uint64_t id = 0;
};

TEST_F(ShortNameMoveTest, AMoveStraightToTheOwnShortNameRenamesNothing) {
  // What the fake does, as Wine does: the reason for the move through a temporary name.
  Opened<OpenedEntry> entry = fs.openEntry(u"\\\\?\\C:\\Data\\" + W("łódź.txt"), EntryAccess::Change);
  ASSERT_TRUE(entry);
  EXPECT_TRUE(entry->renameTo(u"\\\\?\\C:\\Data\\LDZ~1.TXT"));
  EXPECT_EQ(names(), std::vector<WideString>{W("łódź.txt")});
}

TEST_F(ShortNameMoveTest, TheShortNameBecomesTheEntrysOwnName) {
  const ShortNameMoveOutcome outcome = move();
  EXPECT_TRUE(outcome.moved);
  EXPECT_TRUE(outcome.errors.empty());
  EXPECT_TRUE(outcome.nameNow == u"LDZ~1.TXT");
  EXPECT_EQ(names(), std::vector<WideString>{u"LDZ~1.TXT"});
  EXPECT_EQ(fs.find(u"C:\\Data\\LDZ~1.TXT")->id, id);
}

// Windows remembers the names a rename takes out of a folder for a few seconds and gives them back
// to an entry that comes in under either: the move from the temporary name to the short name then
// ends with the entry's own long name, though the call succeeds.
TEST_F(ShortNameMoveTest, ANameGivenBackAfterTheMoveIsNoMove) {
  fs.setTunnelling(true);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, std::vector<std::uint32_t>{err::kNameGivenBack});
  EXPECT_FALSE(outcome.nameNow) << "the entry has its own name";
  EXPECT_EQ(names(), std::vector<WideString>{W("łódź.txt")});
  const auto* entry = fs.find(u"C:\\Data\\" + W("łódź.txt"));
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->id, id);
  EXPECT_TRUE(entry->shortName == u"LDZ~1.TXT");
}

TEST_F(ShortNameMoveTest, TheNameNowIsTheOneGivenInsteadOfTheShortName) {
  // The short name was another entry's until it left the folder: that entry's name comes back.
  fs.setTunnelling(true);
  fs.addFile(u"C:\\Data\\" + W("ærø.txt")).shortName = u"LDZ~1.TXT";
  fs.addFolder(u"C:\\Elsewhere");
  Opened<OpenedEntry> other = fs.openEntry(u"\\\\?\\C:\\Data\\" + W("ærø.txt"), EntryAccess::Change);
  ASSERT_TRUE(other);
  ASSERT_TRUE(other->renameTo(u"\\\\?\\C:\\Elsewhere\\moved.txt"));
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, std::vector<std::uint32_t>{err::kNameGivenBack});
  EXPECT_TRUE(outcome.nameNow == W("ærø.txt"));
  EXPECT_EQ(names(), std::vector<WideString>{W("ærø.txt")});
  EXPECT_EQ(fs.find(u"C:\\Data\\" + W("ærø.txt"))->id, id);
}

TEST_F(ShortNameMoveTest, AMoveWhoseNameCannotBeReadBackIsNotConfirmed) {
  // Only the final path after the move fails: the move itself was answered with success.
  fs.failOn(Op::FinalPath, u"C:\\Data\\LDZ~1.TXT", 1117);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, std::vector<std::uint32_t>{err::kNameNotConfirmed});
  EXPECT_TRUE(outcome.nameNow == u"LDZ~1.TXT") << "the name the move was to";
  EXPECT_EQ(names(), std::vector<WideString>{u"LDZ~1.TXT"});
}

TEST_F(ShortNameMoveTest, ATemporaryNameInUseIsSkippedAndLeftAlone) {
  fs.addFile(u"C:\\Data\\" + TemporaryName(fs.tickCount(), 0, W("łódź.txt")), 99);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_TRUE(outcome.moved);
  EXPECT_EQ(names(), (std::vector<WideString>{TemporaryName(0, 0, W("łódź.txt")), u"LDZ~1.TXT"}));
  EXPECT_EQ(fs.find(u"C:\\Data\\" + TemporaryName(0, 0, W("łódź.txt")))->sizeLow, 99u);
}

// The temporary name keeps a plain extension, so that no cleanup tool takes a photo left there by
// a killed fix for a temporary file; any other ends in ".tmp", so the name opens as itself.
TEST(TemporaryName, KeepsAPlainExtensionOnly) {
  const struct {
    std::string name;
    WideString expected;
  } cases[] = {
      {"łódź.jpg", u"kestrin-fix-0000002A.jpg"},
      {"archive.tar.gz", u"kestrin-fix-0000002A.gz"},
      {"東京", u"kestrin-fix-0000002A.tmp"},
      {".profile", u"kestrin-fix-0000002A.tmp"},
      {"trailing.", u"kestrin-fix-0000002A.tmp"},
      {"blank.jp g", u"kestrin-fix-0000002A.tmp"},
      {"east.日本", u"kestrin-fix-0000002A.tmp"},
      {"ctl.tx\x01", u"kestrin-fix-0000002A.tmp"},
      {"long.abcdefghijklmnopq", u"kestrin-fix-0000002A.tmp"},
  };
  for (const auto& c : cases) EXPECT_TRUE(TemporaryName(40, 2, W(c.name)) == c.expected) << c.name;
}

TEST_F(ShortNameMoveTest, AFailedFirstMoveLeavesTheEntryAsItWas) {
  fs.failOn(Op::Move, u"C:\\Data\\" + W("łódź.txt"), err::kAccessDenied);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, std::vector<std::uint32_t>{err::kAccessDenied});
  EXPECT_FALSE(outcome.nameNow);
  EXPECT_EQ(names(), std::vector<WideString>{W("łódź.txt")});
}

TEST_F(ShortNameMoveTest, WhenTheShortNameIsTakenTheEntryGoesBackToItsName) {
  fs.addFile(u"C:\\Data\\LDZ~1.TXT", 5);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, std::vector<std::uint32_t>{err::kAlreadyExists});
  EXPECT_TRUE(outcome.shortNameTaken);
  EXPECT_FALSE(outcome.nameNow);
  EXPECT_EQ(fs.find(u"C:\\Data\\" + W("łódź.txt"))->id, id);
  EXPECT_EQ(fs.find(u"C:\\Data\\LDZ~1.TXT")->sizeLow, 5u);
  EXPECT_EQ(names().size(), 2u);
}

TEST_F(ShortNameMoveTest, WhenTheMoveBackFailsTooTheEntryKeepsTheTemporaryNameAndBothCodesAreGiven) {
  fs.failOn(Op::Move, u"C:\\Data\\" + TemporaryName(0, 0, W("łódź.txt")), 1117);
  const ShortNameMoveOutcome outcome = move();
  EXPECT_FALSE(outcome.moved);
  EXPECT_EQ(outcome.errors, (std::vector<std::uint32_t>{1117, 1117}));
  EXPECT_TRUE(outcome.nameNow == TemporaryName(0, 0, W("łódź.txt")));
  EXPECT_EQ(fs.find(u"C:\\Data\\" + TemporaryName(0, 0, W("łódź.txt")))->id, id);
}

}  // namespace
}  // namespace kestrin
