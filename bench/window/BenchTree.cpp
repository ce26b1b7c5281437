#include "BenchTree.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

namespace kestrin::bench {

namespace {

FILETIME Year2099() {
  SYSTEMTIME stamp{};
  stamp.wYear = 2099;
  stamp.wMonth = 6;
  stamp.wDay = 1;
  stamp.wHour = 12;
  FILETIME time{};
  SystemTimeToFileTime(&stamp, &time);
  return time;
}

void MakeFile(const std::wstring& path, const FILETIME& lastWrite) {
  const HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot create a file of the tree");
  const BOOL dated = SetFileTime(file, nullptr, nullptr, &lastWrite);
  CloseHandle(file);
  if (!dated) throw std::runtime_error("cannot date a file of the tree");
}

std::wstring Numbered(const wchar_t* prefix, int number) {
  wchar_t text[32];
  std::swprintf(text, 32, L"%ls%05d", prefix, number);
  return text;
}

}  // namespace

std::wstring PrepareTree(const TreeShape& shape) {
  wchar_t temp[MAX_PATH + 1];
  if (!GetTempPathW(MAX_PATH + 1, temp)) throw std::runtime_error("no temp folder");
  const std::wstring root = std::wstring(temp) + L"kestrin-window-bench-" + std::to_wstring(shape.folders) + L"x" +
                            std::to_wstring(shape.filesPerFolder) + L"\\";
  // Written last: its presence says the tree is complete.
  const std::wstring marker = root + L"complete.mark";
  if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return root;

  std::fwprintf(stderr, L"Making %d files in %ls (once)...\n", shape.folders * shape.filesPerFolder, root.c_str());
  CreateDirectoryW(root.c_str(), nullptr);
  const FILETIME future = Year2099();
  for (int f = 0; f < shape.folders; ++f) {
    const std::wstring folder = root + Numbered(L"folder", f) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < shape.filesPerFolder; ++i) MakeFile(folder + Numbered(L"photo", i) + L".jpg", future);
  }
  // The marker itself carries a valid date, so the tree lists exactly folders x files rows.
  const HANDLE file = CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                                  nullptr);
  if (file != INVALID_HANDLE_VALUE) CloseHandle(file);
  return root;
}

}  // namespace kestrin::bench
