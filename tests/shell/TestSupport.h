// What the module's tests share: the allocator spy of the whole run, a hidden owner window that
// notes the menu messages it is sent, and the clipboard, on which the shell's "copy" command puts
// the entries it was given.
#pragma once

#include <windows.h>

#include <atomic>
#include <optional>
#include <string>
#include <vector>

#include "TaskAllocatorSpy.h"

namespace kestrin::shell::test {

// Registered once, before the first test, for the whole run.
TaskAllocatorSpy& Spy();

class OwnerWindow {
 public:
  OwnerWindow();
  OwnerWindow(const OwnerWindow&) = delete;
  OwnerWindow& operator=(const OwnerWindow&) = delete;
  ~OwnerWindow();

  HWND handle() const { return window_; }
  // The menu messages (WM_INITMENUPOPUP, WM_MEASUREITEM, WM_DRAWITEM) it was sent.
  const std::vector<UINT>& menuMessages() const { return menuMessages_; }
  // Items drawn for menus it owns: read by the thread that closes the menu.
  int itemsDrawn() const { return itemsDrawn_.load(); }

 private:
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  HWND window_ = nullptr;
  std::vector<UINT> menuMessages_;
  std::atomic<int> itemsDrawn_{0};
};

// Empties the clipboard, so a later "copy" shows.
void EmptyTheClipboard(HWND owner);
// The files that the clipboard holds (CF_HDROP), in its order; nothing when it holds none.
std::optional<std::vector<std::wstring>> ClipboardFiles();
// Lets go of what the shell put on the clipboard.
void ReleaseTheClipboard();

}  // namespace kestrin::shell::test
