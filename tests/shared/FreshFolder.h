// A folder of broken entries made anew for one test, for tests that change what they scanned (a
// deletion, a repair). Made from the Windows side, so the tests run on any folder Wine or Windows
// gives them; removed with everything in it at the end.
#pragma once

#include <windows.h>

#include <string>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::testing {

// The extended-length form of a drive path: every call below reaches paths past 260 characters.
inline std::wstring Extended(const std::wstring& path) { return L"\\\\?\\" + path; }

inline bool Exists(const std::wstring& path) {
  return GetFileAttributesW(Extended(path).c_str()) != INVALID_FILE_ATTRIBUTES;
}

class FreshFolder {
 public:
  // A new folder "`name`-<process>-<count>" in the temp folder.
  explicit FreshFolder(const std::wstring& name) {
    static int made = 0;
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    path_ = std::wstring(temp) + name + L"-" + std::to_wstring(GetCurrentProcessId()) + L"-" + std::to_wstring(++made) +
            L"\\";
    CreateDirectoryW(Extended(path_).c_str(), nullptr);
  }
  FreshFolder(const FreshFolder&) = delete;
  FreshFolder& operator=(const FreshFolder&) = delete;
  ~FreshFolder() { RemoveTree(path_); }

  // The folder's full path, ending in a backslash.
  const std::wstring& path() const { return path_; }

  // A file last written in 1975, which the timestamp rule lists. `relative` may lead through
  // folders that do not exist yet; they are made with today's stamps. Gives the full path.
  std::wstring oldFile(const std::wstring& relative, DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    makeFolders(relative);
    const std::wstring full = path_ + relative;
    win32::FileHandle file(
        CreateFileW(Extended(full).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file) return full;
    DWORD written = 0;
    WriteFile(file.get(), "x", 1, &written, nullptr);
    const FILETIME old = OldStamp();
    SetFileTime(file.get(), &old, &old, &old);
    file.reset();
    if (attributes != FILE_ATTRIBUTE_NORMAL) SetFileAttributesW(Extended(full).c_str(), attributes);
    return full;
  }

  // A folder last written in 1975, listed like a broken file. Gives its full path.
  std::wstring oldFolder(const std::wstring& relative) const {
    makeFolders(relative + L"\\");
    const std::wstring full = path_ + relative;
    win32::FileHandle folder(CreateFileW(Extended(full).c_str(), FILE_WRITE_ATTRIBUTES,
                                         FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                                         FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const FILETIME old = OldStamp();
    if (folder) SetFileTime(folder.get(), &old, &old, &old);
    return full;
  }

 private:
  static FILETIME OldStamp() {
    const SYSTEMTIME old{1975, 6, 0, 15, 10, 20, 30, 0};
    FILETIME time{};
    SystemTimeToFileTime(&old, &time);
    return time;
  }

  void makeFolders(const std::wstring& relative) const {
    for (auto slash = relative.find(L'\\'); slash != std::wstring::npos; slash = relative.find(L'\\', slash + 1)) {
      CreateDirectoryW(Extended(path_ + relative.substr(0, slash)).c_str(), nullptr);
    }
  }

  static void RemoveTree(const std::wstring& folder) {
    WIN32_FIND_DATAW data;
    win32::FindHandle find(FindFirstFileW(Extended(folder + L"*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveTree(folder + name + L"\\");
        } else {
          SetFileAttributesW(Extended(folder + name).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW(Extended(folder + name).c_str());
        }
      } while (FindNextFileW(find.get(), &data));
    }
    find.reset();
    RemoveDirectoryW(Extended(folder).c_str());
  }

  std::wstring path_;
};

}  // namespace kestrin::testing
