// The pump a long command runs between its entries: it handles what waits and comes back to the
// command, even while messages keep coming.
#include <gtest/gtest.h>
#include <windows.h>

#include "ui/Application.h"

namespace kestrin::ui {
namespace {

constexpr UINT kAgain = WM_APP + 1;
// Far more than any machine handles in one slice: a pump that returns before this many came back
// on its own, with messages still waiting.
constexpr int kEndless = 200000;

int g_handled = 0;

// Posts itself a new message for every one it handles, as a timer due at every look does for a
// thread that is slow or held: the queue is never empty when the pump looks.
LRESULT CALLBACK Reposting(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message != kAgain) return DefWindowProcW(window, message, wParam, lParam);
  if (++g_handled < kEndless) PostMessageW(window, kAgain, 0, 0);
  return 0;
}

TEST(MessagePump, ACommandsPumpComesBackWhileMessagesKeepComing) {
  Application application;
  WNDCLASSW windowClass{};
  windowClass.lpfnWndProc = Reposting;
  windowClass.hInstance = GetModuleHandleW(nullptr);
  windowClass.lpszClassName = L"KestrinRepostingWindow";
  ASSERT_NE(RegisterClassW(&windowClass), 0);
  const HWND window = CreateWindowExW(0, windowClass.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                      windowClass.hInstance, nullptr);
  ASSERT_NE(window, nullptr);

  g_handled = 0;
  PostMessageW(window, kAgain, 0, 0);
  application.processMessagesFor(50);
  EXPECT_GT(g_handled, 1) << "the messages that came meanwhile were handled";
  EXPECT_LT(g_handled, kEndless) << "the pump came back only once the messages stopped";
  EXPECT_FALSE(application.terminated());

  DestroyWindow(window);
  UnregisterClassW(windowClass.lpszClassName, windowClass.hInstance);
}

}  // namespace
}  // namespace kestrin::ui
