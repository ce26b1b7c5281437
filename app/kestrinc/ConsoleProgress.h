// What the console companion shows while it works, and how Ctrl+C stops it: the command in hand
// stops after its current entry, and the program prints what it has.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "lib/CommandProgress.h"

namespace kestrinc {

// Ctrl+C and Ctrl+Break (SIGINT on POSIX) from now on ask the running command to stop; a second
// press ends the program at once, as the console does by default, for a command stuck in one entry.
void InstallStopHandler();
bool StopRequested();

// `text` made to fill a line of a console `width` characters wide less one (a full line would move
// the cursor to the next one): cut at its start, where a path's least telling part is, behind "...",
// or padded with blanks over what a longer line before it left. A console too narrow for "..." and a
// character is taken as 80 wide: the line wraps there, but the cut cannot run past the text's start.
std::wstring FittedLine(const std::wstring& text, std::size_t width);

// One line of progress on standard error, rewritten in place, only when standard error is a
// console (a terminal on POSIX): redirected, the program writes exactly what it wrote before.
// ProgressWin32.cpp and ProgressPosix.cpp each define it for their system.
class ProgressLine {
 public:
  ProgressLine();
  ProgressLine(const ProgressLine&) = delete;
  ProgressLine& operator=(const ProgressLine&) = delete;
  ~ProgressLine();

  // Shows `text` unless a line was shown less than a moment ago; `force` shows it anyway.
  void show(const std::wstring& text, bool force = false);
  // Takes the line away, so that what is written next starts on a clean line.
  void clear();

 private:
  struct Console;                     // the system's handle of the console
  std::unique_ptr<Console> console_;  // null when standard error is no console
  std::uint32_t lastShown_ = 0;
  bool shown_ = false;
  bool anyShown_ = false;
};

// A command's progress as "VERB N of M" on the progress line, stopped by Ctrl+C. For the fix,
// and for any other command that walks rows (an undo walks its records the same way).
class ConsoleCommandProgress final : public kestrin::CommandProgress {
 public:
  ConsoleCommandProgress(ProgressLine& line, std::wstring verb) : line_(line), verb_(std::move(verb)) {}

  bool stopRequested() override;
  void entryDone(std::size_t done, std::size_t total) override;
  // Whether the command stopped before its end because the user asked.
  bool stopped() const { return stopped_; }

 private:
  ProgressLine& line_;
  std::wstring verb_;
  bool stopped_ = false;
};

}  // namespace kestrinc
