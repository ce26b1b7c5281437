#include "ui/CellTips.h"

#include <commctrl.h>

namespace kestrin::ui {

namespace {
constexpr UINT_PTR kToolId = 1;

bool IsMouseMessage(UINT message) { return message >= WM_MOUSEFIRST && message <= WM_MOUSELAST; }
}  // namespace

CellTips::~CellTips() {
  detach();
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
  // time it shows; the list's procedure below hands it the mouse's messages and closes it when the
  // mouse enters another cell, so it opens anew.
  TTTOOLINFOW tool{};
  tool.cbSize = sizeof(tool);
  tool.hwnd = list_;
  tool.uId = kToolId;
  tool.rect = {0, 0, 32767, 32767};
  tool.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(tip_, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&tool));
  // Long paths wrap at a width a screen can show rather than running off it.
  SendMessageW(tip_, TTM_SETMAXTIPWIDTH, 0, 640);
  // The list's procedure is replaced directly, with this object in the list's user data, rather
  // than through SetWindowSubclass or the tooltip's own TTF_SUBCLASS: Wine looks those up in the
  // window's properties, at its server, for every message the list gets (70 and 25 us a message,
  // measured), and the list gets one message for each selected row a command reads.
  SetWindowLongPtrW(list_, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(this));
  listProc_ = reinterpret_cast<WNDPROC>(
      SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&CellTips::ListProc)));
}

void CellTips::detach() {
  if (!list_ || !listProc_) return;
  // Put back only while this is the list's procedure: one set after it would be cut out. Such a
  // procedure goes on calling this one, which then finds no object and passes every message to
  // the list's class procedure, the one this was put in front of.
  if (reinterpret_cast<WNDPROC>(GetWindowLongPtrW(list_, GWLP_WNDPROC)) == &CellTips::ListProc) {
    SetWindowLongPtrW(list_, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(listProc_));
  }
  SetWindowLongPtrW(list_, GWLP_USERDATA, 0);
  listProc_ = nullptr;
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

LRESULT CALLBACK CellTips::ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  auto* tips = reinterpret_cast<CellTips*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (!tips || !tips->listProc_) {
    const auto classProc = reinterpret_cast<WNDPROC>(GetClassLongPtrW(window, GCLP_WNDPROC));
    return CallWindowProcW(classProc, window, message, wParam, lParam);
  }
  const WNDPROC next = tips->listProc_;
  try {
    if (message == WM_MOUSEMOVE) {
      tips->mouseAt({static_cast<short>(LOWORD(lParam)), static_cast<short>(HIWORD(lParam))});
    }
    if (IsMouseMessage(message) && tips->tip_) {
      MSG relayed{};
      relayed.hwnd = window;
      relayed.message = message;
      relayed.wParam = wParam;
      relayed.lParam = lParam;
      relayed.time = static_cast<DWORD>(GetMessageTime());
      const DWORD at = GetMessagePos();
      relayed.pt = {static_cast<short>(LOWORD(at)), static_cast<short>(HIWORD(at))};
      SendMessageW(tips->tip_, TTM_RELAYEVENT, 0, reinterpret_cast<LPARAM>(&relayed));
    }
    switch (message) {
      case WM_NOTIFY: {
        auto& header = *reinterpret_cast<NMHDR*>(lParam);
        if (header.hwndFrom != tips->tip_ || header.code != TTN_GETDISPINFOW) break;
        auto& info = reinterpret_cast<NMTTDISPINFOW&>(header);
        tips->text_ = tips->row_ >= 0 && tips->textOf_ ? tips->textOf_(tips->row_, tips->column_) : std::wstring();
        info.lpszText = tips->text_.data();
        info.szText[0] = L'\0';
        return 0;
      }
      case WM_NCDESTROY:
        tips->detach();
        tips->list_ = nullptr;
        tips->tip_ = nullptr;  // owned by the list: destroyed with it
        break;
      default:
        break;
    }
  } catch (...) {
    // Out of memory for a tip's text: no tip, and nothing escapes into the window system.
  }
  return CallWindowProcW(next, window, message, wParam, lParam);
}

}  // namespace kestrin::ui
