#include "shell/ExplorerLaunch.h"

#include <shellapi.h>

#include "bindings/win32/Win32Handle.h"
#include "shell/WindowsFolder.h"

namespace kestrin {

void RevealInExplorer(HWND owner, WideView fullPath) {
  // Nothing in the path is escaped: blanks and commas are safe inside the quotes, and a file name
  // cannot hold a double quote.
  WideString parameters = u"/select,\"";
  parameters += fullPath;
  parameters += u'"';
  const WideString workingFolder = WindowsFolder();
  ShellExecuteW(owner, L"open", L"explorer.exe", win32::WideArg(parameters), win32::WideArg(workingFolder), SW_SHOW);
}

}  // namespace kestrin
