#include "shell/MenuCallbackWindow.h"

#include "shell/ItemProp.h"

namespace kestrin::shell {

LRESULT CALLBACK MenuCallbackWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
    return DefWindowProcW(window, message, wParam, lParam);
  }
  if (message != WM_INITMENUPOPUP && message != WM_DRAWITEM && message != WM_MEASUREITEM) {
    return DefWindowProcW(window, message, wParam, lParam);
  }
  // What the menu itself answers is of no use to the menu's owner: the system goes on either way.
  if (const auto* menu = reinterpret_cast<const ItemContextMenu*>(GetWindowLongPtrW(window, GWLP_USERDATA))) {
    if (HasContextMenu3() && menu->menu3) {
      LRESULT unused = 0;
      menu->menu3->HandleMenuMsg2(message, wParam, lParam, &unused);
    } else if (menu->menu2) {
      menu->menu2->HandleMenuMsg(message, wParam, lParam);
    }
  }
  return message == WM_INITMENUPOPUP ? 0 : TRUE;
}

MenuCallbackWindow::MenuCallbackWindow(const ItemContextMenu& menu) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSW windowClass{};
  windowClass.style = CS_PARENTDC;
  windowClass.lpfnWndProc = &MenuCallbackWndProc;
  windowClass.hInstance = instance;
  windowClass.lpszClassName = kMenuCallbackClass;
  // Registered at the first popup and kept until the program ends: a second registration fails
  // because the class exists, which is all it would have made sure of.
  RegisterClassW(&windowClass);
  window_ = CreateWindowExW(0, kMenuCallbackClass, kMenuCallbackTitle, WS_POPUPWINDOW, 0, 0, 0, 0, nullptr, nullptr,
                            instance, const_cast<ItemContextMenu*>(&menu));
}

MenuCallbackWindow::~MenuCallbackWindow() {
  if (window_) DestroyWindow(window_);
}

}  // namespace kestrin::shell
