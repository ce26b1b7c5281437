// How long a window takes to answer, measured from another process all through a command: the
// longest time a message sent to it waited for its answer.
#pragma once

#include <windows.h>

#include <atomic>
#include <mutex>
#include <set>
#include <string>
#include <thread>

#include "driver/Wait.h"

namespace kestrin::e2e {

class AnswerWatch {
 public:
  // Sends WM_NULL to `window` over and over, one message at a time, each soon after the last was
  // answered, until Stop() or the end of the watch. With `label`, also notes each text it shows
  // while `panel` is visible.
  explicit AnswerWatch(HWND window, HWND panel = nullptr, HWND label = nullptr);
  AnswerWatch(const AnswerWatch&) = delete;
  AnswerWatch& operator=(const AnswerWatch&) = delete;
  ~AnswerWatch();

  void Stop();
  // The longest wait for an answer; how many messages were answered.
  Millis Longest() const { return Millis{longestMs_.load()}; }
  int Answers() const { return answers_.load(); }
  // Whether a message found the window gone or went unanswered for a minute.
  bool Failed() const { return failed_.load(); }
  std::set<std::wstring> LabelTexts() const;

 private:
  void watch();

  HWND window_, panel_, label_;
  std::atomic<bool> stop_{false};
  std::atomic<long long> longestMs_{0};
  std::atomic<int> answers_{0};
  std::atomic<bool> failed_{false};
  mutable std::mutex textsLock_;
  std::set<std::wstring> texts_;
  std::thread watcher_;
};

}  // namespace kestrin::e2e
