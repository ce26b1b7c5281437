// The shell's folder picker, for the form's "..." button.
#pragma once

#include <windows.h>

#include <string>

namespace kestrin {

// The shell's folder picker, starting at `folder` when it names one: true and the chosen folder in
// `folder`, or false with `folder` as it was (cancelled, or an item that is no file-system folder).
bool BrowseForFolder(HWND owner, std::wstring& folder, const std::wstring& title);

}  // namespace kestrin
