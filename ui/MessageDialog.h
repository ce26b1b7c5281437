// The program's message boxes, each with one icon and a fixed set of buttons.
#pragma once

#include <windows.h>

#include <string_view>

namespace kestrin::ui {

// An error: caption "Error", the error icon and the single button "Cancel".
void ShowErrorMessage(HWND owner, std::wstring_view text);
// A notice: caption "Information", the information icon and the button "OK".
void ShowInformationMessage(HWND owner, std::wstring_view text);
// A question: caption "Confirm", the question icon and the buttons "Yes" and "No"; true for Yes.
bool ConfirmMessage(HWND owner, std::wstring_view text);

}  // namespace kestrin::ui
