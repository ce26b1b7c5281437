// The hidden window that owns a tracked context menu. The menu's own items (submenus filled when
// they open, items that the shell draws itself) need the menu messages that only the owner of a
// tracked menu receives; this window hands them to the context menu.
#pragma once

#include <windows.h>

#include "shell/ItemContextMenu.h"

namespace kestrin::shell {

inline constexpr wchar_t kMenuCallbackClass[] = L"ItemPropMenuCallbackHelper";
inline constexpr wchar_t kMenuCallbackTitle[] = L"ItemPropCallbackProcessor";

// The window procedure of the class: WM_INITMENUPOPUP, WM_DRAWITEM and WM_MEASUREITEM go to the
// context menu (IContextMenu3 when the menu of the latest call has it, else IContextMenu2); every
// other message to DefWindowProcW.
LRESULT CALLBACK MenuCallbackWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;

class MenuCallbackWindow {
 public:
  // Registers the class when it is not yet (it stays registered until the program ends) and
  // creates the window, never shown, pointing at `menu` without a reference of its own: the window
  // must be destroyed before the menu is released. handle() is null when creation failed.
  explicit MenuCallbackWindow(const ItemContextMenu& menu);
  MenuCallbackWindow(const MenuCallbackWindow&) = delete;
  MenuCallbackWindow& operator=(const MenuCallbackWindow&) = delete;
  ~MenuCallbackWindow();

  HWND handle() const { return window_; }

 private:
  HWND window_ = nullptr;
};

}  // namespace kestrin::shell
