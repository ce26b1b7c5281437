#include "ui/CommandGate.h"

namespace kestrin::ui {

namespace {

// Clears the busy state on every way out of a command, an exception among them.
class RunningScope {
 public:
  RunningScope(bool& running, bool& stopRequested) : running_(running) {
    running_ = true;
    stopRequested = false;
  }
  RunningScope(const RunningScope&) = delete;
  RunningScope& operator=(const RunningScope&) = delete;
  ~RunningScope() { running_ = false; }

 private:
  bool& running_;
};

}  // namespace

bool CommandGate::run(const std::function<void()>& command) {
  if (running_) return false;
  {
    const RunningScope scope(running_, stopRequested_);
    command();
  }
  stopRequested_ = false;
  if (afterCommand) afterCommand();
  return true;
}

bool CommandGate::requestStop() {
  if (!running_) return false;
  stopRequested_ = true;
  return true;
}

}  // namespace kestrin::ui
