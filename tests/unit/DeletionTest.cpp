// The delete command's walk against the in-memory file system: which rows leave, which stay with
// what Notes, and which entries are asked to be deleted.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair/Deletion.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;

// Checks DeleteSelectedEntries on a table filled by a scan of an in-memory folder. A test makes
// its entries, scans them and then passes row numbers, so the entries must exist before the scan
// that gives them their rows. A deleted entry's row leaves and the rows after it move up, while a
// failed one stays with the error in its Notes. The returned numbers are those from before the
// call. The fake's list of delete calls shows which paths were asked for, including that none was.
constexpr char kDenied[] = "Access is denied (0x00000005)";
constexpr char kMissing[] = "The system cannot find the file specified (0x00000002)";
constexpr char kInUse[] = "The process cannot access the file because it is being used by another process (0x00000020)";

// gtest builds a new fixture for each test, so files, planned failures and table rows do not carry
// over from one to the next.
class DeletionTest : public ::testing::Test {
 protected:
  DeletionTest() {
    fs.addVolume(u"C:\\");
    // The expected Notes lose the closing full stop and line break and gain the code in hex: 2
    // becomes (0x00000002), 32 becomes (0x00000020).
    messages.setMessage(2, "The system cannot find the file specified.\r\n");
    messages.setMessage(5, "Access is denied.\r\n");
    messages.setMessage(32, "The process cannot access the file because it is being used by another process.\r\n");
  }

  // A file or folder that the scan lists: its last write lies in 2099.
  FakeFileSystem::Entry& listedFile(const char* path) {
    auto& file = fs.addFile(W(path));
    file.lastWrite = MakeFileTime(2099, 1, 1);
    return file;
  }
  FakeFileSystem::Entry& listedFolder(const char* path) {
    auto& folder = fs.addFolder(W(path));
    folder.lastWrite = MakeFileTime(2099, 1, 1);
    return folder;
  }

  // Returns void because ASSERT_EQ needs it. A failure here leaves only this helper; the calling
  // test goes on with whatever the table holds.
  void scan(const char* folder) {
    ScanObserver quiet;
    ASSERT_EQ(ScanFolder(fs, W(folder), ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  }

  std::vector<std::size_t> deleteRows(const std::vector<std::size_t>& rows) {
    return DeleteSelectedEntries(table, rows, fs, messages);
  }

  // Subfolder and Filename of every row, as the list shows them.
  std::vector<std::string> listed() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i) {
      names.push_back(table.text(i, Column::Subfolder, fs) + table.text(i, Column::Filename, fs));
    }
    return names;
  }
  std::vector<std::string> rowTexts(std::size_t row) {
    std::vector<std::string> texts;
    // The cast relies on the Column values running from 0 to kColumnCount - 1 without gaps.
    for (int c = 0; c < kColumnCount; ++c) texts.push_back(table.text(row, static_cast<Column>(c), fs));
    return texts;
  }
  std::string notes(std::size_t row) { return table.text(row, Column::Notes, fs); }
  bool exists(const char* path) { return fs.find(W(path)) != nullptr; }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
};

TEST_F(DeletionTest, AdjacentSelectedRowsAllLeaveAndTheRowAfterThemMovesUp) {
  for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}) {
    listedFile((std::string("C:\\Data\\") + name).c_str());
  }
  scan("C:\\Data");
  ASSERT_EQ(listed(), (std::vector<std::string>{"a.txt", "b.txt", "c.txt", "d.txt", "e.txt"}));
  const auto first = rowTexts(0);
  const auto last = rowTexts(4);

  // Neighbouring rows catch a walk that loses its place: once row 1 is gone, c.txt stands at 1,
  // and a walk that simply went on to 2 would take d.txt instead. The old row 4 must end at 4 - 3
  // = 1.
  EXPECT_EQ(deleteRows({1, 2, 3}), (std::vector<std::size_t>{1, 2, 3}));

  EXPECT_EQ(listed(), (std::vector<std::string>{"a.txt", "e.txt"}));
  EXPECT_EQ(rowTexts(0), first);
  EXPECT_EQ(rowTexts(1), last) << "the unselected row after them took the place of the first";
  EXPECT_FALSE(exists("C:\\Data\\b.txt") || exists("C:\\Data\\c.txt") || exists("C:\\Data\\d.txt"));
  EXPECT_TRUE(exists("C:\\Data\\a.txt") && exists("C:\\Data\\e.txt"));
}

TEST_F(DeletionTest, AMixRemovesExactlyTheDeletableRowsAndNotesEachFailure) {
  // Each row: how its entry is made, whether it is selected, and what the walk must leave.
  enum class Kind { File, Folder, ReadOnly, GoneAfterScan, InUse };
  struct Case {
    const char* name;
    Kind kind;
    bool selected;
    const char* notesAfter;  // null: the row leaves the list
  };
  const Case cases[] = {
      {"first.txt", Kind::File, true, nullptr},
      {"box", Kind::Folder, true, kDenied},  // the file deletion call refuses folders
      {"kept.txt", Kind::File, false, ""},   // not selected: never touched
      {"readonly.txt", Kind::ReadOnly, true, kDenied},
      {"second.txt", Kind::File, true, nullptr},
      {"gone.txt", Kind::GoneAfterScan, true, kMissing},
      {"busy.txt", Kind::InUse, true, kInUse},  // any other failure: its own code
      {"third.txt", Kind::File, true, nullptr},
      {"last.txt", Kind::File, false, ""},
  };
  for (const Case& c : cases) {
    const std::string path = std::string("C:\\Data\\") + c.name;
    if (c.kind == Kind::Folder) {
      listedFolder(path.c_str());
    } else {
      // A read-only file is refused because of its attribute, a busy one through a failure planned
      // for its path. A GoneAfterScan file starts as an ordinary one, since the scan has to list
      // it first.
      auto& file = listedFile(path.c_str());
      if (c.kind == Kind::ReadOnly) file.attributes |= attr::kReadOnly;
      if (c.kind == Kind::InUse) fs.failOn(FakeFileSystem::Op::Delete, W(path), err::kSharingViolation);
    }
  }
  scan("C:\\Data");
  ASSERT_EQ(table.size(), std::size(cases));
  std::vector<std::size_t> selected, expectedRemoved;
  std::vector<std::string> expectedRows, expectedNotes;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    ASSERT_EQ(table.text(i, Column::Filename, fs), cases[i].name);
    if (cases[i].selected) selected.push_back(i);
    // An empty string is not null: an unselected row is expected to stay, with empty Notes.
    if (cases[i].notesAfter) {
      expectedRows.push_back(cases[i].name);
      expectedNotes.push_back(cases[i].notesAfter);
    } else {
      expectedRemoved.push_back(i);
    }
  }
  ASSERT_TRUE(fs.find(u"C:\\Data\\gone.txt"));
  // Taken straight out of the parent's children, behind the table's back, so its row remains and
  // the delete call meets a missing file.
  std::erase_if(fs.find(u"C:\\Data")->children, [](const auto& entry) { return entry->name == u"gone.txt"; });

  // Rows 0, 1 and 3 to 7 are selected; of these 0, 4 and 7 can be deleted and are returned. A
  // failure in between, such as row 1, must not end the walk.
  EXPECT_EQ(deleteRows(selected), expectedRemoved);

  EXPECT_EQ(listed(), expectedRows);
  for (std::size_t i = 0; i < table.size(); ++i) EXPECT_EQ(notes(i), expectedNotes[i]) << expectedRows[i];
  for (const Case& c : cases) {
    const std::string path = std::string("C:\\Data\\") + c.name;
    // gone.txt is the exception: its row stays to carry the error, but there is no entry behind
    // it.
    EXPECT_EQ(exists(path.c_str()), c.notesAfter != nullptr && c.kind != Kind::GoneAfterScan) << c.name;
  }
  ASSERT_TRUE(fs.find(u"C:\\Data\\readonly.txt"));
  EXPECT_TRUE(fs.find(u"C:\\Data\\readonly.txt")->attributes & attr::kReadOnly) << "no attribute is changed";
}

TEST_F(DeletionTest, FailuresExtendTheNotesAndTheSameFailureAgainIsNotedOnce) {
  listedFolder("C:\\Data\\box");
  // A no-break space in the name: the scan's own Notes stand before the error text.
  listedFile("C:\\Data\\nb\xC2\xA0space.txt").attributes |= attr::kReadOnly;
  scan("C:\\Data");
  // The name is given in UTF-8, where the no-break space is C2 A0; the list shows its ANSI form,
  // the single byte A0.
  ASSERT_EQ(listed(), (std::vector<std::string>{"box", "nb\xA0space.txt"}));
  ASSERT_EQ(notes(1), kBadCharsNote);

  EXPECT_TRUE(deleteRows({0, 1}).empty());
  EXPECT_EQ(notes(0), kDenied);
  EXPECT_EQ(notes(1), std::string(kBadCharsNote) + "  " + kDenied);

  // Both rows kept their numbers, so the same selection fails again. The error is already in the
  // Notes and must not be appended a second time.
  EXPECT_TRUE(deleteRows({0, 1}).empty());
  EXPECT_EQ(notes(0), kDenied);
  EXPECT_EQ(notes(1), std::string(kBadCharsNote) + "  " + kDenied);
}

TEST_F(DeletionTest, NoSelectionChangesNothing) {
  listedFile("C:\\Data\\a.txt");
  listedFolder("C:\\Data\\box");
  scan("C:\\Data");
  const auto before = std::vector{rowTexts(0), rowTexts(1)};

  EXPECT_TRUE(deleteRows({}).empty());

  // The extra parentheses keep the macro from splitting its arguments at the comma inside the
  // braces.
  EXPECT_EQ((std::vector{rowTexts(0), rowTexts(1)}), before);
  EXPECT_TRUE(fs.deleteCalls().empty());
}

TEST_F(DeletionTest, OnlyTheSelectedEntriesAreAskedForByTheirExactExtendedPaths) {
  fs.addVolume(u"\\\\nas\\share\\");
  listedFile("\\\\nas\\share\\Data\\keep.txt");
  listedFile("\\\\nas\\share\\Data\\\xE6\xBC\xA2\xE5\xAD\x97.txt");  // no ANSI form: listed as "??.txt"
  // \t is a tab, so the name holds a control character, which must reach the delete call
  // unchanged.
  listedFile("\\\\nas\\share\\Data\\tab\there.txt");
  listedFile("\\\\nas\\share\\Data\\Sub\\keep too.txt");
  listedFile("\\\\nas\\share\\Data\\Sub\\\xE6\x97\xA5\\deep.txt");
  scan("\\\\nas\\share\\Data");
  ASSERT_EQ(listed(),
            (std::vector<std::string>{"keep.txt", "??.txt", "tab\there.txt", "Sub\\keep too.txt", "Sub\\?\\deep.txt"}));

  EXPECT_EQ(deleteRows({1, 2, 4}), (std::vector<std::size_t>{1, 2, 4}));

  EXPECT_EQ(fs.deleteCalls(),
            (std::vector<WideString>{W("\\\\?\\UNC\\nas\\share\\Data\\\xE6\xBC\xA2\xE5\xAD\x97.txt"),
                                     W("\\\\?\\UNC\\nas\\share\\Data\\tab\there.txt"),
                                     W("\\\\?\\UNC\\nas\\share\\Data\\Sub\\\xE6\x97\xA5\\deep.txt")}));
  EXPECT_EQ(listed(), (std::vector<std::string>{"keep.txt", "Sub\\keep too.txt"}));
  EXPECT_TRUE(exists("\\\\nas\\share\\Data\\keep.txt"));
  EXPECT_TRUE(exists("\\\\nas\\share\\Data\\Sub\\keep too.txt"));
}

TEST_F(DeletionTest, EveryRowSelectedAndDeletedEmptiesTheTable) {
  listedFile("C:\\Data\\a.txt");
  listedFile("C:\\Data\\Sub\\b.txt");
  scan("C:\\Data");
  EXPECT_EQ(deleteRows({0, 1}), (std::vector<std::size_t>{0, 1}));
  EXPECT_TRUE(table.empty());
  // Only the listed files are asked for; the folder Sub, emptied by this, is not.
  EXPECT_EQ(fs.deleteCalls(), (std::vector<WideString>{u"\\\\?\\C:\\Data\\a.txt", u"\\\\?\\C:\\Data\\Sub\\b.txt"}));
}

}  // namespace
}  // namespace kestrin
