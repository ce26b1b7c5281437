#include "ui/MessageDialog.h"

#include <commctrl.h>

#include <string>

namespace kestrin::ui {

namespace {

// A task dialog, because a plain message box has no style with a Cancel button alone. Falls back
// to a message box with `fallbackStyle` where the task dialog cannot be shown.
int ShowDialog(HWND owner, std::wstring_view text, const wchar_t* caption, LPCWSTR icon,
               TASKDIALOG_COMMON_BUTTON_FLAGS buttons, UINT fallbackStyle) {
  const std::wstring content(text);
  TASKDIALOGCONFIG config{};
  config.cbSize = sizeof config;
  config.hwndParent = owner;
  config.hInstance = GetModuleHandleW(nullptr);
  config.dwFlags = TDF_USE_HICON_MAIN | TDF_POSITION_RELATIVE_TO_WINDOW;
  config.dwCommonButtons = buttons;
  config.pszWindowTitle = caption;
  config.hMainIcon = LoadIconW(nullptr, icon);
  config.pszContent = content.c_str();
  int pressed = 0;
  if (SUCCEEDED(TaskDialogIndirect(&config, &pressed, nullptr, nullptr))) return pressed;
  return MessageBoxW(owner, content.c_str(), caption, fallbackStyle);
}

}  // namespace

void ShowErrorMessage(HWND owner, std::wstring_view text) {
  ShowDialog(owner, text, L"Error", IDI_ERROR, TDCBF_CANCEL_BUTTON, MB_OK | MB_ICONERROR);
}

void ShowInformationMessage(HWND owner, std::wstring_view text) {
  ShowDialog(owner, text, L"Information", IDI_INFORMATION, TDCBF_OK_BUTTON, MB_OK | MB_ICONINFORMATION);
}

bool ConfirmMessage(HWND owner, std::wstring_view text) {
  return ShowDialog(owner, text, L"Confirm", IDI_QUESTION, TDCBF_YES_BUTTON | TDCBF_NO_BUTTON,
                    MB_YESNO | MB_ICONQUESTION) == IDYES;
}

}  // namespace kestrin::ui
