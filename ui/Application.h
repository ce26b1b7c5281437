// The application object: the title, the forms it owns (the first is the main form), the message
// loop, the handling of all pending messages during a long command, and the screen cursor.
#pragma once

#include <windows.h>

#include <memory>
#include <string>
#include <vector>

#include "ui/Form.h"

namespace kestrin::ui {

class Application {
 public:
  // Registers the common controls (list view and the rest). One application per process.
  Application();
  Application(const Application&) = delete;
  Application& operator=(const Application&) = delete;
  ~Application();

  static Application& current() { return *currentOrNull(); }
  static Application* currentOrNull();

  // The program's name, the caption of its own messages.
  const std::wstring& title() const { return title_; }
  void setTitle(std::wstring title) { title_ = std::move(title); }

  // Creates a form owned by the application and points `reference` at it; the first form so
  // created is the main form.
  template <class FormType>
  void createForm(FormType*& reference) {
    auto form = std::make_unique<FormType>();
    reference = form.get();
    if (!mainForm_) mainForm_ = form.get();
    forms_.push_back(std::move(form));
  }

  // Shows the main form as `showCommand` says (wWinMain's nCmdShow) and handles messages until it
  // is closed.
  void run(int showCommand = SW_SHOWNORMAL);
  // Handles every message that is waiting, then returns. A request to end the program noted here
  // takes effect when the command that called this returns to run().
  void processMessages();
  // The same for a command that pumps between its entries: returns once `sliceMs` have passed even
  // if more messages wait, so that the command goes on however fast they come (a timer is due at
  // every look once the thread is slow, and a queue that never empties would hold the command).
  void processMessagesFor(DWORD sliceMs);
  bool terminated() const { return terminated_; }

  // A cursor shown over all of the application's forms while set; null for each window's own.
  HCURSOR screenCursor() const { return screenCursor_; }
  void setScreenCursor(HCURSOR cursor);

 private:
  void dispatch(MSG& message);

  std::wstring title_;
  std::vector<std::unique_ptr<Form>> forms_;
  Form* mainForm_ = nullptr;
  bool terminated_ = false;
  HCURSOR screenCursor_ = nullptr;
};

// Sets the screen cursor for its lifetime and puts the earlier one back on every way out.
class ScreenCursorScope {
 public:
  explicit ScreenCursorScope(HCURSOR cursor);
  ScreenCursorScope(const ScreenCursorScope&) = delete;
  ScreenCursorScope& operator=(const ScreenCursorScope&) = delete;
  ~ScreenCursorScope();

 private:
  HCURSOR previous_;
};

// Tells the user that a command failed in a way the program did not expect. Called from inside a
// catch block of a window procedure; never throws.
void ReportUnexpectedFailure(HWND owner) noexcept;

}  // namespace kestrin::ui
