// The plain controls of the window: label, edit box, push button and check box.
#pragma once

#include <functional>
#include <string>

#include "ui/Control.h"

namespace kestrin::ui {

class Label : public Control {
 public:
  struct Style {
    bool wordWrap = false;
    bool showAccelChar = true;         // "&" marks an accelerator instead of showing itself
    COLORREF textColor = CLR_INVALID;  // CLR_INVALID: the window text colour
    // A line too long for the label: "..." in place of the middle of a path, keeping its last
    // name whole, or of the end of other text.
    bool pathEllipsis = false;
    bool endEllipsis = false;
  };
  Label(int id, Bounds design, Anchors anchors, std::wstring caption, Style style)
      : Control(id, design, anchors), caption_(std::move(caption)), style_(style) {}
  void create(Container& parent);
  HBRUSH colors(HDC dc, const Container& parent) override;

 private:
  std::wstring caption_;
  Style style_;
};

class Edit : public Control {
 public:
  Edit(int id, Bounds design, Anchors anchors) : Control(id, design, anchors) {}
  void create(Container& parent);
};

class Button : public Control {
 public:
  Button(int id, Bounds design, Anchors anchors, std::wstring caption)
      : Control(id, design, anchors), caption_(std::move(caption)) {}
  void create(Container& parent);
  void command(WORD code) override;

  std::function<void()> onClick;

 private:
  std::wstring caption_;
};

class CheckBox : public Control {
 public:
  CheckBox(int id, Bounds design, Anchors anchors, std::wstring caption)
      : Control(id, design, anchors), caption_(std::move(caption)) {}
  void create(Container& parent);
  bool checked() const;
  void setChecked(bool checked);

 private:
  std::wstring caption_;
};

}  // namespace kestrin::ui
