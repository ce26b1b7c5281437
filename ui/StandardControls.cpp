/*
 * Creates the window's plain controls from system classes and links them to their messages. Each
 * create() turns the control's settings into window styles; afterwards the check box keeps its
 * state in the system control itself.
 */
#include "ui/StandardControls.h"

namespace kestrin::ui {

void Label::create(Container& parent) {
  DWORD style = WS_VISIBLE | (style_.wordWrap ? SS_LEFT : SS_LEFTNOWORDWRAP);
  // Otherwise "A&B" would show as "AB" with the B marked.
  if (!style_.showAccelChar) style |= SS_NOPREFIX;
  if (style_.pathEllipsis) style |= SS_PATHELLIPSIS;
  if (style_.endEllipsis) style |= SS_ENDELLIPSIS;
  createWindow(parent, L"STATIC", style, 0, caption_);
}

// Sets only the text colour; the brush still comes from the base class.
HBRUSH Label::colors(HDC dc, const Container& parent) {
  if (style_.textColor != CLR_INVALID) SetTextColor(dc, style_.textColor);
  return Control::colors(dc, parent);
}

void Edit::create(Container& parent) {
  createWindow(parent, L"EDIT", WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, WS_EX_CLIENTEDGE, L"");
}

void Button::create(Container& parent) {
  createWindow(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, 0, caption_);
}

// The test of onClick matters, as calling an empty std::function throws.
void Button::command(WORD code) {
  if (code == BN_CLICKED && onClick) onClick();
}

void CheckBox::create(Container& parent) {
  createWindow(parent, L"BUTTON", WS_VISIBLE | WS_TABSTOP | BS_AUTOCHECKBOX, 0, caption_);
}

bool CheckBox::checked() const { return SendMessageW(handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

void CheckBox::setChecked(bool checked) {
  SendMessageW(handle(), BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

}  // namespace kestrin::ui
