#include "driver/SlowMotion.h"

#include <stdexcept>

#include "driver/Wait.h"

namespace kestrin::e2e {
namespace {

// Longer than the scan's pump interval of 250 ms, as the tick count measures it.
constexpr DWORD kHoldMs = 300;

}  // namespace

SlowMotion::SlowMotion(HWND window) : window_(window) {
  const DWORD threadId = GetWindowThreadProcessId(window, nullptr);
  thread_.reset(OpenThread(THREAD_SUSPEND_RESUME, FALSE, threadId));
  if (!thread_) throw std::runtime_error("cannot hold the window's thread, error " + std::to_string(GetLastError()));
  pacer_ = std::thread([this] { pace(); });
}

SlowMotion::~SlowMotion() {
  stop_ = true;
  pacer_.join();
}

void SlowMotion::pace() {
  while (!stop_) {
    if (SuspendThread(thread_.get()) == static_cast<DWORD>(-1)) return;
    const DWORD held = GetTickCount();
    // The hold is measured by the clock the scan's interval is measured by.
    WaitFor([&] { return stop_ || GetTickCount() - held > kHoldMs; }, Millis{kHoldMs * 20});
    ResumeThread(thread_.get());
    if (stop_) return;
    // Answered once the thread has pumped, which a held scan does at its next entry; by then it has
    // handled everything queued for it before this message. A thread that has gone answers never:
    // the pacer then stops holding it.
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kPatience.count()), &ignored)) {
      return;
    }
  }
}

}  // namespace kestrin::e2e
