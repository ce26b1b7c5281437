#include "driver/OtherWindow.h"

#include <stdexcept>

#include "driver/Wait.h"

namespace kestrin::e2e {

OtherWindow::OtherWindow() {
  thread_ = std::thread([this] {
    MSG message;
    // The thread's message queue exists before anyone posts to it.
    PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE);
    HWND window = CreateWindowExW(0, L"STATIC", L"Another program", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 240, 120,
                                  nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    window_ = window;
    threadId_ = GetCurrentThreadId();
    while (window && GetMessageW(&message, nullptr, 0, 0) > 0) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    if (window) DestroyWindow(window);
  });
  // The thread says it is ready once it has tried to make the window.
  if (!WaitFor([&] { return threadId_.load() != 0; }) || !window_.load()) {
    if (threadId_.load() != 0) PostThreadMessageW(threadId_.load(), WM_QUIT, 0, 0);
    thread_.join();
    throw std::runtime_error("the other window did not appear");
  }
}

OtherWindow::~OtherWindow() {
  PostThreadMessageW(threadId_.load(), WM_QUIT, 0, 0);
  thread_.join();
}

}  // namespace kestrin::e2e
