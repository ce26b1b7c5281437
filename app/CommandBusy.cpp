#include "app/CommandBusy.h"

#include "app/WideText.h"
#include "lib/CountText.h"
#include "scan/FolderScan.h"
#include "ui/ControlLock.h"

namespace kestrin {

namespace {
// A count that changes faster than this cannot be read, and painting it costs the command time.
constexpr DWORD kCountIntervalMs = 100;
}  // namespace

MainWindow::CommandBusy::~CommandBusy() {
  try {
    finish();
  } catch (...) {
    // Out of memory while unlocking: nothing more can be done here, and a destructor must not throw.
  }
}

void MainWindow::CommandBusy::start() {
  // Each stage of a command starts unstopped: the scan after an undo that was stopped shows the
  // list as the disk now is.
  form_.gate_.forgetStop();
  focus_ = GetFocus();
  lockState_ = LockControls(form_.handle());
  locked_ = true;
  // The panel is one of the form's controls, so the lock disabled it too: its Cancel button must
  // answer. It also takes the focus, so that Esc, Enter and Space reach it whatever had the focus.
  EnableWindow(form_.busyPanel.handle(), TRUE);
  waitCursor_.emplace(LoadCursorW(nullptr, IDC_WAIT));
  const ui::Extent client = form_.clientSize();
  ui::Bounds panel = form_.busyPanel.bounds();
  panel.left = (client.width - panel.width) / 2;
  panel.top = (client.height - panel.height) / 2;
  form_.busyPanel.setBounds(panel);
  form_.busyPanel.setVisible(true);
  form_.busyPanel.repaintNow();
  // The default button as well, as in a progress dialog: Enter presses it.
  SendMessageW(form_.cancelButton.handle(), BM_SETSTYLE, BS_DEFPUSHBUTTON, TRUE);
  SetFocus(form_.cancelButton.handle());
}

void MainWindow::CommandBusy::finish() {
  if (!locked_) return;
  locked_ = false;
  form_.busyPanel.hideForRepaint();
  SendMessageW(form_.cancelButton.handle(), BM_SETSTYLE, BS_PUSHBUTTON, FALSE);
  RestoreControls(form_.handle(), lockState_);
  // The lock gave the buttons back as they were; the list's selection may have changed meanwhile
  // (a scan empties it) without them hearing of it.
  form_.showSelectionState();
  waitCursor_.reset();
  if (focus_ && IsWindow(focus_) && IsWindowEnabled(focus_)) SetFocus(focus_);
}

MainWindow::CommandPanelProgress::CommandPanelProgress(MainWindow& form, std::wstring verb, std::size_t total)
    : form_(form), busy_(form), verb_(std::move(verb)) {
  showCount(0, total);
  busy_.start();
  lastPump_ = lastLabel_ = GetTickCount();
}

void MainWindow::CommandPanelProgress::entryDone(std::size_t done, std::size_t total) {
  reached_ = done;
  const DWORD now = GetTickCount();
  // The count is refreshed on its own pace: the fix pumps ahead of its rows too (stillWorking),
  // and the count must move however the pumps fall.
  if (now - lastLabel_ >= kCountIntervalMs) {
    showCount(done, total);
    form_.busyLabel.paintNow();
    lastLabel_ = now;
  }
  if (now - lastPump_ < kPumpIntervalMs) return;
  ui::Application::current().processMessagesFor(kPumpSliceMs);
  lastPump_ = GetTickCount();
}

void MainWindow::CommandPanelProgress::stillWorking() {
  if (GetTickCount() - lastPump_ < kPumpIntervalMs) return;
  ui::Application::current().processMessagesFor(kPumpSliceMs);
  lastPump_ = GetTickCount();
}

void MainWindow::CommandPanelProgress::showCount(std::size_t done, std::size_t total) {
  // The entry in hand, counted from one: "Fixing 1 of 1" while the only row is being fixed.
  const std::size_t inHand = done < total ? done + 1 : total;
  form_.busyLabel.setText(verb_ + L" " + AsciiToWide(CountText(inHand)) + L" of " + AsciiToWide(CountText(total)));
}

}  // namespace kestrin
