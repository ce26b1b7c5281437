/*
 * Creates a container window that paints its own background and raised edge. Messages are first
 * offered to the child controls' routing, and what that leaves is painted here or given to
 * Windows. A DPI change passes from the panel to its children, then the layout is redone.
 */
#include "ui/Panel.h"

namespace kestrin::ui {

namespace {
constexpr wchar_t kPanelClass[] = L"KestrinPanel";
}

Panel::~Panel() {
  // The parent normally destroys the window first; a panel that outlives it must not reach a
  // destroyed object through its window procedure.
  if (handle()) SetWindowLongPtrW(handle(), GWLP_USERDATA, 0);
}

void Panel::create(Container& parent) {
  parent_ = &parent;
  // No class brush: panels of different colours share this class, so WM_ERASEBKGND fills with the
  // panel's own.
  RegisterWindowClass(kPanelClass, nullptr, nullptr, nullptr);
  createWindow(parent, kPanelClass, WS_CLIPCHILDREN, WS_EX_CONTROLPARENT, L"", this);
}

void Panel::dpiChanged(UINT dpi, HFONT font) {
  Control::dpiChanged(dpi, font);
  // Children take the new DPI and font before the layout below places them at the new scale.
  for (Control* control : controls()) control->dpiChanged(dpi, font);
  layoutControls({scale(design().width), scale(design().height)}, true);
}

LRESULT Panel::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  if (routeChildMessage(message, wParam, lParam, result)) return result;
  switch (message) {
    case WM_ERASEBKGND: {
      RECT client{};
      GetClientRect(window, &client);
      FillRect(reinterpret_cast<HDC>(wParam), &client, brush_.get());
      // Nonzero tells Windows that the background is already erased.
      return 1;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint{};
      const HDC dc = BeginPaint(window, &paint);
      RECT client{};
      GetClientRect(window, &client);
      DrawEdge(dc, &client, BDR_RAISEDINNER, BF_RECT);
      EndPaint(window, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

}  // namespace kestrin::ui
