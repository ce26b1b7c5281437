// The progress line and the stop on Windows: a console handle and a console control handler.
#include <windows.h>

#include <atomic>

#include "app/kestrinc/ConsoleProgress.h"

namespace kestrinc {

struct ProgressLine::Console {
  HANDLE handle;
};

namespace {

// Set from the console's own thread, read by the command between entries.
std::atomic<bool> g_stopRequested{false};

BOOL WINAPI OnBreak(DWORD type) {
  if (type != CTRL_C_EVENT && type != CTRL_BREAK_EVENT) return FALSE;
  // The first press is ours; the second goes to the default handler, which ends the program.
  return g_stopRequested.exchange(true) ? FALSE : TRUE;
}

// Often enough to see it move, rarely enough that writing it costs the command nothing.
constexpr DWORD kLineIntervalMs = 250;

}  // namespace

void InstallStopHandler() { SetConsoleCtrlHandler(OnBreak, TRUE); }

bool StopRequested() { return g_stopRequested.load(std::memory_order_relaxed); }

ProgressLine::ProgressLine() {
  const HANDLE error = GetStdHandle(STD_ERROR_HANDLE);
  DWORD mode = 0;
  if (error && error != INVALID_HANDLE_VALUE && GetConsoleMode(error, &mode)) console_.reset(new Console{error});
}

ProgressLine::~ProgressLine() { clear(); }

void ProgressLine::show(const std::wstring& text, bool force) {
  if (!console_) return;
  const DWORD now = GetTickCount();
  if (anyShown_ && !force && now - lastShown_ < kLineIntervalMs) return;
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::size_t width = 0;
  if (GetConsoleScreenBufferInfo(console_->handle, &info) && info.dwSize.X > 0)
    width = static_cast<std::size_t>(info.dwSize.X);
  const std::wstring line = L"\r" + FittedLine(text, width) + L"\r";
  DWORD written = 0;
  WriteConsoleW(console_->handle, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
  lastShown_ = now;
  shown_ = anyShown_ = true;
}

void ProgressLine::clear() {
  if (!console_ || !shown_) return;
  show(L"", true);
  shown_ = false;
}

}  // namespace kestrinc
