#include "shell/WindowsFolder.h"

#include <windows.h>

#include "lib/FolderText.h"

namespace kestrin {

WideString WindowsFolder() {
  WideString folder(MAX_PATH, u'\0');
  UINT length = GetWindowsDirectoryW(reinterpret_cast<wchar_t*>(folder.data()), MAX_PATH);
  // A longer folder: the call gives the size it needs, terminating NUL included.
  if (length > MAX_PATH) {
    folder.assign(length, u'\0');
    length = GetWindowsDirectoryW(reinterpret_cast<wchar_t*>(folder.data()), length);
  }
  folder.resize(length < folder.size() ? length : 0);
  return WithTrailingBackslash(folder);
}

}  // namespace kestrin
