// The progress line and the stop on POSIX: a terminal on standard error and SIGINT.
#include <signal.h>
#include <sys/ioctl.h>
#include <time.h>
#include <unistd.h>

#include <atomic>

#include "app/kestrinc/ConsoleProgress.h"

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

void AppendUtf8(std::string& out, wchar_t c) {
  const auto point = static_cast<std::uint32_t>(c);
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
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
  std::size_t width = 80;
  struct winsize size {};
  if (ioctl(console_->fd, TIOCGWINSZ, &size) == 0 && size.ws_col > 4) width = size.ws_col;
  // One character short of the width: a full line would move the cursor to the next one.
  std::wstring line = text;
  if (line.size() > width - 1) line = L"..." + line.substr(line.size() - (width - 4));
  line.resize(width - 1, L' ');
  std::string bytes = "\r";
  for (const wchar_t c : line) AppendUtf8(bytes, c);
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
