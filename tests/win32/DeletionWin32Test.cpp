// The delete command's walk on real files: what the system deletes, what it refuses, and the
// Notes of the refusals. Each test makes a fresh folder of its own, since deleting changes it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <string>
#include <vector>

#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/ErrorText.h"
#include "repair/Deletion.h"
#include "scan/FolderScan.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin {
namespace {

using testing::Exists;
using testing::Extended;
using testing::FreshFolder;

// A test first makes its entries in `folder`, then calls scan() to fill `table`, and only then
// deletes. Row numbers hold until a deletion takes rows out, so rowOf has to be asked again
// afterwards.
class Win32Deletion : public ::testing::Test {
 protected:
  // The scan must end with ProblemsListed, so a test needs at least one entry that the rules list
  // before it calls this. A failed ASSERT returns from this helper only, not from the test, which
  // is why the tests check the table's size next.
  void scan() {
    ScanObserver quiet;
    const WideString root(folder.path().begin(), folder.path().end());
    ASSERT_EQ(ScanFolder(fs, root, ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  }
  // The row of the entry at `fullPath`.
  std::size_t rowOf(const std::wstring& fullPath) const {
    const WideString wanted(fullPath.begin(), fullPath.end());
    for (std::size_t i = 0; i < table.size(); ++i) {
      if (table.exactPath(i) == wanted) return i;
    }
    // The failure is recorded but the test runs on, and the size returned is one past the last
    // row, not a usable index.
    ADD_FAILURE() << "no row for an entry of the fixture";
    return table.size();
  }
  std::string notesOf(const std::wstring& fullPath) { return table.text(rowOf(fullPath), Column::Notes, fs); }
  std::string errorText(std::uint32_t code) { return ErrorText(static_cast<std::int32_t>(code), messages); }

  FreshFolder folder{L"kestrin-delete"};
  Win32FileSystem fs;
  Win32SystemMessages messages;
  ResultTable table;
};

TEST_F(Win32Deletion, FilesAreDeletedByTheirExactPathsWhateverTheNameAndLength) {
  const std::wstring plain = folder.oldFile(L"plain1975.txt");
  const std::wstring cjk = folder.oldFile(L"\u6f22\u5b57 1975.txt");
  const std::wstring hundred(100, L'd');
  const std::wstring deep = folder.oldFile(hundred + L"\\" + hundred + L"\\" + hundred + L"\\deep1975.txt");
  const std::wstring kept = folder.oldFile(L"kept1975.txt");
  ASSERT_GT(deep.size(), 300u);
  scan();
  // Four files, four rows: the folders on the way to the deep file are not listed.
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(table.text(rowOf(cjk), Column::Filename, fs), "?? 1975.txt") << "the row shows no exact name";

  std::vector<std::size_t> selected{rowOf(plain), rowOf(cjk), rowOf(deep)};
  // The scan decides the order of the rows, so the selection is sorted before it is passed on and
  // compared with the result.
  std::sort(selected.begin(), selected.end());
  // The result names the deleted rows by their numbers from before the deletion.
  EXPECT_EQ(DeleteSelectedEntries(table, selected, fs, messages), selected);

  EXPECT_FALSE(Exists(plain));
  EXPECT_FALSE(Exists(cjk));
  EXPECT_FALSE(Exists(deep));
  EXPECT_TRUE(Exists(kept));
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(table.exactPath(0), WideString(kept.begin(), kept.end()));
  EXPECT_EQ(table.text(0, Column::Notes, fs), "");
}

// A refusal must leave three things as they were: the entry on the disk, its row, and the
// read-only attribute, which the delete may not clear to get its way.
TEST_F(Win32Deletion, FoldersAndReadOnlyFilesStayWithAccessDenied) {
  const std::wstring box = folder.oldFolder(L"box1975");
  const std::wstring locked = folder.oldFile(L"locked1975.txt", FILE_ATTRIBUTE_READONLY);
  scan();
  ASSERT_EQ(table.size(), 2u);

  // An empty result means that no row was deleted, although both were selected.
  EXPECT_TRUE(DeleteSelectedEntries(table, {0, 1}, fs, messages).empty());

  ASSERT_EQ(table.size(), 2u);
  const std::string denied = errorText(err::kAccessDenied);
  EXPECT_TRUE(denied.ends_with(" (0x00000005)")) << denied;
  EXPECT_EQ(notesOf(box), denied);
  EXPECT_EQ(notesOf(locked), denied);
  EXPECT_TRUE(Exists(box));
  EXPECT_TRUE(Exists(locked));
  EXPECT_TRUE(GetFileAttributesW(Extended(locked).c_str()) & FILE_ATTRIBUTE_READONLY) << "the file is still read-only";
}

TEST_F(Win32Deletion, AFileRemovedAfterTheScanIsNotedAsMissing) {
  const std::wstring gone = folder.oldFile(L"gone1975.txt");
  const std::wstring there = folder.oldFile(L"there1975.txt");
  scan();
  // The file goes after its row was made, so the table still lists a path that no longer exists.
  ASSERT_TRUE(DeleteFileW(gone.c_str()));

  const std::size_t goneRow = rowOf(gone);
  const std::size_t thereRow = rowOf(there);
  std::vector<std::size_t> selected{goneRow, thereRow};
  std::sort(selected.begin(), selected.end());
  // Only the row really deleted is returned; the missing file does not stop the other deletion,
  // whichever of the two comes first.
  EXPECT_EQ(DeleteSelectedEntries(table, selected, fs, messages), std::vector<std::size_t>{thereRow});

  ASSERT_EQ(table.size(), 1u);
  const std::string missing = errorText(err::kFileNotFound);
  EXPECT_TRUE(missing.ends_with(" (0x00000002)")) << missing;
  // The row is looked up again because it may have moved: if the deleted row was 0, this one went
  // from 1 to 0.
  EXPECT_EQ(notesOf(gone), missing);
  EXPECT_FALSE(Exists(there));
}

}  // namespace
}  // namespace kestrin
