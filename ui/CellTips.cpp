#include "ui/CellTips.h"

#include <commctrl.h>

namespace kestrin::ui {

namespace {
constexpr UINT_PTR kSubclassId = 1;
constexpr UINT_PTR kToolId = 1;
}  // namespace

CellTips::~CellTips() {
  if (list_) RemoveWindowSubclass(list_, &CellTips::ListProc, kSubclassId);
  if (tip_) DestroyWindow(tip_);
}

void CellTips::attach(HWND list, TextOf textOf) {
  list_ = list;
  textOf_ = std::move(textOf);
  tip_ =
      CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_NOPREFIX | TTS_ALWAYSTIP, CW_USEDEFAULT,
                      CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, list, nullptr, GetModuleHandleW(nullptr), nullptr);
  if (!tip_) return;
  // One tool over the whole list: the tooltip follows the mouse itself and asks for the text each
  // time it shows; the subclass closes it when the mouse enters another cell, so it opens anew.
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.uFlags = TTF_SUBCLASS;
  tool.hwnd = list_;
  tool.uId = kToolId;
  tool.rect = {0, 0, 32767, 32767};
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Long paths wrap at a width a screen can show rather than running off it.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 640);
  SetWindowSubclass(list_, &CellTips::ListProc, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

void CellTips::mouseAt(POINT at) {
  LVHITTESTINFO hit{};
  hit.pt = at;
  SendMessageW(list_, LVM_SUBITEMHITTEST, 0, reinterpret_cast<LPARAM>(&hit));
  const bool onCell = hit.iItem >= 0 && (hit.flags & LVHT_ONITEM);
  const int row = onCell ? hit.iItem : -1;
  const int column = onCell ? hit.iSubItem : -1;
  if (row == row_ && column == column_) return;
  row_ = row;
  column_ = column;
  SendMessageW(tip_, TTM_POP, 0, 0);
  // The tooltip opens again only when the mouse comes into a tool from outside it, and its one
  // tool covers the whole list: a move outside is passed to it first, so that the move that follows
  // counts as coming in and opens the new cell's tip after the usual delay.
  MSG outside{};
  outside.hwnd = list_;
  outside.message = WM_MOUSEMOVE;
  outside.lParam = MAKELPARAM(-1, -1);
  SendMessageW(tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&outside));
}

LRESULT CALLBACK CellTips::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                    DWORD_PTR self) noexcept {
  auto& tips = *reinterpret_cast<CellTips*>(self);
  try {
    switch (message) {
      case WM_MOUSEMOVE:
        tips.mouseAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
        break;
      case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        if (header.hwndFrom != tips.tip_ || header.code != TTN_GETDISPINFOW) break;
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        tips.text_ = tips.row_ >= 0 && tips.textOf_ ? tips.textOf_(tips.row_, tips.column_) : std::wstring();
        info.lpszText = tips.text_.data();
        info.szText[0] = L'\0';
        return 0;
      }
      case WM_NCDESTROY:
        RemoveWindowSubclass(window, &CellTips::ListProc, kSubclassId);
        tips.list_ = nullptr;
        tips.tip_ = nullptr;  // owned by the list: destroyed with it
        break;
      default:
        break;
    }
  } catch (...) {
    // Out of memory for a tip's text: no tip, and nothing escapes into the window system.
  }
  return DefSubclassProc(window, message, wParam, lParam);
}

}  // namespace kestrin::ui
