// Waiting for the program under test: poll a condition until it holds or the patience runs out.
// The program runs under Wine on a busy machine, so every wait has a generous limit and none is a
// fixed sleep.
#pragma once

#include <windows.h>

#include <chrono>

namespace kestrin::e2e {

using Millis = std::chrono::milliseconds;

// How long a step of the program (start-up, a small scan, a message box) may take at most, on a
// machine that also runs a build. Only a failing wait lasts that long.
inline constexpr Millis kPatience{60000};

// Polls `condition` every few milliseconds; true as soon as it holds, false when `timeout` passed.
template <class Condition>
bool WaitFor(Condition&& condition, Millis timeout = kPatience) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    Sleep(10);
  }
}

}  // namespace kestrin::e2e
