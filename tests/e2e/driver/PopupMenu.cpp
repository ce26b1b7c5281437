#include "driver/PopupMenu.h"

#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

// MN_GETHMENU: the menu that a popup menu window shows.
constexpr UINT kGetMenuOfWindow = 0x01E1;

}  // namespace

HWND OpenPopupOf(DWORD processId) {
  const std::vector<HWND> popups = TopLevelWindowsOf(processId, L"#32768");
  return popups.empty() ? nullptr : popups.front();
}

std::optional<std::vector<ProbedMenuItem>> WaitForPopup(DWORD processId, InProcessProbe& probe, Millis timeout) {
  HWND popup = nullptr;
  if (!WaitFor([&] { return (popup = OpenPopupOf(processId)) != nullptr; }, timeout)) return std::nullopt;
  const auto menu = reinterpret_cast<HMENU>(SendOrThrow(popup, kGetMenuOfWindow));
  return probe.MenuItems(menu);
}

bool ClosePopup(DWORD processId) {
  // The menu's modal loop takes every key message of its thread, whichever window it is posted to.
  HWND popup = OpenPopupOf(processId);
  if (popup == nullptr) return true;
  PostMessageW(popup, WM_KEYDOWN, VK_ESCAPE, 0);
  PostMessageW(popup, WM_KEYUP, VK_ESCAPE, 0);
  return WaitFor([&] { return OpenPopupOf(processId) == nullptr; });
}

bool ChoosePopupItem(DWORD processId, int index) {
  HWND popup = OpenPopupOf(processId);
  if (popup == nullptr) return false;
  // The menu's modal loop takes every key message of its thread, whichever window it is posted
  // to. No item is highlighted when the menu opens: the first Down highlights the first item.
  for (int step = 0; step <= index; ++step) {
    PostMessageW(popup, WM_KEYDOWN, VK_DOWN, 0);
    PostMessageW(popup, WM_KEYUP, VK_DOWN, 0);
  }
  PostMessageW(popup, WM_KEYDOWN, VK_RETURN, 0);
  PostMessageW(popup, WM_KEYUP, VK_RETURN, 0);
  return WaitFor([&] { return OpenPopupOf(processId) == nullptr; });
}

bool ChoosePopupItemByKey(DWORD processId, wchar_t key) {
  HWND popup = OpenPopupOf(processId);
  if (popup == nullptr) return false;
  PostMessageW(popup, WM_CHAR, key, 0);
  return WaitFor([&] { return OpenPopupOf(processId) == nullptr; });
}

}  // namespace kestrin::e2e
