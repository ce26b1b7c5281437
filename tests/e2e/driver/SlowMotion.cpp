#include "driver/SlowMotion.h"

#include <stdexcept>

#include "driver/Wait.h"

namespace kestrin::e2e {
namespace {

// Longer than the commands' pump interval of 50 ms, as the tick count measures it.
constexpr DWORD kHoldMs = 100;
// The most a released thread runs: it pumps at its next entry, and then the hold comes back before
// it has gone a pump interval further. An entry that takes longer goes on at the next release.
constexpr UINT kRunMs = 10;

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
    // Answered once the thread has pumped, which it does at its next entry; by then it has handled
    // everything queued for it before this message. Held again at once either way: waiting for
    // the answer alone would let it run a whole pump interval of entries after its pump.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, kRunMs, &ignored);
  }
}

}  // namespace kestrin::e2e
