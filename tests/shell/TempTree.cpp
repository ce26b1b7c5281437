/*
 * Builds a uniquely named folder under Temp and deletes it recursively on destruction. Folder
 * paths end in a backslash throughout, so names are simply appended. Adding an entry throws on
 * failure, while removal ignores errors.
 */
#include "TempTree.h"

#include <windows.h>

#include <stdexcept>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::shell::test {
namespace {

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data{};
  const win32::FindHandle search(FindFirstFileW((folder + L"*").c_str(), &data));
  for (bool found = static_cast<bool>(search); found; found = FindNextFileW(search.get(), &data) != FALSE) {
    const std::wstring name = data.cFileName;
    // Recursing into these two entries would never end.
    if (name == L"." || name == L"..") continue;
    if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
      RemoveTree(folder + name + L"\\");
    } else {
      DeleteFileW((folder + name).c_str());
    }
  }
  RemoveDirectoryW(folder.c_str());
}

}  // namespace

TempTree::TempTree() {
  wchar_t temp[MAX_PATH + 1] = {};
  if (GetTempPathW(MAX_PATH + 1, temp) == 0) throw std::runtime_error("no Temp folder");
  static int made = 0;
  // In process 1234 the second tree is kestrin-shell-1234-2.
  root_ = std::wstring(temp) + L"kestrin-shell-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
          std::to_wstring(++made) + L"\\";
  // Process ids are reused, so a folder left by an earlier run could make CreateDirectoryW fail.
  RemoveTree(root_);
  if (!CreateDirectoryW(root_.c_str(), nullptr)) throw std::runtime_error("cannot make the test folder");
}

TempTree::~TempTree() { RemoveTree(root_); }

void TempTree::AddFile(std::wstring_view relative) const {
  // CREATE_NEW refuses an existing name, and the parent folder must already exist. The file stays
  // empty.
  const win32::FileHandle file(
      CreateFileW(Path(relative).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot make a test file");
}

void TempTree::AddFolder(std::wstring_view relative) const {
  if (!CreateDirectoryW(Path(relative).c_str(), nullptr)) throw std::runtime_error("cannot make a test folder");
}

}  // namespace kestrin::shell::test
