#include "shell/BrowseForFolder.h"

// After windows.h, which it needs.
#include <shlobj.h>

#include <memory>

namespace kestrin {

namespace {
struct ItemListDeleter {
  void operator()(ITEMIDLIST* list) const { CoTaskMemFree(list); }
};

// Once the dialog is up: the folder given (the one typed) selected, its tree opened down to it.
// A folder that does not exist leaves the dialog at its own start.
int CALLBACK StartAtFolder(HWND dialog, UINT message, LPARAM, LPARAM folder) {
  if (message == BFFM_INITIALIZED && folder) SendMessageW(dialog, BFFM_SETSELECTIONW, TRUE, folder);
  return 0;
}
}  // namespace

bool BrowseForFolder(HWND owner, std::wstring& folder, const std::wstring& title) {
  wchar_t displayName[MAX_PATH + 1] = {};
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.pszDisplayName = displayName;
  info.lpszTitle = title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS;
  const std::wstring start = folder;
  if (!start.empty()) {
    info.lpfn = StartAtFolder;
    info.lParam = reinterpret_cast<LPARAM>(start.c_str());
  }
  const std::unique_ptr<ITEMIDLIST, ItemListDeleter> chosen(SHBrowseForFolderW(&info));
  if (!chosen) return false;
  if (!SHGetPathFromIDListW(chosen.get(), displayName)) return false;
  folder = displayName;
  return true;
}

}  // namespace kestrin
