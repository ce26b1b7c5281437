// Text put on the system clipboard.
#pragma once

#include <windows.h>

#include <string_view>

namespace kestrin::ui {

// Replaces what the clipboard holds with `text` as Unicode text; 0, or the error code of the call
// that failed.
DWORD PutTextOnClipboard(HWND owner, std::wstring_view text);

}  // namespace kestrin::ui
