// What a long command (scan, fix, delete) tells its front end as it goes, and how the front end
// asks it to stop. The command asks before each entry, so a stop takes effect after the entry in
// hand: what was done stays done, nothing after it is touched.
#pragma once

#include <cstddef>

namespace kestrin {

class CommandProgress {
 public:
  virtual ~CommandProgress() = default;
  // Whether the command should stop before its next entry. Asked once an entry, so it must be
  // cheap; a front end may also let its window handle messages from here.
  virtual bool stopRequested() { return false; }
  // The command is at work between two entries' reports (opening a batch of entries ahead of
  // them): a front end may let its window handle messages from here, as from entryDone.
  virtual void stillWorking() {}
  // `done` of the `total` entries the command was given have been processed.
  virtual void entryDone(std::size_t done, std::size_t total) {
    (void)done;
    (void)total;
  }
};

// For callers that neither show progress nor stop: the command runs to its end.
inline CommandProgress& NoProgress() {
  static CommandProgress none;
  return none;
}

}  // namespace kestrin
