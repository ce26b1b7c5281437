#include "shell/BrowseForFolder.h"

// After windows.h, which it needs.
#include <shlobj.h>

#include <memory>

namespace kestrin {

namespace {
struct ItemListDeleter {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};
}  // namespace

bool BrowseForFolder(HWND owner, std::wstring& folder, const std::wstring& title) {
  wchar_t displayName[MAX_PATH + 1] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const std::unique_ptr<ITEMIDLIST, ItemListDeleter> chosen(SHBrowseForFolderW(&info));
  if (!chosen) return false;
  if (!SHGetPathFromIDListW(chosen.get(), displayName)) return false;
  folder = displayName;
  return true;
}

}  // namespace kestrin
