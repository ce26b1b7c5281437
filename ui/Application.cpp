/*
 * Runs the message loop and the pumping a long command does inside it. Both pass messages to
 * dispatch() and record a quit in terminated_, which run() tests before it waits again. The screen
 * cursor scope and the failure report reach the application through g_current.
 */
#include "ui/Application.h"

#include <commctrl.h>

#include <exception>

namespace kestrin::ui {

namespace {
Application* g_current = nullptr;
}

Application::Application() : title_(L"") {
  INITCOMMONCONTROLSEX classes{};
  classes.dwSize = sizeof classes;
  classes.dwICC = ICC_STANDARD_CLASSES | ICC_LISTVIEW_CLASSES;
  InitCommonControlsEx(&classes);
  g_current = this;
}

Application::~Application() {
  // Cleared while g_current is still set, so that form destructors can still reach the
  // application.
  forms_.clear();
  if (g_current == this) g_current = nullptr;
}

Application* Application::currentOrNull() { return g_current; }

void Application::dispatch(MSG& message) {
  if (mainForm_ && mainForm_->previewMessage(message)) return;
  TranslateMessage(&message);
  DispatchMessageW(&message);
}

void Application::run(int showCommand) {
  if (mainForm_) mainForm_->show(showCommand);
  MSG message{};
  while (!terminated_) {
    const BOOL got = GetMessageW(&message, nullptr, 0, 0);
    // 0 means WM_QUIT, -1 a failed call with no message to dispatch.
    if (got <= 0) {
      terminated_ = true;
      break;
    }
    dispatch(message);
  }
}

void Application::processMessages() { processMessagesFor(INFINITE); }

void Application::processMessagesFor(DWORD sliceMs) {
  const DWORD start = GetTickCount();
  MSG message{};
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    // PM_REMOVE has taken the quit off the queue, so the flag must carry it to run().
    if (message.message == WM_QUIT) {
      terminated_ = true;
    } else {
      dispatch(message);
    }
    // Unsigned subtraction survives the tick count's wrap: from 0xFFFFFFF0 to 0x10 gives 32 ms.
    // Even a slice of 0 handles one waiting message.
    if (sliceMs != INFINITE && GetTickCount() - start >= sliceMs) return;
  }
}

void Application::setScreenCursor(HCURSOR cursor) {
  screenCursor_ = cursor;
  // Show the change now rather than at the next mouse move.
  SetCursor(cursor ? cursor : LoadCursorW(nullptr, IDC_ARROW));
}

ScreenCursorScope::ScreenCursorScope(HCURSOR cursor) : previous_(Application::current().screenCursor()) {
  Application::current().setScreenCursor(cursor);
}

ScreenCursorScope::~ScreenCursorScope() { Application::current().setScreenCursor(previous_); }

void ReportUnexpectedFailure(HWND owner) noexcept {
  try {
    std::wstring text = L"The command stopped because of an unexpected failure.";
    try {
      // Rethrows the exception the caller is handling to learn its type; with none active,
      // std::terminate runs.
      throw;
    } catch (const std::bad_alloc&) {
      text += L"\n\nThere is not enough memory.";
    } catch (const std::exception& failure) {
      text += L"\n\n";
      // Widening through unsigned char keeps byte 0xE9 at 0x00E9, where a signed char would give
      // 0xFFE9.
      for (const char* c = failure.what(); *c; ++c) text += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    } catch (...) {
    }
    const Application* app = Application::currentOrNull();
    MessageBoxW(owner, text.c_str(), app && !app->title().empty() ? app->title().c_str() : nullptr,
                MB_OK | MB_ICONERROR);
  } catch (...) {
  }
}

}  // namespace kestrin::ui
