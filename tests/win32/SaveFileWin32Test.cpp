// The report written whole or not at all, on real folders: a write or a move that fails gives the
// system's error code and leaves the chosen name as it was, with no temporary file beside it.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <cstring>
#include <set>
#include <string>

#include "bindings/win32/Win32Handle.h"
#include "tests/shared/FreshFolder.h"
#include "ui/SaveDialog.h"

namespace kestrin {
namespace {

using testing::FreshFolder;

std::set<std::wstring> NamesIn(const std::wstring& folder) {
  std::set<std::wstring> names;
  WIN32_FIND_DATAW found{};
  win32::FindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
  if (!search) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.insert(name);
  } while (FindNextFileW(search.get(), &found));
  return names;
}

std::string ReadAll(const std::wstring& path) {
  win32::FileHandle file(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr));
  if (!file) return "<cannot be read>";
  std::string bytes(1 << 16, '\0');
  DWORD read = 0;
  ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr);
  bytes.resize(read);
  return bytes;
}

void WriteText(const std::wstring& path, const std::string& text) {
  win32::FileHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  ASSERT_TRUE(file) << GetLastError();
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(file.get(), text.data(), static_cast<DWORD>(text.size()), &written, nullptr));
}

// The save of `bytes` as `path` in `folder` fails with an error code (`expected`, where not 0), and
// afterwards the folder holds the names it held and the old report, if any, is unchanged.
void ExpectFailedSave(const std::wstring& folder, const std::wstring& path, const std::string& bytes, bool replace,
                      DWORD expected, const char* what) {
  const std::set<std::wstring> before = NamesIn(folder);
  const bool hadFile = (GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_DIRECTORY) == 0;
  const std::string old = hadFile ? ReadAll(path) : std::string();
  const DWORD error = ui::WriteFileWhole(path, bytes, replace);
  EXPECT_NE(error, 0u) << what;
  if (expected) {
    EXPECT_EQ(error, expected) << what;
  }
  EXPECT_EQ(NamesIn(folder), before) << what << ": a temporary file is left, or the name changed";
  if (hadFile) {
    EXPECT_EQ(ReadAll(path), old) << what << ": the old report changed";
  }
}

TEST(SaveFileWin32, AFailedSaveLeavesTheNameAsItWasAndNoTemporaryFile) {
  FreshFolder folder{L"kestrin-save"};
  const std::wstring report = folder.path() + L"report.csv";
  const std::string bytes = "\xEF\xBB\xBFName,Path\r\nnew,row\r\n";

  ExpectFailedSave(folder.path(), folder.path() + L"missing\\report.csv", bytes, false, 0,
                   "a folder that is not there");
  EXPECT_FALSE(testing::Exists(folder.path() + L"missing"));

  ASSERT_TRUE(CreateDirectoryW(report.c_str(), nullptr));
  ExpectFailedSave(folder.path(), report, bytes, false, 0, "a folder by the name");
  ExpectFailedSave(folder.path(), report, bytes, true, 0, "a folder by the name, replacing");
  EXPECT_TRUE(NamesIn(report + L"\\").empty());
  ASSERT_TRUE(RemoveDirectoryW(report.c_str()));

  ASSERT_NO_FATAL_FAILURE(WriteText(report, "old report"));
  ExpectFailedSave(folder.path(), report, bytes, false, ERROR_ALREADY_EXISTS, "a report there, not to be replaced");
  {
    // A spreadsheet program has the old report open, letting others read it only.
    win32::FileHandle held(
        CreateFileW(report.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    ASSERT_TRUE(held);
    ExpectFailedSave(folder.path(), report, bytes, true, 0, "the old report held open");
  }

  // Nothing in the way: the report replaced whole, and again nothing else left.
  EXPECT_EQ(ui::WriteFileWhole(report, bytes, true), 0u);
  EXPECT_EQ(ReadAll(report), bytes);
  EXPECT_EQ(NamesIn(folder.path()), std::set<std::wstring>{L"report.csv"});
}

// A write that runs out of room part way, on a file system of 64 KiB (make-mounts.sh): the half
// written temporary file goes, the old report stays.
TEST(SaveFileWin32, AWriteThatRunsOutOfRoomLeavesTheOldReport) {
  const char* mounts = std::getenv("KESTRIN_MOUNTS");
  if (!mounts) GTEST_SKIP() << "KESTRIN_MOUNTS is not set (ctest sets it)";
  const std::wstring base(mounts, mounts + std::strlen(mounts));
  if (testing::Exists(base + L"\\NOT-MOUNTED")) GTEST_SKIP() << "no file systems could be mounted here";
  const std::wstring full = base + L"\\full\\";
  const std::wstring report = full + L"report.csv";
  ASSERT_NO_FATAL_FAILURE(WriteText(report, "old report"));
  const std::string large(1 << 20, 'x');
  ExpectFailedSave(full, report, large, true, ERROR_DISK_FULL, "a megabyte on 64 KiB");
  DeleteFileW(report.c_str());
}

}  // namespace
}  // namespace kestrin
