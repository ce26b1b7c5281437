#include "ui/Form.h"

#include <shellapi.h>

#include <stdexcept>

#include "ui/Application.h"
#include "ui/Dpi.h"
#include "ui/PopupMenu.h"

namespace kestrin::ui {

namespace {
constexpr DWORD kFormStyle = WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN;
constexpr DWORD kFormExStyle = WS_EX_CONTROLPARENT;
// The program's icon, by the resource number every program of ours gives it.
constexpr int kProgramIconId = 1;
}  // namespace

Form::Form(const FormDesign& design)
    : Container(design.client), dpi_(ScreenDpi()), fontName_(design.fontName), fontHeight_(design.fontHeight) {
  const HINSTANCE instance = GetModuleHandleW(nullptr);
  const auto loadIcon = [instance](int metricX, int metricY) {
    return static_cast<HICON>(LoadImageW(instance, MAKEINTRESOURCEW(kProgramIconId), IMAGE_ICON,
                                         GetSystemMetrics(metricX), GetSystemMetrics(metricY), LR_SHARED));
  };
  RegisterWindowClass(design.className, reinterpret_cast<HBRUSH>(static_cast<INT_PTR>(COLOR_BTNFACE + 1)),
                      loadIcon(SM_CXICON, SM_CYICON), loadIcon(SM_CXSMICON, SM_CYSMICON));
  makeFont();
  RECT outer{0, 0, Scale(design.client.width, dpi_), Scale(design.client.height, dpi_)};
  AdjustWindowRectForDpi(outer, kFormStyle, kFormExStyle, dpi_);
  window_ = CreateWindowExW(kFormExStyle, design.className, design.caption.c_str(), kFormStyle, design.position.x,
                            design.position.y, outer.right - outer.left, outer.bottom - outer.top, nullptr, nullptr,
                            instance, static_cast<MessageTarget*>(this));
  if (!window_) throw std::runtime_error("The main window could not be created.");
  // The window may have come up on a monitor of another DPI than the screen's default.
  if (const UINT windowDpi = WindowDpi(window_); windowDpi != dpi_) {
    dpi_ = windowDpi;
    makeFont();
    RECT client{0, 0, Scale(design.client.width, dpi_), Scale(design.client.height, dpi_)};
    AdjustWindowRectForDpi(client, kFormStyle, kFormExStyle, dpi_);
    SetWindowPos(window_, nullptr, 0, 0, client.right - client.left, client.bottom - client.top,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
}

Form::~Form() {
  if (window_) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

void Form::show(int showCommand) {
  ShowWindow(window_, showCommand);
  UpdateWindow(window_);
}

Extent Form::clientSize() const {
  RECT client{};
  GetClientRect(window_, &client);
  return {client.right, client.bottom};
}

void Form::makeFont() {
  font_.reset(CreateFontW(Scale(fontHeight_, dpi_), 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_DONTCARE,
                          fontName_.c_str()));
}

void Form::controlsCreated() {
  layoutControls(clientSize(), true);
  // The first control in the tab order gets the focus when the form is first activated.
  lastFocus_ = GetNextDlgTabItem(window_, nullptr, FALSE);
}

bool Form::previewMessage(MSG& message) {
  if (!window_ || (message.hwnd != window_ && !IsChild(window_, message.hwnd))) return false;
  // Esc never becomes a character: the dialog keys would take it as IDCANCEL first.
  if (message.message == WM_KEYDOWN && message.wParam == VK_ESCAPE && keyPreview && onKeyPress) {
    wchar_t key = VK_ESCAPE;
    onKeyPress(key);
    if (key == 0) return true;
  }
  if ((message.message == WM_KEYDOWN || message.message == WM_SYSKEYDOWN) && onKeyDown) {
    constexpr LPARAM kAltHeld = LPARAM{1} << 29;
    if (onKeyDown(message.wParam, message.message == WM_SYSKEYDOWN && (message.lParam & kAltHeld))) return true;
  }
  if (message.message == WM_CHAR && keyPreview && onKeyPress) {
    auto key = static_cast<wchar_t>(message.wParam);
    onKeyPress(key);
    if (key == 0) return true;
    message.wParam = key;
  }
  // Tab and the arrow keys move between controls; Alt with an underlined letter presses its button.
  return IsDialogMessageW(window_, &message) != FALSE;
}

void Form::onDpiChanged(UINT dpi, const RECT& suggested) {
  dpi_ = dpi;
  makeFont();
  for (Control* control : controls()) control->dpiChanged(dpi_, font_.get());
  SetWindowPos(window_, nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  layoutControls(clientSize(), true);
}

void Form::onContextMenu(HWND clicked, LPARAM position) {
  Control* control = controlOf(clicked);
  if (!control || !control->popupMenu) return;
  POINT at{static_cast<short>(LOWORD(position)), static_cast<short>(HIWORD(position))};
  // From the keyboard the position is (-1, -1): its two halves tell, whatever the upper half of a
  // 64-bit LPARAM holds.
  if (at.x == -1 && at.y == -1) {
    at = control->keyboardMenuPoint().value_or(POINT{Scale(8, dpi_), Scale(8, dpi_)});
    ClientToScreen(clicked, &at);
  }
  control->popupMenu->popup(window_, at);
}

void Form::acceptDrops() { DragAcceptFiles(window_, TRUE); }

void Form::onDropFiles(WPARAM dropHandle) {
  const auto drop = reinterpret_cast<HDROP>(dropHandle);
  std::wstring path;
  if (DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0) > 0) {
    const UINT length = DragQueryFileW(drop, 0, nullptr, 0);
    path.resize(length + 1);
    path.resize(DragQueryFileW(drop, 0, path.data(), length + 1));
  }
  DragFinish(drop);
  if (!path.empty() && onDropPath) onDropPath(path);
}

bool Form::onMenuCommand(int id) {
  for (PopupMenu* menu : menus_) {
    if (menu->click(id)) return true;
  }
  return false;
}

LRESULT Form::handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  LRESULT result = 0;
  switch (message) {
    case WM_COMMAND:
      // From a menu: no control handle, notification code 0.
      if (lParam == 0 && HIWORD(wParam) == 0 && onMenuCommand(LOWORD(wParam))) return 0;
      // Enter on a focused button inside a panel: the dialog keys send its click to the form, not
      // to the panel that holds the button and routes its clicks.
      if (const HWND from = reinterpret_cast<HWND>(lParam); from && IsChild(window, from)) {
        if (const HWND holder = GetParent(from); holder && holder != window) {
          return SendMessageW(holder, message, wParam, lParam);
        }
      }
      break;
    case WM_SIZE:
      if (wParam != SIZE_MINIMIZED) layoutControls({LOWORD(lParam), HIWORD(lParam)}, false);
      return 0;
    case WM_DPICHANGED:
      onDpiChanged(HIWORD(wParam), *reinterpret_cast<const RECT*>(lParam));
      return 0;
    case WM_DROPFILES:
      onDropFiles(wParam);
      return 0;
    case WM_CONTEXTMENU:
      onContextMenu(reinterpret_cast<HWND>(wParam), lParam);
      return 0;
    case WM_SETCURSOR:
      if (Application* app = Application::currentOrNull(); app && app->screenCursor()) {
        SetCursor(app->screenCursor());
        return TRUE;
      }
      break;
    case WM_ACTIVATE:
      // Keep the focused control across switches to other windows, as a dialog does.
      if (LOWORD(wParam) == WA_INACTIVE) {
        if (const HWND focus = GetFocus(); focus && IsChild(window, focus)) lastFocus_ = focus;
      } else if (lastFocus_ && IsWindow(lastFocus_) && IsWindowEnabled(lastFocus_)) {
        SetFocus(lastFocus_);
        return 0;
      }
      break;
    case WM_CLOSE:
      // The program ends when the message loop next looks; a running command sees the request at
      // its next pump and stops after the entry in hand.
      PostQuitMessage(0);
      return 0;
    default:
      break;
  }
  if (routeChildMessage(message, wParam, lParam, result)) return result;
  return DefWindowProcW(window, message, wParam, lParam);
}

}  // namespace kestrin::ui
