#include "ui/MessageDialog.h"

#include <commctrl.h>

#include <string>

namespace kestrin::ui {

namespace {

// A task dialog, because a plain message box has no style with a Cancel button alone. Falls back
// to a message box with `fallbackStyle` where the task dialog cannot be shown. `flags` are added to
// the dialog's own; `callback` hears the dialog's notifications.
int ShowDialog(HWND owner, std::wstring_view text, const wchar_t* caption, LPCWSTR icon,
               TASKDIALOG_COMMON_BUTTON_FLAGS buttons, UINT fallbackStyle, TASKDIALOG_FLAGS flags = 0,
               PFTASKDIALOGCALLBACK callback = nullptr) {
  const std::wstring content(text);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_USE_HICON_MAIN | TDF_POSITION_RELATIVE_TO_WINDOW | flags;
  config.dwCommonButtons = buttons;
  config.pszWindowTitle = caption;
  config.hMainIcon = LoadIconW(nullptr, icon);
  config.pszContent = content.c_str();
  config.pfCallback = callback;
  int pressed = 0;
  if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return pressed;
  return MessageBoxW(owner, content.c_str(), caption, fallbackStyle);
}

// Escape and the close button (or Alt+F4) press No. Windows lets a Yes/No task dialog be
// cancelled when it allows cancelling, and then gives IDCANCEL; Wine 8 ignores both as long as the
// dialog has no Cancel button (measured). Turning them into a click on No answers the same
// everywhere, as a form library's Yes/No box does.
LRESULT CALLBACK CancelPressesNo(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id, DWORD_PTR) {
  if ((message == WM_COMMAND && LOWORD(wParam) == IDCANCEL) || message == WM_CLOSE) {
    SendMessageW(dialog, TDM_CLICK_BUTTON, IDNO, 0);
    return 0;
  }
  if (message == WM_NCDESTROY) RemoveWindowSubclass(dialog, CancelPressesNo, id);
  return DefSubclassProc(dialog, message, wParam, lParam);
}

HRESULT CALLBACK ConfirmCreated(HWND dialog, UINT notification, WPARAM, LPARAM, LONG_PTR) {
  if (notification == TDN_CREATED) SetWindowSubclass(dialog, CancelPressesNo, 1, 0);
  return S_OK;
}

}  // namespace

void ShowErrorMessage(HWND owner, std::wstring_view text) {
  ShowDialog(owner, text, L"Error", IDI_ERROR, TDCBF_CANCEL_BUTTON, MB_OK | MB_ICONERROR);
}

void ShowInformationMessage(HWND owner, std::wstring_view text) {
  ShowDialog(owner, text, L"Information", IDI_INFORMATION, TDCBF_OK_BUTTON, MB_OK | MB_ICONINFORMATION);
}

bool ConfirmMessage(HWND owner, std::wstring_view text) {
  // Cancelling is allowed so that the caption has its close button; cancelling answers No.
  return ShowDialog(owner, text, L"Confirm", IDI_QUESTION, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                    MB_YESNO | MB_ICONQUESTION, TDF_ALLOW_DIALOG_CANCELLATION, ConfirmCreated) == IDYES;
}

}  // namespace kestrin::ui
