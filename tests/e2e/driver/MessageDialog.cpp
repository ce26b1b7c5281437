/*
 * Turns a process's dialog windows into plain records that a test can compare and answer.
 * WaitForDialog finds the window, then has ReadDialog read it again until the record holds both a
 * button and a text. Press works from the window handles kept in that record, which is a snapshot
 * and does not follow later changes in the box.
 */
#include "driver/MessageDialog.h"

#include <stdexcept>

#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

std::wstring WithoutAmpersand(std::wstring text) {
  std::wstring plain;
  for (wchar_t c : text) {
    if (c != L'&') plain += c;
  }
  return plain;
}

}  // namespace

std::wstring MessageDialog::Message() const {
  std::wstring message;
  for (const auto& text : texts) {
    if (!message.empty()) message += L"\n";
    message += text;
  }
  return message;
}

std::vector<std::wstring> MessageDialog::ButtonTexts() const {
  std::vector<std::wstring> result;
  for (const auto& button : buttons) result.push_back(WithoutAmpersand(button.text));
  return result;
}

void MessageDialog::Press(const std::wstring& buttonText) const {
  for (const auto& button : buttons) {
    // The caption loses its ampersands but `buttonText` is compared as given: "Yes" finds "&Yes",
    // while "&Yes" finds nothing.
    if (WithoutAmpersand(button.text) == buttonText) {
      // Posted rather than sent, so the call returns without waiting for the button's handler.
      PostMessageW(button.window, BM_CLICK, 0, 0);
      return;
    }
  }
  throw std::runtime_error("the box has no button " + Narrow(buttonText));
}

std::vector<HWND> DialogsOf(DWORD processId) { return TopLevelWindowsOf(processId, L"#32770"); }

MessageDialog ReadDialog(HWND dialog) {
  MessageDialog result;
  result.window = dialog;
  result.title = TextOf(dialog);
  // Message boxes and task dialogs nest their controls in different ways; look at every descendant.
  for (HWND control : DescendantsOf(dialog)) {
    if (!IsWindowVisible(control)) continue;
    const std::wstring className = ClassOf(control);
    if (_wcsicmp(className.c_str(), L"Button") == 0) {
      result.buttons.push_back(DialogButton{control, GetDlgCtrlID(control), TextOf(control)});
    } else if (_wcsicmp(className.c_str(), L"Static") == 0 && (StyleOf(control) & SS_TYPEMASK) == SS_ICON) {
      result.icon = control;
    } else if (_wcsicmp(className.c_str(), L"Static") == 0) {
      std::wstring text = TextOf(control);
      if (!text.empty()) result.texts.push_back(std::move(text));
    }
  }
  return result;
}

std::optional<MessageDialog> WaitForDialog(DWORD processId, Millis timeout) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        const auto dialogs = DialogsOf(processId);
        if (!dialogs.empty()) found = dialogs.front();
        return found != nullptr;
      },
      timeout);
  if (found == nullptr) return std::nullopt;
  // The box may still be filling in its controls when its window becomes visible.
  std::optional<MessageDialog> dialog;
  // This second wait runs on WaitFor's default time, not on `timeout`. Its outcome is ignored: a
  // box still lacking a button or a text comes back as last read, not as nullopt.
  WaitFor([&] {
    dialog = ReadDialog(found);
    return !dialog->buttons.empty() && !dialog->texts.empty();
  });
  return dialog;
}

}  // namespace kestrin::e2e
