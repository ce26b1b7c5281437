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
  struct Case {
    const char* ansiName;
    bool flagUnicode;
    VolumeFacts facts;
    NameRepairKind expected;
  };
  const Case cases[] = {
      {"fine.txt", true, kPreserving, NameRepairKind::None},
      {"tab\tname.txt", false, kPreserving, NameRepairKind::Clean},
      {"nb\xA0space.txt", false, kPreserving, NameRepairKind::Clean},
      {"a\x7F\xFF.txt", false, kPreserving, NameRepairKind::None},  // 127 and 255 are name characters
      {"tab\tname.txt", false, kFolding, NameRepairKind::Clean},    // cleaned, not also made capitals
      {"?.txt", true, kPreserving, NameRepairKind::ShortName},
      {"?.txt", false, kPreserving, NameRepairKind::None},
      {"?\tname.txt", false, kPreserving, NameRepairKind::Clean},  // cleaned around what the code page lacks
      {"?\tname.txt", true, kPreserving, NameRepairKind::ShortName},
      {"?.txt", false, kFolding, NameRepairKind::UpperCase},
      {"ReadMe.txt", false, kFolding, NameRepairKind::UpperCase},
      {"ReadMe.txt", false, kPreserving, NameRepairKind::None},
      {"README.TXT", false, kFolding, NameRepairKind::None},
      {"\xE9T\xC9.TXT", false, kFolding, NameRepairKind::None},  // only "a" to "z" are lowercase letters
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseNameRepair(c.ansiName, c.flagUnicode, c.facts), c.expected) << c.ansiName;
  }
}

TEST(ChooseNameRepair, ANameThatDoesNotOpenAsItselfIsRenamedWhenNothingElseApplies) {
  struct Case {
    WideString name;
    const char* ansiName;
    bool flagUnicode;
    VolumeFacts facts;
    NameRepairKind expected;
  };
  const Case cases[] = {
      {u"abc.", "abc.", false, kPreserving, NameRepairKind::Openable},
      {u"nul", "nul", false, kPreserving, NameRepairKind::Openable},
      {u"CON.TXT", "CON.TXT", false, kFolding, NameRepairKind::Openable},
      {u"CONSOLE.txt", "CONSOLE.txt", false, kPreserving, NameRepairKind::None},
      // One rename: the cleaning and the capitals give openable names themselves.
      {u"CON\u00A0.txt", "CON\xA0.txt", false, kPreserving, NameRepairKind::Clean},
      {u"con.txt", "con.txt", false, kFolding, NameRepairKind::UpperCase},
      // A name the code page lacks characters for still moves to its short name.
      {u"\u65E5\u672C.", "??.", true, kPreserving, NameRepairKind::ShortName},
      {u"\u65E5\u672C.", "??.", false, kPreserving, NameRepairKind::Openable},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ChooseNameRepair(c.name, c.ansiName, c.flagUnicode, c.facts), c.expected) << c.ansiName;
  }
}

TEST(CleanedName, DropsEachCharacterWhoseAnsiFormLeavesTheNameSet) {
  FakeFileSystem fs;  // code page 1252
  struct Case {
    WideString name, cleaned;
  };
  const Case cases[] = {
      {u"tab\tname.txt", u"tabname.txt"},
      {u"nb\u00A0space.txt", u"nbspace.txt"},
      {u"\u0001\u001F\u00A0", u""},
      {u"caf\u00E9\t.txt", u"caf\u00E9.txt"},
      {u"\u20AC\u2122\u007F.txt", u"\u20AC\u2122\u007F.txt"},  // bytes 0x80, 0x99, 0x7F stay
  };
  for (const Case& c : cases) {
    const WideString cleaned = CleanedName(fs, c.name);
    EXPECT_TRUE(cleaned == c.cleaned) << fs.toAnsi(c.name);
    // Its ANSI form is the ANSI name less the bytes outside the set.
    EXPECT_EQ(fs.toAnsi(cleaned), KeepChars(fs.toAnsi(c.name), NameCharSet, false, "", false));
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
