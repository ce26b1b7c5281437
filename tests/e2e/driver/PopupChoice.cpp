#include "driver/PopupChoice.h"

#include "driver/PopupMenu.h"
#include "driver/Wait.h"

namespace kestrin::e2e {

bool ChooseFromPopup(DWORD processId, int position) {
  HWND popup = OpenPopupOf(processId);
  if (popup == nullptr) return false;
  // The menu's modal loop takes every key message of its thread, whichever window it is posted
  // to. No item is highlighted when the menu opens: the first Down highlights the first item.
  for (int step = 0; step <= position; ++step) {
    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYUP, VK_DOWN, 0);
  }
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(popup, WM_KEYUP, VK_RETURN, 0);
  return WaitFor([&] { return OpenPopupOf(processId) == nullptr; });
}

bool LeaveMenuMode(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  const auto outOfMenus = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) == 0;
  };
  for (int escapes = 0; escapes < 3; ++escapes) {
    if (WaitFor(outOfMenus, Millis{2000})) return true;
    PostMessageW(window, WM_KEYDOWN, VK_ESCAPE, 0);
    PostMessageW(window, WM_KEYUP, VK_ESCAPE, 0);
  }
  return outOfMenus();
}

RECT PopupRect(DWORD processId) {
  RECT rect{};
  if (HWND popup = OpenPopupOf(processId)) GetWindowRect(popup, &rect);
  return rect;
}

}  // namespace kestrin::e2e
