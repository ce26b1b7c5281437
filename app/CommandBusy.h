// The form while a long command runs: locked, the busy panel over the list with its Cancel button,
// the window answering between entries.
#pragma once

#include <windows.h>

#include <cstddef>
#include <optional>
#include <string>

#include "app/MainWindow.h"
#include "lib/CommandProgress.h"
#include "ui/Application.h"

namespace kestrin {

// The longest a command's pump handles messages before it goes on with its entries: the window
// still answers at every pump, and a stream of messages cannot hold the command still.
constexpr DWORD kPumpSliceMs = 100;

// Locks the form and shows the busy panel from start() until finish() or its end, whichever comes
// first: every way out of a command unlocks the window.
class MainWindow::CommandBusy {
 public:
  explicit CommandBusy(MainWindow& form) : form_(form) {}
  CommandBusy(const CommandBusy&) = delete;
  CommandBusy& operator=(const CommandBusy&) = delete;
  ~CommandBusy();

  void start();
  void finish();
  bool active() const { return locked_; }

 private:
  MainWindow& form_;
  std::string lockState_;
  bool locked_ = false;
  HWND focus_ = nullptr;
  std::optional<ui::ScreenCursorScope> waitCursor_;
};

// What the fix and the delete show while they run: "Fixing 1,234 of 10,000" on the busy panel,
// the window's messages handled at least every pump interval, and the stop that Cancel, Esc or
// closing the window asks for.
class MainWindow::CommandPanelProgress final : public CommandProgress {
 public:
  // `verb` names the work, as in "Fixing"; `total` is the number of rows given to the command.
  CommandPanelProgress(MainWindow& form, std::wstring verb, std::size_t total);

  bool stopRequested() override { return form_.commandStopRequested(); }
  void entryDone(std::size_t done, std::size_t total) override;
  // Also for work before the command's walk, such as reading a long selection.
  void stillWorking() override;
  // The window unlocked; the list is the caller's to update.
  void finish() { busy_.finish(); }
  // How many entries the command has reported done.
  std::size_t reached() const { return reached_; }

 private:
  void showCount(std::size_t done, std::size_t total);

  MainWindow& form_;
  CommandBusy busy_;
  std::wstring verb_;
  DWORD lastPump_ = 0;
  DWORD lastLabel_ = 0;
  std::size_t reached_ = 0;
};

}  // namespace kestrin
