// The Explorer windows on the screen: found by their class, whichever process shows them, and
// closed again, so that a test leaves none of those it opened.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "driver/Wait.h"

namespace kestrin::e2e {

// The class of Explorer's folder windows (Wine's Explorer; measured).
inline constexpr wchar_t kExplorerWindowClass[] = L"ExplorerWClass";

// The visible top-level Explorer windows now.
std::vector<HWND> ExplorerWindows();

// Waits for an Explorer window that is not among `before`; null when none opens in time.
HWND WaitForNewExplorerWindow(const std::vector<HWND>& before, Millis timeout = kPatience);

// The names of the items that the Explorer window lists; empty when it shows no list.
std::vector<std::wstring> ItemsIn(HWND explorer);

// Asks the window to close and waits until it is gone; true when it went.
bool CloseAndWait(HWND window);

// Closes, when it ends, every Explorer window that was not open when it began.
class ExplorerWindowsCloser {
 public:
  ExplorerWindowsCloser() : before_(ExplorerWindows()) {}
  ExplorerWindowsCloser(const ExplorerWindowsCloser&) = delete;
  ExplorerWindowsCloser& operator=(const ExplorerWindowsCloser&) = delete;
  ~ExplorerWindowsCloser();

  const std::vector<HWND>& before() const { return before_; }
  // Closes the windows opened since the start; true when all of them went.
  bool CloseNew();

 private:
  std::vector<HWND> before_;
};

}  // namespace kestrin::e2e
