// The fix command over a scanned table: which rows are fixed, what their files and names become,
// what their Notes say, and the rows it leaves alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

#include "lib/ErrorText.h"
#include "repair/FixCommand.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/TestStamps.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;
using Op = FakeFileSystem::Op;

using testing::k2099;
using testing::kFolding;
using testing::kPreserving;
// Valid, and later than the broken stamps.
const FileTime kLater = testing::kGood;

// A volume C:\ with the folder C:\Data, scanned and fixed.
struct FixWorld {
  explicit FixWorld(VolumeFacts facts = kPreserving) { fs.addVolume(u"C:\\", facts); }

  // A file listed for its last-write time in 2099 (its creation time is valid).
  FakeFileSystem::Entry& broken(const std::string& relative) {
    auto& file = fs.addFile(u"C:\\Data\\" + W(relative));
    file.lastWrite = k2099;
    file.creation = kLater;
    return file;
  }
  FakeFileSystem::Entry& good(const std::string& relative) { return fs.addFile(u"C:\\Data\\" + W(relative)); }
  FakeFileSystem::Entry& folder(const std::string& relative) { return fs.addFolder(u"C:\\Data\\" + W(relative)); }
  FakeFileSystem::Entry* at(const std::string& relative) { return fs.find(u"C:\\Data\\" + W(relative)); }
  // The names in a folder of C:\Data, as they are now.
  std::vector<WideString> namesIn(const std::string& relative) {
    std::vector<WideString> names;
    for (const auto& child : fs.find(u"C:\\Data\\" + W(relative))->children) names.push_back(child->name);
    return names;
  }

  void scan(bool flagUnicode = false) {
    ScanObserver quiet;
    const ScanOptions options{true, flagUnicode, checkLastAccess};
    ASSERT_EQ(ScanFolder(fs, u"C:\\Data", options, table, quiet), ScanOutcome::ProblemsListed);
    unicode = flagUnicode;
  }
  std::vector<std::size_t> fix(const std::vector<std::size_t>& selected) {
    VolumeFacts facts;
    EXPECT_TRUE(fs.volumeInformation(u"C:\\", facts));
    return FixSelectedRows(FixServices{fs, messages}, table, selected, facts, FixOptions{unicode, checkLastAccess});
  }
  std::vector<std::size_t> fixAll() {
    std::vector<std::size_t> all(table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return fix(all);
  }
  std::string cell(std::size_t row, Column column) { return table.text(row, column, fs); }
  // Subfolder and Filename of every row, in order.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.size(); ++i)
      out.push_back(cell(i, Column::Subfolder) + cell(i, Column::Filename));
    return out;
  }
  std::string errorText(std::uint32_t code) { return ErrorText(static_cast<std::int32_t>(code), messages); }
  // A rename refused because `name` is taken, as the Notes say it.
  std::string takenText(const std::string& name) {
    return errorText(err::kAlreadyExists) + "; the new name \"" + name + "\" is taken";
  }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  bool unicode = false;
  bool checkLastAccess = true;
};

// How many calls of these kinds the fake has been asked.
int CallsOf(const FakeFileSystem& fs, std::initializer_list<Op> ops) {
  int count = 0;
  for (const auto& call : fs.callLog()) count += std::find(ops.begin(), ops.end(), call.first) != ops.end() ? 1 : 0;
  return count;
}

using Rows = std::vector<std::string>;
using Indices = std::vector<std::size_t>;
using WideNames = std::vector<WideString>;

TEST(FixCommand, FixedRowsLeaveAndTheirFilesGetTheRebuiltTimes) {
  FixWorld w;
  w.broken("a.txt");
  auto& old = w.good("b1975.txt");
  old.lastWrite = old.creation = old.lastAccess = MakeFileTime(1975, 1, 1);
  w.fs.setLocalTime(SystemTime{2026, 3, 1, 2, 3, 4, 5, 678});
  w.scan();
  ASSERT_EQ(w.rows(), (Rows{"a.txt", "b1975.txt"}));

  EXPECT_EQ(w.fixAll(), (Indices{0, 1}));
  EXPECT_TRUE(w.table.empty());
  EXPECT_EQ(w.at("a.txt")->lastWrite, kLater);
  EXPECT_EQ(w.at("a.txt")->creation, kLater);
  const FileTime now = MakeFileTime(2026, 3, 2, 3, 4, 5, 678);
  EXPECT_EQ(old.lastWrite, now);
  EXPECT_EQ(old.creation, now);
  EXPECT_EQ(old.lastAccess, now);
}

// With the box off a last access is not judged: it stays as it is, and an implausible one lends
// its time to nothing (a 1975 written as the repair would leave the row's dates invalid).
TEST(FixCommand, ALastAccessIn1975WithTheBoxOffStaysAndLendsNothing) {
  FixWorld w;
  auto& file = w.broken("a.txt");
  file.creation = MakeFileTime(1975, 1, 1);
  file.lastAccess = MakeFileTime(1975, 6, 15, 10, 20, 30);
  w.checkLastAccess = false;
  w.scan();
  EXPECT_EQ(w.fixAll(), Indices{0});
  FileTime now;
  ASSERT_TRUE(w.fs.systemTimeToFileTime(w.fs.localTime(), now));
  EXPECT_EQ(file.lastWrite, now);
  EXPECT_EQ(file.creation, now);
  EXPECT_EQ(file.lastAccess, MakeFileTime(1975, 6, 15, 10, 20, 30));
}

// A last access that cannot be converted lists its entry with the box off too; once rebuilt, the
// row leaves.
TEST(FixCommand, AnUnconvertibleLastAccessWithTheBoxOffIsRepairedAndItsRowLeaves) {
  FixWorld w;
  auto& file = w.good("a.txt");
  file.lastAccess = FileTime{0x8000'0000'0000'0000ull};  // FileTimeToSystemTime refuses it
  w.checkLastAccess = false;
  w.scan();
  ASSERT_EQ(w.rows(), Rows{"a.txt"});
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_EQ(file.lastAccess, file.lastWrite);  // the later of the two, equal here
}

TEST(FixCommand, UnselectedRowsAreNotTouchedAndAdjacentFixedRowsBothLeave) {
  FixWorld w;
  for (const char* name : {"r0.txt", "r1\t.txt", "r2.txt", "r3.txt", "r4.txt"}) w.broken(name);
  w.scan();
  EXPECT_EQ(w.fix({1, 2, 4}), (Indices{1, 2, 4}));
  EXPECT_EQ(w.rows(), (Rows{"r0.txt", "r3.txt"}));
  EXPECT_EQ(w.at("r0.txt")->lastWrite, k2099);
  EXPECT_EQ(w.at("r3.txt")->lastWrite, k2099);
  EXPECT_EQ(w.at("r1.txt")->lastWrite, kLater);
  EXPECT_EQ(w.at("r2.txt")->lastWrite, kLater);
  EXPECT_EQ(w.cell(0, Column::Notes), "");

  EXPECT_EQ(w.fix({}), Indices{});
  EXPECT_EQ(w.table.size(), 2u);
}

TEST(FixCommand, AFolderRowIsReDatedAsAFileIs) {
  FixWorld w;
  auto& folder = w.folder("Old");
  folder.lastWrite = MakeFileTime(1975, 1, 1);
  w.scan();
  ASSERT_EQ(w.cell(0, Column::Attributes), "D");
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_EQ(folder.lastWrite, folder.creation);  // the valid creation lends its time
  EXPECT_TRUE(w.table.empty());
}

TEST(FixCommand, AFolderWhoseTimesCannotBeWrittenStaysWithTheReason) {
  FixWorld w;
  auto& folder = w.folder("Old");
  folder.lastWrite = MakeFileTime(1975, 1, 1);
  w.fs.failOn(Op::OpenForTimes, u"", err::kAccessDenied);
  w.scan();
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(folder.lastWrite, MakeFileTime(1975, 1, 1));
  EXPECT_NE(w.cell(0, Column::Notes).find("0x00000005"), std::string::npos) << w.cell(0, Column::Notes);
}

TEST(FixCommand, AFailedOpenReadOrWriteIsNotedWithItsCodeAndTheNameRepairStillRuns) {
  for (const Op op : {Op::OpenForTimes, Op::GetTimes, Op::SetTimes}) {
    FixWorld w;
    w.messages.setMessage(err::kSharingViolation, "The process cannot access the file.\r\n");
    w.broken("tab\tname.txt");
    w.broken("other.txt");
    w.broken("third.txt");
    w.fs.failOn(op, u"C:\\Data\\" + W("tab\tname.txt"), err::kSharingViolation);
    w.fs.failOn(op, u"C:\\Data\\other.txt", err::kSharingViolation);
    w.fs.failOn(op, u"C:\\Data\\third.txt", 0xC0000022);
    w.scan();
    // The tab name is cleaned, but its times were not written: its row stays, under its new name,
    // with the failure in its Notes.
    EXPECT_EQ(w.fixAll(), Indices{});
    EXPECT_EQ(w.at("tabname.txt")->lastWrite, k2099);
    ASSERT_EQ(w.rows(), (Rows{"tabname.txt", "other.txt", "third.txt"}));
    EXPECT_EQ(w.cell(0, Column::Notes),
              std::string(kBadCharsNote) + "  The process cannot access the file (0x00000020)");
    EXPECT_EQ(w.cell(1, Column::Notes), "The process cannot access the file (0x00000020)");
    EXPECT_EQ(w.cell(2, Column::Notes), w.errorText(0x3FFFFFDE));  // the top bit set: the code negated
    EXPECT_EQ(w.at("other.txt")->lastWrite, k2099);
  }
}

TEST(FixCommand, EachFailureAddsItsTextToTheNotes) {
  FixWorld w;
  w.broken("tab\tname.txt");
  w.fs.failOn(Op::OpenForTimes, u"", err::kSharingViolation);
  w.fs.failOn(Op::Move, u"", err::kAccessDenied);
  w.scan();
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + w.errorText(err::kSharingViolation) + "  " +
                                          w.errorText(err::kAccessDenied));
}

TEST(FixCommand, TheRenameDecidesWhetherTheRowLeaves) {
  FixWorld w;
  w.broken("tab\tx.txt");
  w.good("tabx.txt").sizeLow = 42;
  w.scan();
  // The times were written, but the cleaned name is taken: the row stays, nothing is replaced.
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(w.at("tab\tx.txt")->lastWrite, kLater);
  EXPECT_EQ(w.at("tabx.txt")->sizeLow, 42u);
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + w.takenText("tabx.txt"));
}

// No rename shortens a name: a row listed as too long as well leaves only when the cleaned name
// fits the volume.
TEST(FixCommand, ARenamedNameStillTooLongKeepsItsRow) {
  FixWorld w(VolumeFacts{10, kPreserving.flags});
  w.broken("ab\tcdefghijk.t");  // 15 units, 14 once cleaned: still too long
  w.broken("ab\tcdefg.t");      // 10 units, 9 once cleaned
  w.scan();
  ASSERT_EQ(w.rows(), (Rows{"ab\tcdefghijk.t", "ab\tcdefg.t"}));
  EXPECT_EQ(w.fixAll(), Indices{1});
  EXPECT_EQ(w.rows(), Rows{"abcdefghijk.t"});
  EXPECT_NE(w.at("abcdefghijk.t"), nullptr);
  EXPECT_EQ(w.at("abcdefghijk.t")->lastWrite, kLater);
}

// The Notes say what the dry run says: nothing is left of the name.
TEST(FixCommand, ANameOfWhichNothingIsLeftIsNotRenamedAndSaysSo) {
  FixWorld w;
  w.good("\u00A0\t");  // invalid characters only
  w.good("\u00A0.");   // cleaned to a dot, which a plain path drops
  w.good("...");
  w.good(" . ");
  w.scan();
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(CallsOf(w.fs, {Op::Move}), 0) << "no rename was tried";
  EXPECT_EQ(w.namesIn(""), (WideNames{u"\u00A0\t", u"\u00A0.", u"...", u" . "}));
  const std::string invalidName = FailureText(err::kNothingLeftOfName, w.messages);
  EXPECT_NE(invalidName.find("Nothing is left of the name"), std::string::npos);
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + invalidName);
  EXPECT_EQ(w.cell(1, Column::Notes), std::string(kBadCharsNote) + "  " + kEndsWithBlankOrDotNote + "  " + invalidName);
  EXPECT_EQ(w.cell(2, Column::Notes), std::string(kEndsWithBlankOrDotNote) + "  " + invalidName);
  EXPECT_EQ(w.cell(3, Column::Notes), std::string(kEndsWithBlankOrDotNote) + "  " + invalidName);
}

TEST(FixCommand, NamesWithCharactersTheCodePageLacksAreReachedExactly) {
  FixWorld w;
  w.broken("łódź.txt");
  w.broken("日\tx.txt");  // a tab, and a character the code page lacks: cleaned on its exact name
  w.scan();
  ASSERT_EQ(w.rows(), (Rows{"?\xF3"
                            "d?.txt",
                            "?\tx.txt"}));
  // Both get their times written; the tab goes from the second, its other characters stay (the
  // Unicode option is off, so nothing moves to a short name).
  EXPECT_EQ(w.fixAll(), (Indices{0, 1}));
  EXPECT_EQ(w.at("łódź.txt")->lastWrite, kLater);
  EXPECT_EQ(w.namesIn(""), (WideNames{W("łódź.txt"), W("日x.txt")}));
}

TEST(FixCommand, AUnicodeNameMovesToItsShortNameWithTheOptionOn) {
  FixWorld w;
  w.good("日本.txt").shortName = u"6E2C~1.TXT";
  auto& noShort = w.broken("łódź.txt");  // no short name
  w.good("x日.txt").shortName = u"X6E2C~1.TXT";
  w.good("X6E2C~1.TXT").sizeLow = 5;  // someone took the short name since the scan
  w.scan(true);
  ASSERT_EQ(w.rows(), (Rows{"??.txt",
                            "?\xF3"
                            "d?.txt",
                            "x?.txt"}));

  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_TRUE(w.at("6E2C~1.TXT"));
  EXPECT_EQ(w.at("6E2C~1.TXT")->name, u"6E2C~1.TXT") << "the short name is the entry's own name now";
  // Its times were written, but with no short name to move to the row stays, its Notes as they were.
  EXPECT_EQ(noShort.lastWrite, kLater);
  ASSERT_EQ(w.rows(), (Rows{"?\xF3"
                            "d?.txt",
                            "x?.txt"}));
  EXPECT_EQ(w.cell(0, Column::Notes), "");
  // The taken short name: back to its own name, the failure noted, nothing replaced.
  EXPECT_EQ(w.cell(1, Column::Notes), w.takenText("X6E2C~1.TXT"));
  EXPECT_TRUE(w.at("x日.txt"));
  EXPECT_EQ(w.at("X6E2C~1.TXT")->sizeLow, 5u);
}

// Where Windows gives an entry its former name back as it arrives under its short name (tunnelling),
// the row is not fixed: it stays, under the name the entry has, with a note that says why.
TEST(FixCommand, ANameGivenBackAfterTheMoveToTheShortNameKeepsTheRow) {
  for (const bool tunnelling : {false, true}) {
    SCOPED_TRACE(tunnelling ? "tunnelling" : "no tunnelling");
    FixWorld w;
    w.fs.setTunnelling(tunnelling);
    auto& folder = w.folder("東京");
    folder.shortName = u"6771~1";
    auto& file = w.good("日本.txt");
    file.shortName = u"6E2C~1.TXT";
    auto& inner = w.broken("東京\\in.txt");
    w.scan(true);
    ASSERT_EQ(w.rows(), (Rows{"??", "??.txt", "??\\in.txt"}));

    const Indices fixed = w.fixAll();
    EXPECT_EQ(inner.lastWrite, kLater);
    if (!tunnelling) {
      EXPECT_EQ(fixed, (Indices{0, 1, 2}));
      EXPECT_EQ(w.namesIn(""), (WideNames{u"6771~1", u"6E2C~1.TXT"}));
      continue;
    }
    // The file below the folder was fixed; both names stay as they were, and so do their rows.
    EXPECT_EQ(fixed, Indices{2});
    EXPECT_EQ(w.namesIn(""), (WideNames{W("東京"), W("日本.txt")}));
    EXPECT_TRUE(file.shortName == u"6E2C~1.TXT");
    ASSERT_EQ(w.rows(), (Rows{"??", "??.txt"}));
    const std::string note = std::string(kNameGivenBackText) + " (0x20000004)";
    EXPECT_EQ(w.cell(0, Column::Notes), note);
    EXPECT_EQ(w.cell(1, Column::Notes), note);
    // The rows still address their entries: once Windows has forgotten the names, a second fix moves them.
    EXPECT_TRUE(w.at("東京") == &folder);
    EXPECT_TRUE(w.fs.find(w.table.exactPath(1)) == &file);
    w.fs.setTunnelling(false);
    EXPECT_EQ(w.fixAll(), (Indices{0, 1}));
    EXPECT_EQ(w.namesIn(""), (WideNames{u"6771~1", u"6E2C~1.TXT"}));
  }
}

TEST(FixCommand, OnACaseFoldingVolumeOnlyTheNameBecomesCapitals) {
  FixWorld w(kFolding);
  w.good("ReadMe.txt");
  w.good("tab\tname.txt");  // cleaned, not made capitals
  auto& upper = w.broken("OLD.TXT");
  w.scan();
  EXPECT_EQ(w.fixAll(), (Indices{0, 1, 2}));
  EXPECT_EQ(w.namesIn(""), (WideNames{u"OLD.TXT", u"README.TXT", u"tabname.txt"}));
  EXPECT_EQ(w.fs.find(u"C:\\")->children.front()->name, u"Data") << "the folder part keeps its case";
  EXPECT_EQ(upper.lastWrite, kLater);
}

TEST(FixCommand, AFailedCapitalsRenameKeepsTheRowAndAddsNothing) {
  FixWorld w(kFolding);
  w.broken("ReadMe.txt");
  w.fs.failOn(Op::Move, u"", err::kAccessDenied);
  w.scan();
  const std::string notes = w.cell(0, Column::Notes);
  // The times were written, but the failed rename decides: the row stays.
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(w.at("ReadMe.txt")->lastWrite, kLater);
  EXPECT_EQ(w.cell(0, Column::Notes), notes);
}

TEST(FixCommand, RowsBelowARenamedFolderFollowIt) {
  struct Case {
    const char* folder;
    const char* shortName;
    bool unicode;
    const char* renamed;
  };
  for (const Case& c : {Case{"bad\u00A0dir", "", false, "baddir"}, Case{"日本", "6E2C~1", true, "6E2C~1"}}) {
    FixWorld w;
    w.folder(c.folder).shortName = W(c.shortName);
    w.broken(std::string(c.folder) + "\\inner.txt");
    w.broken(std::string(c.folder) + "\\deeper\\deep.txt");
    w.broken("zlast.txt");
    w.scan(c.unicode);
    ASSERT_EQ(w.rows().size(), 4u) << c.folder;
    ASSERT_EQ(w.cell(0, Column::Attributes), "D") << c.folder;
    // Only the folder's row and the file beside it: the rows below it stay, under the folder's new name.
    EXPECT_EQ(w.fix({0, 1}), (Indices{0, 1}));
    const std::string now = c.renamed;
    EXPECT_EQ(w.rows(), (Rows{now + "\\inner.txt", now + "\\deeper\\deep.txt"}));
    EXPECT_TRUE(w.table.exactPath(1) == u"C:\\Data\\" + W(now) + u"\\deeper\\deep.txt");
    // And they can be fixed there.
    EXPECT_EQ(w.fixAll(), (Indices{0, 1}));
    EXPECT_EQ(w.at(now + "\\inner.txt")->lastWrite, kLater);
    EXPECT_EQ(w.at(now + "\\deeper\\deep.txt")->lastWrite, kLater);
  }
}

TEST(FixCommand, AFolderCleanedTogetherWithTheBrokenFilesBelowIt) {
  FixWorld w;
  w.folder("nb\u00A0folder");
  w.broken("nb\u00A0folder\\a.txt");
  w.broken("nb\u00A0folder\\sub\\b.txt");
  w.scan();
  EXPECT_EQ(w.fixAll(), (Indices{0, 1, 2}));
  EXPECT_EQ(w.at("nbfolder\\a.txt")->lastWrite, kLater);
  EXPECT_EQ(w.at("nbfolder\\sub\\b.txt")->lastWrite, kLater);
  EXPECT_EQ(w.namesIn(""), WideNames{u"nbfolder"});
}

// WideNames that Windows' ordinary path handling does not open as themselves.

TEST(FixCommand, EveryRepairedNameIsOneWindowsOpens) {
  struct Case {
    const char* before;  // in C:\Data, UTF-8
    const char* after;   // empty: not listed, left as it is
  };
  const Case cases[] = {
      {"My File \u00A0", "My File"},
      {"abc.\u00A0", "abc"},
      {"trail\u00A0.", "trail"},
      {"CON\u00A0.txt", "CON_.txt"},
      {"end.", "end"},
      {"blank ", "blank"},
      {"nul", "nul_"},
      {"AUX.dat", "AUX_.dat"},
      {"Lpt9.tar.gz", "Lpt9_.tar.gz"},
      {"pRn", "pRn_"},
      {"com0.log. ", "com0_.log"},
      {".hidden", ""},
      {"CONSOLE.txt", ""},
      {"con2.txt", ""},
      {"COM10.txt", ""},
      {"xCON.txt", ""},
      {"aux_.txt", ""},
  };
  FixWorld w;
  std::vector<std::uint64_t> ids;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    auto& file = w.good(cases[i].before);
    file.sizeLow = static_cast<std::uint32_t>(100 + i);
    ids.push_back(file.id);
  }
  // A folder whose name loses a blank, with broken files below it that follow it.
  w.folder("dir \u00A0");
  w.broken("dir \u00A0\\a.txt");
  w.good("dir \u00A0\\sub\\nul");
  w.scan();
  std::size_t listed = 0;
  for (const Case& c : cases) listed += *c.after ? 1 : 0;
  ASSERT_EQ(w.table.size(), listed + 3);

  EXPECT_EQ(w.fixAll().size(), listed + 3);
  EXPECT_TRUE(w.table.empty());
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string now = *cases[i].after ? cases[i].after : cases[i].before;
    const auto* entry = w.at(now);
    ASSERT_TRUE(entry && entry->name == W(now)) << cases[i].before;
    EXPECT_EQ(entry->id, ids[i]) << cases[i].before;
    EXPECT_EQ(entry->sizeLow, 100 + i) << cases[i].before;
  }
  EXPECT_EQ(w.namesIn("dir"), (WideNames{u"a.txt", u"sub"}));
  EXPECT_EQ(w.at("dir\\a.txt")->lastWrite, kLater);
  EXPECT_EQ(w.namesIn("dir\\sub"), WideNames{u"nul_"});
}

TEST(FixCommand, CapitalsAreMadeOpenableInTheSameRename) {
  FixWorld w(kFolding);
  w.good("con.txt");
  w.good("aux");
  w.good("abc.txt.");
  w.good("nb\u00A0lpt1.x");  // cleaned to "nblpt1.x", which is sound
  w.scan();
  EXPECT_EQ(w.fixAll(), (Indices{0, 1, 2, 3}));
  EXPECT_EQ(CallsOf(w.fs, {Op::Move}), 4) << "one rename a row";
  EXPECT_EQ(w.namesIn(""), (WideNames{u"CON_.TXT", u"AUX_", u"ABC.TXT", u"nblpt1.x"}));
}

// Two rows whose repaired names are the same: the first takes it, and the second's Notes name it.
TEST(FixCommand, ANameTakenByAnEarlierRenameOfTheFixIsNamed) {
  FixWorld w;
  w.good("CON.txt");
  w.good("CON\u00A0.txt");
  w.scan();
  ASSERT_EQ(w.table.size(), 2u);
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + w.takenText("CON_.txt"));
  EXPECT_EQ(w.namesIn(""), (WideNames{u"CON\u00A0.txt", u"CON_.txt"}));
}

TEST(FixCommand, ATakenRepairedNameFailsAndNothingIsReplaced) {
  struct Case {
    const char* name;
    const char* taken;
    std::string notes;  // the scan's
    VolumeFacts facts;
    const char* tried;  // the new name, as the Notes name it: the taken entry's name in another case
  };
  const Case cases[] = {
      {"abc.", "abc", kEndsWithBlankOrDotNote, kPreserving, "abc"},
      {"CON.txt", "con_.TXT", kDeviceNameNote, kPreserving, "CON_.txt"},
      {"CON\u00A0.txt", "CON_.txt", kBadCharsNote, kPreserving, "CON_.txt"},
      // Lowercase letters on this volume: capitals, made openable, and the failure noted.
      {"nul", "NUL_", std::string(kBadCharsNote) + "  " + kDeviceNameNote, kFolding, "NUL_"},
  };
  for (const Case& c : cases) {
    FixWorld w(c.facts);
    const std::uint64_t id = w.good(c.name).id;
    w.good(c.taken).sizeLow = 42;
    w.scan();
    ASSERT_EQ(w.table.size(), 1u) << c.name;
    EXPECT_EQ(w.fixAll(), Indices{}) << c.name;
    EXPECT_EQ(w.cell(0, Column::Notes), c.notes + "  " + w.takenText(c.tried)) << c.name;
    EXPECT_EQ(w.at(c.name)->id, id) << c.name;
    EXPECT_EQ(w.at(c.taken)->sizeLow, 42u) << c.name;
    EXPECT_EQ(w.namesIn("").size(), 2u) << c.name;
  }
}

TEST(FixCommand, AUnicodeNameEndingWithADotStillMovesToItsShortName) {
  FixWorld w;
  w.good("日本.").shortName = u"6E2C~1";
  w.good("łódź.");  // no short name: the row stays, as any name without one
  w.scan(true);
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_EQ(w.namesIn(""), (WideNames{W("łódź."), u"6E2C~1"}));
  ASSERT_EQ(w.table.size(), 1u);
  EXPECT_EQ(w.cell(0, Column::Notes), kEndsWithBlankOrDotNote) << "no short name to move to: nothing to note";

  FixWorld off;
  off.good("日本.").shortName = u"6E2C~1";
  off.scan(false);
  EXPECT_EQ(off.fixAll(), Indices{0});
  EXPECT_EQ(off.namesIn(""), WideNames{W("日本")});
}

// The folders' own times.

bool InFolder(const WideString& path, const WideString& folder) {
  return path.size() > folder.size() && path.starts_with(folder) && path.find(u'\\', folder.size()) == WideString::npos;
}

struct FolderTimeCalls {
  int reads = 0, writes = 0;
  std::size_t firstRead = SIZE_MAX, lastWrite = 0;  // positions in the call log
  std::size_t firstMove = SIZE_MAX, lastMove = 0;
};

FolderTimeCalls CallsOn(const FakeFileSystem& fs, const WideString& folder) {
  FolderTimeCalls calls;
  const auto& log = fs.callLog();
  for (std::size_t i = 0; i < log.size(); ++i) {
    const auto& [op, path] = log[i];
    // The folder itself is opened by its path without the last backslash.
    const bool itself = path + u"\\" == folder;
    if (itself && op == Op::GetTimes) {
      ++calls.reads;
      calls.firstRead = std::min(calls.firstRead, i);
    } else if (itself && op == Op::SetTimes) {
      ++calls.writes;
      calls.lastWrite = i;
    } else if (op == Op::Move && InFolder(path, folder)) {
      calls.firstMove = std::min(calls.firstMove, i);
      calls.lastMove = i;
    }
  }
  return calls;
}

const FileTime kFolderCreated = MakeFileTime(2009, 2, 3, 4, 5, 6);
const FileTime kFolderAccessed = MakeFileTime(2010, 7, 8, 9, 10, 11);
const FileTime kFolderWritten = MakeFileTime(2010, 6, 15, 8, 30);

void DateFolder(FakeFileSystem::Entry& folder) {
  folder.creation = kFolderCreated;
  folder.lastAccess = kFolderAccessed;
  folder.lastWrite = kFolderWritten;
}

void ExpectDatedAsBefore(const FakeFileSystem::Entry& folder, const char* what) {
  EXPECT_EQ(folder.creation, kFolderCreated) << what;
  EXPECT_EQ(folder.lastAccess, kFolderAccessed) << what;
  EXPECT_EQ(folder.lastWrite, kFolderWritten) << what;
}

TEST(FixCommand, AFolderKeepsItsTimesReadOnceAndSetBackOnceHoweverManyRenames) {
  FixWorld w;
  DateFolder(w.fs.addFolder(u"C:\\Data"));
  w.good("a.");
  w.good("nul");
  w.broken("b\tc.txt");
  w.broken("fine.txt");  // its times only: no rename
  DateFolder(w.folder("sub "));
  w.good("sub \\x.");
  w.good("sub \\CON");
  DateFolder(w.folder("quiet"));
  w.broken("quiet\\old.txt");  // times only: the folder is not touched
  w.scan();
  ASSERT_EQ(w.table.size(), 8u);

  EXPECT_EQ(w.fixAll().size(), 8u);
  EXPECT_EQ(w.namesIn(""), (WideNames{u"fine.txt", u"quiet", u"a", u"nul_", u"bc.txt", u"sub"}));
  ExpectDatedAsBefore(*w.fs.find(u"C:\\Data"), "the scanned folder");
  ExpectDatedAsBefore(*w.at("sub"), "a subfolder renamed itself, with renames in it");
  ExpectDatedAsBefore(*w.at("quiet"), "a folder without renames");

  for (const WideString folder : {u"C:\\Data\\", u"C:\\Data\\sub\\"}) {
    const FolderTimeCalls calls = CallsOn(w.fs, folder);
    const std::string what(folder.begin(), folder.end());
    EXPECT_EQ(calls.reads, 1) << what;
    EXPECT_EQ(calls.writes, 1) << what;
    EXPECT_LT(calls.firstRead, calls.firstMove) << what << ": read before the first rename";
    EXPECT_GT(calls.lastWrite, calls.lastMove) << what << ": set back after the last rename";
  }
  const FolderTimeCalls quiet = CallsOn(w.fs, u"C:\\Data\\quiet\\");
  EXPECT_EQ(quiet.reads + quiet.writes, 0);
  EXPECT_EQ(w.fs.openHandles(), 0);
}

TEST(FixCommand, AFolderGetsItsTimesBackWhenARenameInItFails) {
  FixWorld w;
  DateFolder(w.fs.addFolder(u"C:\\Data"));
  w.good("abc.");
  w.good("abc");
  // The short name is taken: the entry goes to a temporary name and back, and stays listed.
  w.good("日本.txt").shortName = u"6E2C~1.TXT";
  w.good("6E2C~1.TXT");
  w.good("denied.");
  w.fs.failOn(Op::Move, u"C:\\Data\\denied.", err::kAccessDenied);
  w.scan(true);
  ASSERT_EQ(w.table.size(), 3u);

  EXPECT_EQ(w.fixAll(), Indices{});
  ExpectDatedAsBefore(*w.fs.find(u"C:\\Data"), "after three failed renames");
  const FolderTimeCalls calls = CallsOn(w.fs, u"C:\\Data\\");
  EXPECT_EQ(calls.reads, 1);
  EXPECT_EQ(calls.writes, 1);
  EXPECT_GT(calls.lastWrite, calls.lastMove);
}

TEST(FixCommand, AFolderWhoseTimesCannotBeKeptIsNoRowsFailure) {
  for (const Op op : {Op::OpenFolder, Op::GetTimes, Op::SetTimes}) {
    FixWorld w;
    DateFolder(w.fs.addFolder(u"C:\\Data"));
    w.good("abc.");
    w.good("CON");
    w.fs.failOn(op, u"C:\\Data", err::kAccessDenied);
    w.scan();
    EXPECT_EQ(w.fixAll(), (Indices{0, 1}));
    EXPECT_EQ(w.namesIn(""), (WideNames{u"abc", u"CON_"}));
    // Dated by the renames, as the system dates a folder: the clock's time.
    EXPECT_EQ(w.fs.find(u"C:\\Data")->lastWrite, MakeFileTime(2026, 12, 15, 10));
    const FolderTimeCalls calls = CallsOn(w.fs, u"C:\\Data\\");
    EXPECT_EQ(calls.reads, op == Op::OpenFolder ? 0 : 1) << "tried once, not again for the second row";
    EXPECT_EQ(w.fs.openHandles(), 0);
  }
}

// On a volume of another system's names a new name already there is neither announced nor tried
// (there a second name of the entry at its new name is taken for a move cut short, and finished):
// the row says the name is taken, and both entries stay as they are. A Windows volume tries it.
TEST(FixCommand, ANewNameAlreadyThereIsNotTriedOnAVolumeOfAnotherSystemsNames) {
  for (const bool foreign : {true, false}) {
    SCOPED_TRACE(foreign ? "another system's names" : "a Windows volume");
    FixWorld w(VolumeFacts{255, kPreserving.flags, foreign});
    w.good("a\u00A0b");
    w.good("ab");
    w.scan();
    ASSERT_EQ(w.rows(), (Rows{"a\xA0"
                              "b"}));
    const int movesBefore = CallsOf(w.fs, {Op::Move});
    EXPECT_TRUE(w.fixAll().empty());
    EXPECT_EQ(CallsOf(w.fs, {Op::Move}) - movesBefore, foreign ? 0 : 1);
    EXPECT_TRUE(w.cell(0, Column::Notes).ends_with("  " + w.takenText("ab"))) << w.cell(0, Column::Notes);
    EXPECT_TRUE(w.at("a\u00A0b") && w.at("ab"));
  }
}

}  // namespace
}  // namespace kestrin
