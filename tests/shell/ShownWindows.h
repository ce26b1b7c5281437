// What the shell shows while the module's call holds the test thread (a tracked menu, a modal
// Properties sheet, a message box): found from a thread of its own, read, and closed, so the call
// can return. Every wait has a deadline.
#pragma once

#include <windows.h>

#include <functional>
#include <future>
#include <optional>
#include <string>
#include <vector>

#include "driver/Wait.h"

namespace kestrin::shell::test {

using e2e::Millis;

// Runs `step` on a thread of its own, beside the call that the test thread makes meanwhile.
template <class Result>
class Beside {
 public:
  explicit Beside(std::function<Result()> step) : result_(std::async(std::launch::async, std::move(step))) {}
  Result get() { return result_.get(); }

 private:
  std::future<Result> result_;
};

// A visible top-level window of this process of the class, shown within `timeout`.
std::optional<HWND> WaitForOwnWindow(const wchar_t* className, Millis timeout = e2e::kPatience);
bool WaitUntilGone(HWND window);

struct SeenSheet {
  std::wstring title;
  HWND owner;
  std::vector<std::wstring> pages;  // the tab captions
  std::wstring name;                // the General page's first edit box: the entry's name
  std::wstring location;            // the edit box after "Location:"
};
// The Properties sheet that this process shows, read and then closed with Cancel.
std::optional<SeenSheet> CloseSheet();

struct SeenBox {
  std::wstring title;
  std::vector<std::wstring> texts;
};
// The message box that this process shows, read and then answered with its first button.
std::optional<SeenBox> CloseMessageBox();

// The items of the popup menu that this process shows; then `answer` is given the menu window
// (to post the keys that close it or pick an item).
std::optional<std::vector<std::wstring>> AnswerPopup(const std::function<void(HWND)>& answer);
void PostKey(HWND window, WORD key);
void PostCharacter(HWND window, wchar_t character);

// The top-level windows of this thread, shown or not.
int ThreadWindowCount();

// The windows created and destroyed on this thread while the log exists.
class WindowLog {
 public:
  struct Created {
    HWND window;
    std::wstring className;
    std::wstring title;
    LONG style;
    HWND parent;
  };
  WindowLog();
  WindowLog(const WindowLog&) = delete;
  WindowLog& operator=(const WindowLog&) = delete;
  ~WindowLog();

  std::vector<Created> created;
  std::vector<HWND> destroyed;

  // The created windows of a class.
  std::vector<Created> Of(const wchar_t* className) const;
  bool WasDestroyed(HWND window) const;

 private:
  static LRESULT CALLBACK Hook(int code, WPARAM wParam, LPARAM lParam);
  HHOOK hook_;
};

}  // namespace kestrin::shell::test
