// How long the window kept a message waiting while a command ran: another thread sends it WM_NULL
// over and over, as an input or a repaint request would come, and keeps the longest wait.
#pragma once

#include <windows.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

namespace kestrin::bench {

class AnswerTimer {
 public:
  explicit AnswerTimer(HWND window) : window_(window), watcher_([this] { watch(); }) {}
  AnswerTimer(const AnswerTimer&) = delete;
  AnswerTimer& operator=(const AnswerTimer&) = delete;
  ~AnswerTimer() { stop(); }

  // Ends the watch; the longest wait in milliseconds. Called on the window's thread, which answers
  // the message in flight meanwhile: the watcher could not end otherwise.
  double stop() {
    stop_ = true;
    while (!finished_) {
      MSG message;
      PeekMessageW(&message, nullptr, 0, 0, PM_NOREMOVE | PM_QS_SENDMESSAGE);
      std::this_thread::yield();
    }
    if (watcher_.joinable()) watcher_.join();
    return longestMs_;
  }

 private:
  void watch() {
    watchUntilStopped();
    finished_ = true;
  }
  void watchUntilStopped() {
    while (!stop_) {
      const auto sent = std::chrono::steady_clock::now();
      DWORD_PTR ignored = 0;
      if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored)) return;
      const double waited = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - sent).count();
      longestMs_ = std::max(longestMs_.load(), waited);
      // The pace of the messages, not a wait for the window.
      Sleep(5);
    }
  }

  HWND window_;
  std::atomic<bool> stop_{false};
  std::atomic<bool> finished_{false};
  std::atomic<double> longestMs_{0};
  std::thread watcher_;
};

}  // namespace kestrin::bench
