// A button press whose handler may run for a long time or wait for the user: a scan, or a command
// that shows a message box. The press is sent from a thread of its own, so the test can watch the
// window and answer the box meanwhile and learn exactly when the handler has returned.
#pragma once

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>

#include "driver/Wait.h"

namespace kestrin::e2e {

class PendingClick {
 public:
  explicit PendingClick(HWND button);
  PendingClick(const PendingClick&) = delete;
  PendingClick& operator=(const PendingClick&) = delete;
  // A handler that never returns does not hold the test: the thread is left to end with the program.
  ~PendingClick();

  // True once the button's click handler has returned.
  bool Done() const { return state_->done.load(); }
  bool WaitDone(Millis timeout = kPatience) const;

 private:
  struct State {
    std::atomic<bool> done{false};
  };
  std::shared_ptr<State> state_;
  std::thread thread_;
};

}  // namespace kestrin::e2e
