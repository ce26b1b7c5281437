// A panel: a plain raised area of its own colour that holds other controls.
#pragma once

#include "ui/Control.h"
#include "ui/GdiObject.h"
#include "ui/MessageTarget.h"

namespace kestrin::ui {

// The control side places the panel in its parent, the container side serves its children.
// MessageTarget is a private base, so outside code cannot treat a panel as one.
class Panel : public Control, public Container, private MessageTarget {
 public:
  Panel(int id, Bounds design, Anchors anchors, COLORREF color)
      : Control(id, design, anchors),
        Container({design.width, design.height}),
        color_(color),
        brush_(CreateSolidBrush(color)) {}
  ~Panel();
  void create(Container& parent);

  HWND containerHandle() const override { return handle(); }
  // Before create() there is no parent to ask, so this gives 96, the Windows value for 100%
  // scaling.
  UINT dpi() const override { return parent_ ? parent_->dpi() : 96; }
  HFONT font() const override { return parent_ ? parent_->font() : nullptr; }
  COLORREF backgroundColor() const override { return color_; }
  HBRUSH backgroundBrush() const override { return brush_.get(); }

  void dpiChanged(UINT dpi, HFONT font) override;

 private:
  LRESULT handleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) override;
  void windowDestroyed() override { forgetWindow(); }

  // Not owned; null until create(), after which dpi() and font() need it alive.
  Container* parent_ = nullptr;
  COLORREF color_;
  Brush brush_;
};

}  // namespace kestrin::ui
