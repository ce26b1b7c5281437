/*
 * Waits for a window's thread to leave menu mode, pressing Escape when it lingers, and reports
 * where a process's popup stands.
 */
#include "driver/PopupChoice.h"

#include "driver/PopupMenu.h"
#include "driver/Wait.h"

namespace kestrin::e2e {

bool LeaveMenuMode(HWND window) {
  const DWORD thread = GetWindowThreadProcessId(window, nullptr);
  const auto outOfMenus = [&] {
    GUITHREADINFO info{};
    info.cbSize = sizeof info;
    return GetGUIThreadInfo(thread, &info) && (info.flags & (GUI_INMENUMODE | GUI_POPUPMENUMODE)) == 0;
  };
  // Escape is posted only after 2 s without leaving: at most three times, about 6 s in all.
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
