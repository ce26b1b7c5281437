#include "BenchTree.h"

#include <windows.h>

#include <cstdio>
#include <stdexcept>

#include "bench/BenchFiles.h"

namespace kestrin::bench {

namespace {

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
  const FILETIME future = MidYear(2099);
  for (int f = 0; f < shape.folders; ++f) {
    const std::wstring folder = root + Numbered(L"folder", f) + L"\\";
    CreateDirectoryW(folder.c_str(), nullptr);
    for (int i = 0; i < shape.filesPerFolder; ++i) MakeDatedFile(folder + Numbered(L"photo", i) + L".jpg", future);
  }
  // The marker itself carries a valid date, so the tree lists exactly folders x files rows.
  MakeDatedFile(marker, MidYear(2010));
  return root;
}

}  // namespace kestrin::bench
