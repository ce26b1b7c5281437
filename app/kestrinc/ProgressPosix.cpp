// The progress line and the stop on POSIX: a terminal on standard error and SIGINT.
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "app/kestrinc/ConsoleProgress.h"
#include "lib/Utf8.h"

namespace kestrinc {

struct ProgressLine::Console {
  int fd;
};

namespace {

// Set by the signal handler, read by the command between entries.
std::atomic<bool> g_stopRequested{false};
static_assert(std::atomic<bool>::is_always_lock_free, "set from a signal handler");

void OnInterrupt(int) { g_stopRequested.store(true); }

// Often enough to see it move, rarely enough that writing it costs the command nothing.
constexpr std::uint32_t kLineIntervalMs = 250;

std::uint32_t NowMs() {
  struct timespec now;
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000);
}

}  // namespace

void InstallStopHandler() {
  // The first SIGINT is ours; the handler is then reset to the default, so a second one ends the
  // program at once.
  struct sigaction action {};
  action.sa_handler = OnInterrupt;
  action.sa_flags = static_cast<int>(SA_RESETHAND);
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
}

bool StopRequested() { return g_stopRequested.load(std::memory_order_relaxed); }

ProgressLine::ProgressLine() {
  if (isatty(STDERR_FILENO)) console_.reset(new Console{STDERR_FILENO});
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::wstring& text, bool force) {
  if (!console_) return;
  const std::uint32_t now = NowMs();
  if (anyShown_ && !force && now - lastShown_ < kLineIntervalMs) return;
  std::size_t width = 0;
  struct winsize size {};
  if (ioctl(console_->fd, TIOCGWINSZ, &size) == 0) width = size.ws_col;
  std::string bytes = "\r";
  // wchar_t holds a whole code point here (UTF-32).
  for (const wchar_t c : FittedLine(text, width)) kestrin::AppendUtf8(bytes, static_cast<char32_t>(c));
  bytes += '\r';
  // What a terminal does not take now is not worth waiting for.
  [[maybe_unused]] const ssize_t written = write(console_->fd, bytes.data(), bytes.size());
  lastShown_ = now;
  shown_ = anyShown_ = true;
}

void ProgressLine::clear() {
  if (!console_ || !shown_) return;
  show(L"", true);
  shown_ = false;
}

}  // namespace kestrinc
