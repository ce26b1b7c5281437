// A top-level window designed like a form: caption, designed position, client size at 96 dpi,
// the button-face colour, one font for its controls, anchored controls, key preview and popup
// menus on its controls. Per-monitor DPI aware: everything is rescaled when the DPI changes.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "ui/Control.h"
#include "ui/GdiObject.h"
#include "ui/MessageTarget.h"

namespace kestrin::ui {

class PopupMenu;

struct FormDesign {
  const wchar_t* className;
  std::wstring caption;
  POINT position;  // outer top-left corner on the screen, used as is
  Extent client;   // design pixels
  const wchar_t* fontName;
  int fontHeight;  // design pixels, negative for the character height as in LOGFONT
};

class Form : public Container, private MessageTarget {
 public:
  explicit Form(const FormDesign& design);
  ~Form();

  HWND handle() const { return window_; }
  void show(int showCommand);
  Extent clientSize() const;

  HWND containerHandle() const override { return window_; }
  UINT dpi() const override { return dpi_; }
  HFONT font() const override { return font_.get(); }
  COLORREF backgroundColor() const override { return GetSysColor(COLOR_BTNFACE); }
  HBRUSH backgroundBrush() const override { return GetSysColorBrush(COLOR_BTNFACE); }

  // Key preview: when on, the form sees every character typed in any of its controls before the
  // control does, and Esc as the character 27; the handler may change it, or set it to 0 to
  // swallow it.
  bool keyPreview = false;
  std::function<void(wchar_t& key)> onKeyPress;
  // A key pressed in the form or any of its controls (the virtual key, and whether Alt is held),
  // before the control or the dialog keys see it; true when the handler took it, and then nothing
  // else sees it.
  std::function<bool(WPARAM key, bool alt)> onKeyDown;
  // Called by the application's message loop for each message it takes; true when the message
  // was consumed.
  bool previewMessage(MSG& message);

  // A file or folder dragged from Explorer and dropped on the window, once acceptDrops() was called:
  // the first of them, when several are dropped.
  std::function<void(const std::wstring& path)> onDropPath;
  void acceptDrops();

  // Menus whose commands come to this form.
  void addMenu(PopupMenu& menu) { menus_.push_back(&menu); }

 protected:
  // The derived form calls this once its controls exist: fonts, places and the first focus.
  void controlsCreated();

 private:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) final;
  void windowDestroyed() override { window_ = nullptr; }
  void makeFont();
  void onDpiChanged(UINT dpi, const RECT& suggested);
  void onContextMenu(HWND clicked, LPARAM position);
  // WM_DROPFILES: its WPARAM is the drop handle.
  void onDropFiles(WPARAM dropHandle);
  bool onMenuCommand(int id);

  HWND window_ = nullptr;
  UINT dpi_;
  std::wstring fontName_;
  int fontHeight_;
  Font font_;
  HWND lastFocus_ = nullptr;
  std::vector<PopupMenu*> menus_;
};

}  // namespace kestrin::ui
