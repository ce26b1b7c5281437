#include "driver/PendingClick.h"

namespace kestrin::e2e {

PendingClick::PendingClick(HWND button) : state_(std::make_shared<State>()) {
  thread_ = std::thread([button, state = state_] {
    // BM_CLICK returns when the button's window procedure has run the click handler to its end.
    DWORD_PTR ignored = 0;
    SendMessageTimeoutW(button, BM_CLICK, 0, 0, SMTO_NORMAL, 10 * 60 * 1000, &ignored);
    state->done = true;
  });
}

PendingClick::~PendingClick() {
  if (WaitDone(Millis{2000})) {
    thread_.join();
  } else {
    thread_.detach();
  }
}

bool PendingClick::WaitDone(Millis timeout) const {
  return WaitFor([&] { return Done(); }, timeout);
}

}  // namespace kestrin::e2e
