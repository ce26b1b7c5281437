// A top-level window of the test's own, to switch to and away from the program as a person
// switches between programs.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

namespace kestrin::e2e {

// A small visible window with a thread of its own that handles its messages, so it can be
// activated while the test waits.
class OtherWindow {
 public:
  OtherWindow();
  OtherWindow(const OtherWindow&) = delete;
  OtherWindow& operator=(const OtherWindow&) = delete;
  ~OtherWindow();

  HWND window() const { return window_.load(); }

 private:
  std::atomic<HWND> window_{nullptr};
  std::atomic<DWORD> threadId_{0};
  std::thread thread_;
};

}  // namespace kestrin::e2e
