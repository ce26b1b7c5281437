/*
 * Creates child windows scaled from their design values, and lets a container place them and pass
 * their messages on. createWindow is the point where the two meet: it makes the window and
 * registers the control, and from then on the container's layout and message routing find it in
 * that one list. Layout starts from the design values, while routing matches the window handle
 * that a message carries.
 */
#include "ui/Control.h"

#include <commctrl.h>

#include <stdexcept>

#include "ui/Dpi.h"
#include "ui/MessageTarget.h"

namespace kestrin::ui {

// The reported length may be more than the text needs, so the buffer takes that length plus the
// terminator and is then cut to the count really copied. A failed or empty read gives an empty
// string.
std::wstring Control::text() const {
  const int length = GetWindowTextLengthW(window_);
  std::wstring text(static_cast<std::size_t>(length) + 1, L'\0');
  const int copied = GetWindowTextW(window_, text.data(), length + 1);
  text.resize(static_cast<std::size_t>(copied > 0 ? copied : 0));
  return text;
}

void Control::setText(std::wstring_view text) { SetWindowTextW(window_, std::wstring(text).c_str()); }

Bounds Control::bounds() const {
  RECT rect{};
  GetWindowRect(window_, &rect);
  // GetWindowRect answers in screen coordinates; both corners are mapped to the parent's client
  // area, the coordinates that setBounds takes.
  MapWindowPoints(nullptr, GetParent(window_), reinterpret_cast<POINT*>(&rect), 2);
  return {rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top};
}

void Control::setBounds(const Bounds& bounds) {
  SetWindowPos(window_, nullptr, bounds.left, bounds.top, bounds.width, bounds.height, SWP_NOZORDER | SWP_NOACTIVATE);
}

void Control::hideForRepaint() {
  const Bounds covered = bounds();
  SetWindowPos(window_, nullptr, 0, 0, 0, 0,
               SWP_HIDEWINDOW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
  // SWP_NOREDRAW leaves the uncovered area unpainted, so it is marked by hand on the parent and
  // its children. Without RDW_UPDATENOW the painting waits for later messages.
  const RECT area{covered.left, covered.top, covered.left + covered.width, covered.top + covered.height};
  RedrawWindow(GetParent(window_), &area, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

void Control::repaintNow() {
  RedrawWindow(window_, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
}

HBRUSH Control::colors(HDC dc, const Container& parent) {
  // The control draws its text on this colour, which has to match the brush or the text would
  // stand in a box of its own.
  SetBkColor(dc, parent.backgroundColor());
  return parent.backgroundBrush();
}

void Control::dpiChanged(UINT dpi, HFONT font) {
  (void)dpi;
  // FALSE asks for no redraw: Form::onDpiChanged hands out the fonts first and then places every
  // control anew.
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(font), FALSE);
}

void Control::createWindow(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle,
                           std::wstring_view text, MessageTarget* target) {
  // At 144 dpi a design width of 100 becomes 150 pixels.
  const Bounds placed{parent.scale(design_.left), parent.scale(design_.top), parent.scale(design_.width),
                      parent.scale(design_.height)};
  // Overlapping siblings (the busy panel over the list) must not paint over each other.
  window_ = CreateWindowExW(exStyle, className, std::wstring(text).c_str(), style | WS_CHILD | WS_CLIPSIBLINGS,
                            placed.left, placed.top, placed.width, placed.height, parent.containerHandle(),
                            reinterpret_cast<HMENU>(static_cast<INT_PTR>(id_)), GetModuleHandleW(nullptr), target);
  if (!window_) throw std::runtime_error("A control of the window could not be created.");
  SendMessageW(window_, WM_SETFONT, reinterpret_cast<WPARAM>(parent.font()), FALSE);
  // Reached only with a window made, since a failure throws above. The container keeps a plain
  // pointer, so the control must outlive its use there.
  parent.add(*this);
}

Control* Container::controlOf(HWND window) const {
  for (Control* control : controls_) {
    if (control->handle() == window) return control;
  }
  return nullptr;
}

int Container::scale(int designPixels) const { return Scale(designPixels, dpi()); }

void Container::layoutControls(Extent client, bool dpiChanged) const {
  const UINT currentDpi = dpi();
  const auto scaleFn = [currentDpi](int value) { return Scale(value, currentDpi); };
  for (Control* control : controls_) {
    if (!dpiChanged && control->anchors() == kAnchorLeftTop) continue;
    const Bounds before = control->bounds();
    // Worked out from the design rather than from the present bounds, so rounding does not add up
    // over many resizes.
    const Bounds placed = PlaceAnchored(control->design(), control->anchors(), designClient_, client, scaleFn);
    control->setBounds(placed);
    // A control repaints only what a new size uncovers, but a word-wrapped label lays its text out
    // anew and a stretched control draws its edges elsewhere: what it showed before is stale (a
    // label widened kept its old second line on screen). Repainted whole, children included.
    if (placed.width != before.width || placed.height != before.height) {
      RedrawWindow(control->handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    }
  }
}

bool Container::routeChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const {
  switch (message) {
    case WM_COMMAND:
      if (Control* control = controlOf(reinterpret_cast<HWND>(lParam))) {
        control->command(HIWORD(wParam));
        result = 0;
        return true;
      }
      // An unknown sender is left unhandled, and Form::handleMessage then gives the message to
      // DefWindowProcW.
      return false;
    case WM_NOTIFY: {
      const auto* header = reinterpret_cast<const NMHDR*>(lParam);
      if (Control* control = controlOf(header->hwndFrom)) {
        result = control->notify(*header);
        return true;
      }
      return false;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      if (Control* control = controlOf(reinterpret_cast<HWND>(lParam))) {
        if (const HBRUSH brush = control->colors(reinterpret_cast<HDC>(wParam), *this)) {
          result = reinterpret_cast<LRESULT>(brush);
          return true;
        }
      }
      return false;
    default:
      return false;
  }
}

}  // namespace kestrin::ui
