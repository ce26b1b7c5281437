// Controls placed on a form or a panel, and the containers that hold and place them.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ui/Anchors.h"

namespace kestrin::ui {

class Container;
class MessageTarget;
class PopupMenu;

// One child window with its designed place. The window is destroyed with its parent; the object
// lives as long as the form that holds it.
class Control {
 public:
  Control(int id, Bounds design, Anchors anchors) : id_(id), design_(design), anchors_(anchors) {}
  Control(const Control&) = delete;
  Control& operator=(const Control&) = delete;
  virtual ~Control() = default;

  HWND handle() const { return window_; }
  int id() const { return id_; }
  const Bounds& design() const { return design_; }
  Anchors anchors() const { return anchors_; }

  bool enabled() const { return IsWindowEnabled(window_) != FALSE; }
  void setEnabled(bool enabled) { EnableWindow(window_, enabled ? TRUE : FALSE); }
  bool visible() const { return IsWindowVisible(window_) != FALSE; }
  void setVisible(bool visible) { ShowWindow(window_, visible ? SW_SHOWNA : SW_HIDE); }
  // Hides the control and leaves what it covered to be repainted with the window's next messages.
  // Hiding it with setVisible(false) repaints at once the frames of the windows it lay on, though
  // no frame changed: under Wine a list's themed scroll bars, 5 ms each here.
  void hideForRepaint();
  std::wstring text() const;
  void setText(std::wstring_view text);

  // The place in the parent's client area, in pixels.
  Bounds bounds() const;
  void setBounds(const Bounds& bounds);
  // Paints the control and its children now, without waiting for the message loop.
  void repaintNow();
  // Paints what has changed of the control now (its pending update region).
  void paintNow() { UpdateWindow(window_); }

  // The menu that a right click or the menu key opens on the control.
  PopupMenu* popupMenu = nullptr;
  // Where the menu key or Shift+F10 opens the popup menu, in client coordinates; none for the
  // form's default place near the control's top left corner.
  virtual std::optional<POINT> keyboardMenuPoint() { return std::nullopt; }

  // What the parent passes on from the child window.
  virtual void command(WORD code) { (void)code; }
  virtual LRESULT notify(const NMHDR& header) {
    (void)header;
    return 0;
  }
  // WM_CTLCOLORSTATIC and WM_CTLCOLORBTN: the brush for the background; null leaves the colours
  // to the system.
  virtual HBRUSH colors(HDC dc, const Container& parent);
  // The DPI changed: take the new font (the place is set by the parent).
  virtual void dpiChanged(UINT dpi, HFONT font);

 protected:
  // Creates the child window and registers the control with its parent. `target` receives the
  // messages of a window class of our own.
  void createWindow(Container& parent, const wchar_t* className, DWORD style, DWORD exStyle, std::wstring_view text,
                    MessageTarget* target = nullptr);
  void forgetWindow() { window_ = nullptr; }

 private:
  HWND window_ = nullptr;
  int id_;
  Bounds design_;
  Anchors anchors_;
};

// A window that holds controls: places them by their anchors, gives them its font and colours,
// and passes their notifications to their objects.
class Container {
 public:
  explicit Container(Extent designClient) : designClient_(designClient) {}
  Container(const Container&) = delete;
  Container& operator=(const Container&) = delete;

  virtual ~Container() = default;

  virtual HWND containerHandle() const = 0;
  virtual UINT dpi() const = 0;
  virtual HFONT font() const = 0;
  virtual COLORREF backgroundColor() const = 0;
  virtual HBRUSH backgroundBrush() const = 0;

  void add(Control& control) { controls_.push_back(&control); }
  const std::vector<Control*>& controls() const { return controls_; }
  Control* controlOf(HWND window) const;
  int scale(int designPixels) const;

 protected:
  // Places the controls for a client area of `client` pixels. On a resize only the controls whose
  // place depends on the size move (a control anchored left and top keeps a place that code may
  // have given it); after a DPI change every control is placed anew.
  void layoutControls(Extent client, bool dpiChanged) const;
  // WM_COMMAND, WM_NOTIFY and WM_CTLCOLOR* from a child, passed to its object; true when handled.
  bool routeChildMessage(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) const;

 private:
  Extent designClient_;
  std::vector<Control*> controls_;
};

}  // namespace kestrin::ui
