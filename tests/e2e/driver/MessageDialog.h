// The message boxes of the program under test: found among its top-level windows, read, and
// answered by pressing one of their buttons.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

#include "driver/Wait.h"

namespace kestrin::e2e {

struct DialogButton {
  HWND window;
  int id;
  std::wstring text;
};

struct MessageDialog {
  HWND window = nullptr;
  std::wstring title;
  // The texts of the box's static controls, in window order, without empty ones.
  std::vector<std::wstring> texts;
  // The control that shows the box's icon, if any.
  HWND icon = nullptr;
  std::vector<DialogButton> buttons;

  // All texts joined by line breaks.
  std::wstring Message() const;
  std::vector<std::wstring> ButtonTexts() const;
  // Presses the button with this text (an "&" in the caption is ignored); throws when there is none.
  void Press(const std::wstring& buttonText) const;
};

// The visible dialog windows (class #32770) that the process shows now.
std::vector<HWND> DialogsOf(DWORD processId);

MessageDialog ReadDialog(HWND dialog);

// Waits until the process shows a dialog; std::nullopt when none appears in time.
std::optional<MessageDialog> WaitForDialog(DWORD processId, Millis timeout = kPatience);

}  // namespace kestrin::e2e
