#include "driver/AnswerWatch.h"

#include <chrono>

#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {
// The pace of the messages: a person's input comes no faster than this.
constexpr DWORD kPaceMs = 20;
}  // namespace

AnswerWatch::AnswerWatch(HWND window, HWND panel, HWND label)
    : window_(window), panel_(panel), label_(label), watcher_([this] { watch(); }) {}

AnswerWatch::~AnswerWatch() { Stop(); }

void AnswerWatch::Stop() {
  stop_ = true;
  if (watcher_.joinable()) watcher_.join();
}

std::set<std::wstring> AnswerWatch::LabelTexts() const {
  const std::lock_guard<std::mutex> lock(textsLock_);
  return texts_;
}

void AnswerWatch::watch() {
  while (!stop_) {
    const auto sent = std::chrono::steady_clock::now();
    DWORD_PTR ignored = 0;
    if (!SendMessageTimeoutW(window_, WM_NULL, 0, 0, SMTO_NORMAL, static_cast<UINT>(kPatience.count()), &ignored)) {
      failed_ = true;
      return;
    }
    const auto waited = std::chrono::duration_cast<Millis>(std::chrono::steady_clock::now() - sent).count();
    if (waited > longestMs_) longestMs_ = waited;
    ++answers_;
    if (label_ && IsWindowVisible(panel_)) {
      std::wstring text = CaptionOf(label_);
      const std::lock_guard<std::mutex> lock(textsLock_);
      texts_.insert(std::move(text));
    }
    // Not a wait for the program: the pause between two measurements.
    Sleep(kPaceMs);
  }
}

}  // namespace kestrin::e2e
