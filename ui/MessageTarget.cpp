/*
 * Ties a window to the C++ object passed as its create parameter. WM_NCCREATE stores the object's
 * pointer in the window's user data, later messages read it back and go to handleMessage(), and
 * WM_NCDESTROY cuts the tie.
 */
#include "ui/MessageTarget.h"

#include "ui/Application.h"

namespace kestrin::ui {

LRESULT CALLBACK MessageTarget::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  MessageTarget* target = nullptr;
  if (message == WM_NCCREATE) {
    target = static_cast<MessageTarget*>(reinterpret_cast<CREATESTRUCTW*>(lParam)->lpCreateParams);
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(target));
  } else {
    target = reinterpret_cast<MessageTarget*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  }
  // Some messages, such as WM_GETMINMAXINFO for an overlapped window, come before WM_NCCREATE,
  // when no pointer is stored yet.
  if (!target) return DefWindowProcW(window, message, wParam, lParam);
  if (message == WM_NCDESTROY) {
    // Cleared before windowDestroyed(), so a message arriving from here on gets default handling
    // instead of reaching the object.
    SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    target->windowDestroyed();
    return DefWindowProcW(window, message, wParam, lParam);
  }
  try {
    return target->handleMessage(window, message, wParam, lParam);
  } catch (...) {
    ReportUnexpectedFailure(window);
    return DefWindowProcW(window, message, wParam, lParam);
  }
}

const wchar_t* RegisterWindowClass(const wchar_t* className, HBRUSH background, HICON icon, HICON smallIcon) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  WNDCLASSEXW existing{};
  existing.cbSize = sizeof existing;
  // A name already registered keeps its first brush and icons: those passed now are ignored.
  if (GetClassInfoExW(instance, className, &existing)) return className;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = &MessageTarget::WindowProc;
  wc.hInstance = instance;
  wc.hIcon = icon;
  wc.hIconSm = smallIcon;
  wc.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  wc.hbrBackground = background;
  wc.lpszClassName = className;
  RegisterClassExW(&wc);
  return className;
}

}  // namespace kestrin::ui
