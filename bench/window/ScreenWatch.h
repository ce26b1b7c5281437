// Watches a rectangle of the screen from a thread of its own and notes each moment its pixels
// change: what a person could see, once the window system has shown what the program painted.
// Under Wine a paint reaches the screen only when the window's surface is flushed to the X server,
// which is not at every paint; so the screen, not the program, says when something was shown.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace kestrin::bench {

class ScreenWatch {
 public:
  using Clock = std::chrono::steady_clock;

  // Starts watching `onScreen` (screen coordinates).
  explicit ScreenWatch(RECT onScreen);
  ScreenWatch(const ScreenWatch&) = delete;
  ScreenWatch& operator=(const ScreenWatch&) = delete;
  ~ScreenWatch();

  // Stops watching; the figures below are complete from then on.
  void stop();

  // The longest time between `from` and `to` in which the rectangle did not change.
  struct Still {
    Clock::time_point start, end;
    double seconds() const { return std::chrono::duration<double>(end - start).count(); }
  };
  Still longestStill(Clock::time_point from, Clock::time_point to) const;
  std::size_t changesSeen() const { return changes_.size(); }
  // The mean time between two looks at the screen: how finely the changes are timed.
  double meanLookInterval() const { return looks_ > 1 ? lookSeconds_ / static_cast<double>(looks_ - 1) : 0; }

 private:
  void run();

  RECT rect_;
  std::atomic<bool> stopping_{false};
  std::vector<Clock::time_point> changes_;
  std::size_t looks_ = 0;
  double lookSeconds_ = 0;
  std::thread thread_;
};

}  // namespace kestrin::bench
