// A program's window thread run in slow motion, for catching a long handler in the middle.
#pragma once

#include <windows.h>

#include <atomic>
#include <thread>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::e2e {

// Holds the thread that owns `window` still for longer than a command's pump interval, lets it go
// until it has answered a message or for a moment at most, and holds it again, over and over,
// until destroyed. A scan, a fix or a delete pumps the window's messages once more than the
// interval has passed, checked after each entry: each time it is let go it pumps at its very next
// entry, so whatever the test asks of the window is answered within a cycle or two, while the
// command itself advances a few entries a cycle. However fast the machine, a command of a large
// tree then outlasts any number of steps of the test.
class SlowMotion {
 public:
  explicit SlowMotion(HWND window);
  SlowMotion(const SlowMotion&) = delete;
  SlowMotion& operator=(const SlowMotion&) = delete;
  // Lets the thread run freely again.
  ~SlowMotion();

 private:
  void pace();

  HWND window_;
  win32::ObjectHandle thread_;
  std::atomic<bool> stop_{false};
  std::thread pacer_;
};

}  // namespace kestrin::e2e
