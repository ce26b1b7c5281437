// Windows whose messages go to a C++ object. The object is stored with the window when it is
// created (the create parameter of WM_NCCREATE), so no message before or after is lost, and no
// exception ever leaves the window procedure: Windows cannot unwind through its own frames.
#pragma once

#include <windows.h>

namespace kestrin::ui {

class MessageTarget {
 public:
  MessageTarget() = default;
  MessageTarget(const MessageTarget&) = delete;
  MessageTarget& operator=(const MessageTarget&) = delete;

  // The window procedure of every class we register: pass `this` as CreateWindowEx's last argument.
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

 protected:
  ~MessageTarget() = default;
  virtual LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = 0;
  // The window is gone (WM_NCDESTROY): forget its handle.
  virtual void windowDestroyed() = 0;
};

// Registers a window class of ours once per process; gives its atom's name back.
const wchar_t* RegisterWindowClass(const wchar_t* className, HBRUSH background, HICON icon, HICON smallIcon);

}  // namespace kestrin::ui
