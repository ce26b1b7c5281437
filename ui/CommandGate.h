// The one way into a window's commands. A long command lets the window handle its messages between
// entries, so a click that Windows queued before the controls were locked, a menu command or a key
// can arrive while it runs; the gate admits a command only while no other runs, and owns the
// busy state and the request to stop. Portable: built and tested natively too.
#pragma once

#include <functional>
#include <type_traits>
#include <utility>

namespace kestrin::ui {

class CommandGate {
 public:
  CommandGate() = default;
  CommandGate(const CommandGate&) = delete;
  CommandGate& operator=(const CommandGate&) = delete;

  // Runs `command` now unless a command runs already (then nothing happens and false is returned).
  // The window is busy until it returns, on every way out; then `afterCommand` is called, so that
  // the controls can follow what the command left.
  bool run(const std::function<void()>& command);

  // A handler that starts a command: `command` run through the gate whenever the handler is called.
  template <class Command>
  std::function<void()> starting(Command command) {
    return [this, command = std::move(command)] { run(command); };
  }

  // A handler that starts no command but must not act during one (a sort, a tooltip, a key that
  // selects): called only while no command runs; during one it does nothing and gives back what
  // its result type gives by default.
  template <class Handler>
  auto whenIdle(Handler handler) {
    return [this, handler = std::move(handler)](auto&&... args) {
      using Result = std::invoke_result_t<const Handler&, decltype(args)...>;
      if (running_) return Result();
      return handler(std::forward<decltype(args)>(args)...);
    };
  }

  bool busy() const { return running_; }

  // Cancel or Esc: heard only while a command runs. Returns whether one runs.
  bool requestStop();
  // Whether the command that runs was asked to stop since it began (or since forgetStop()).
  bool stopRequested() const { return stopRequested_; }
  // A command that goes on into another stage after a stop (an undo that was stopped, then the
  // scan that shows the list as the disk now is) lets the new stage start unstopped.
  void forgetStop() { stopRequested_ = false; }

  std::function<void()> afterCommand;

 private:
  bool running_ = false;
  bool stopRequested_ = false;
};

}  // namespace kestrin::ui
