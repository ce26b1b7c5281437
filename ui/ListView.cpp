#include "ui/ListView.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/Dpi.h"
#include "ui/GdiObject.h"

namespace kestrin::ui {

namespace {

// How many selected rows are read between two calls of the caller's `between`: a few milliseconds
// of reading, well within a pump interval, however the selection falls; few enough rows that a
// window held in slow motion by a test still reads hundreds of them each time it runs.
constexpr std::size_t kRowsBetweenCalls = 256;

// Holds the window system's drawing of a list view for a moment, not the list view's own: the
// list view goes on updating its state (its scroll bars, its column headers) and none of it is
// drawn; what was waiting to be painted, in the list and its headers, is marked again afterwards.
// The list view's own WM_SETREDRAW would instead leave its scroll bars alone and, when released,
// work them out anew and repaint all of itself.
class DrawingHeld {
 public:
  DrawingHeld(HWND list, HWND header) : list_(list), header_(header) {
    GetUpdateRgn(list_, listPending_.get(), FALSE);
    if (header_) GetUpdateRgn(header_, headerPending_.get(), FALSE);
    DefWindowProcW(list_, WM_SETREDRAW, FALSE, 0);
  }
  DrawingHeld(const DrawingHeld&) = delete;
  DrawingHeld& operator=(const DrawingHeld&) = delete;
  ~DrawingHeld() {
    DefWindowProcW(list_, WM_SETREDRAW, TRUE, 0);
    InvalidateRgn(list_, listPending_.get(), TRUE);
    if (header_) InvalidateRgn(header_, headerPending_.get(), TRUE);
  }

 private:
  HWND list_;
  HWND header_;
  Region listPending_{CreateRectRgn(0, 0, 0, 0)};
  Region headerPending_{CreateRectRgn(0, 0, 0, 0)};
};

bool HasVerticalScrollBar(HWND window) { return (GetWindowLongPtrW(window, GWL_STYLE) & WS_VSCROLL) != 0; }

// Marks the window's frame (edge and scroll bars) for painting, not its client area.
void InvalidateFrame(HWND window) {
  RECT outer{};
  GetWindowRect(window, &outer);
  POINT clientOrigin{0, 0};
  ClientToScreen(window, &clientOrigin);
  OffsetRect(&outer, -clientOrigin.x, -clientOrigin.y);
  RECT inner{};
  GetClientRect(window, &inner);
  const Region frame(CreateRectRgnIndirect(&outer));
  const Region client(CreateRectRgnIndirect(&inner));
  CombineRgn(frame.get(), frame.get(), client.get(), RGN_DIFF);
  RedrawWindow(window, nullptr, frame.get(), RDW_INVALIDATE | RDW_FRAME | RDW_NOCHILDREN);
}

}  // namespace

void ReportListView::create(Container& parent) {
  createWindow(parent, WC_LISTVIEWW, WS_VISIBLE | WS_TABSTOP | LVS_REPORT | LVS_OWNERDATA | LVS_SHOWSELALWAYS,
               WS_EX_CLIENTEDGE, L"");
  // The columns can be dragged to another order: the rows' texts are asked for by column, wherever
  // the column shows.
  const DWORD extended = LVS_EX_FULLROWSELECT | LVS_EX_DOUBLEBUFFER | LVS_EX_HEADERDRAGDROP;
  SendMessageW(handle(), LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT | LVCF_SUBITEM;
    column.fmt = columns_[i].rightAligned ? LVCFMT_RIGHT : LVCFMT_LEFT;
    column.cx = parent.scale(columns_[i].width);
    column.pszText = columns_[i].title.data();
    column.iSubItem = static_cast<int>(i);
    SendMessageW(handle(), LVM_INSERTCOLUMNW, i, reinterpret_cast<LPARAM>(&column));
  }
  tips_.attach(handle(), [this](int row, int column) {
    return onCellTip && row >= 0 ? onCellTip(static_cast<std::size_t>(row), column) : std::wstring();
  });
}

void ReportListView::showSortArrow(int column, bool descending) {
  const HWND headerWindow = header();
  const int count = static_cast<int>(SendMessageW(headerWindow, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    HDITEMW item{};
    item.mask = HDI_FORMAT;
    if (!SendMessageW(headerWindow, HDM_GETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item))) continue;
    const int before = item.fmt;
    item.fmt &= ~(HDF_SORTUP | HDF_SORTDOWN);
    if (i == column) item.fmt |= descending ? HDF_SORTDOWN : HDF_SORTUP;
    if (item.fmt != before)
      SendMessageW(headerWindow, HDM_SETITEMW, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(&item));
  }
}

void ReportListView::fitColumns(std::size_t sampleRows, int widest) {
  const UINT dpi = WindowDpi(handle());
  // The cell's margins, as cutShort counts them; a title needs room for the sort arrow as well.
  const int margin = Scale(12, dpi);
  const int arrow = Scale(16, dpi);
  const HDC dc = GetDC(handle());
  if (!dc) return;
  const HGDIOBJ oldFont = SelectObject(dc, reinterpret_cast<HFONT>(SendMessageW(handle(), WM_GETFONT, 0, 0)));
  const auto widthOf = [&](const std::wstring& text) {
    SIZE size{};
    GetTextExtentPoint32W(dc, text.c_str(), static_cast<int>(text.size()), &size);
    return static_cast<int>(size.cx);
  };
  const std::size_t rows = std::min(sampleRows, rowCount());
  for (std::size_t column = 0; column < columns_.size(); ++column) {
    int width = widthOf(columns_[column].title) + margin + arrow;
    for (std::size_t row = 0; row < rows && onGetText; ++row) {
      width = std::max(width, widthOf(onGetText(row, static_cast<int>(column))) + margin);
    }
    width = std::min(width, Scale(widest, dpi));
    SendMessageW(handle(), LVM_SETCOLUMNWIDTH, column, MAKELPARAM(width, 0));
  }
  SelectObject(dc, oldFont);
  ReleaseDC(handle(), dc);
}

bool ReportListView::cutShort(int column, const std::wstring& text) const {
  const auto width = SendMessageW(handle(), LVM_GETCOLUMNWIDTH, static_cast<WPARAM>(column), 0);
  const auto needed = SendMessageW(handle(), LVM_GETSTRINGWIDTHW, 0, reinterpret_cast<LPARAM>(text.c_str()));
  // The list keeps a margin of about half a character on each side of a cell's text, and more
  // before the first column's: 12 design pixels is the least of them.
  return needed + Scale(12, WindowDpi(handle())) > width;
}

std::size_t ReportListView::rowCount() const {
  return static_cast<std::size_t>(SendMessageW(handle(), LVM_GETITEMCOUNT, 0, 0));
}

HWND ReportListView::header() const { return reinterpret_cast<HWND>(SendMessageW(handle(), LVM_GETHEADER, 0, 0)); }

std::size_t ReportListView::topRow() const {
  return static_cast<std::size_t>(SendMessageW(handle(), LVM_GETTOPINDEX, 0, 0));
}

// Under Wine a new count makes the list view redraw both of its scroll bars at once, twice, and
// its whole frame once more when the vertical bar comes or goes, although only the vertical bar
// changes; drawn with the theme, a scroll bar takes 5 ms here. With the drawing held, a new count
// costs a few tenths of a millisecond, and the frame and the rows that came or went are painted
// once, with the window's next messages.
void ReportListView::setRowCount(std::size_t count) {
  if (refilling_) {
    refill(count);
    return;
  }
  const std::size_t before = rowCount();
  if (before == count) return;
  const std::size_t top = topRow();
  const std::size_t pageEnd = top + static_cast<std::size_t>(SendMessageW(handle(), LVM_GETCOUNTPERPAGE, 0, 0)) + 1;
  const bool hadVerticalBar = HasVerticalScrollBar(handle());
  {
    const DrawingHeld held(handle(), header());
    SendMessageW(handle(), LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  }
  if (HasVerticalScrollBar(handle()) != hadVerticalBar || topRow() != top) {
    // The rows and headers are wider or narrower, or the rows shown moved.
    RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
    return;
  }
  InvalidateFrame(handle());
  const std::size_t firstChanged = std::min(before, count);
  if (firstChanged >= pageEnd) return;
  RECT changed{};
  GetClientRect(handle(), &changed);
  RECT above{};
  above.left = LVIR_BOUNDS;
  if (firstChanged > top &&
      SendMessageW(handle(), LVM_GETITEMRECT, firstChanged - 1, reinterpret_cast<LPARAM>(&above))) {
    changed.top = above.bottom;
  }
  InvalidateRect(handle(), &changed, TRUE);
}

bool ReportListView::pageFull() const {
  const auto top = SendMessageW(handle(), LVM_GETTOPINDEX, 0, 0);
  const auto perPage = SendMessageW(handle(), LVM_GETCOUNTPERPAGE, 0, 0);
  return static_cast<LRESULT>(rowCount()) >= top + perPage;
}

void ReportListView::clearForRefill() {
  if (rowCount() > 0) {
    // The new rows are shown from the top, as in a list emptied the usual way.
    const DrawingHeld held(handle(), header());
    SendMessageW(handle(), LVM_ENSUREVISIBLE, 0, FALSE);
  }
  // The list view's own hold: it leaves its scroll bars and headers alone until released.
  SendMessageW(handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(handle(), LVM_DELETEALLITEMS, 0, 0);
  refilling_ = true;
}

void ReportListView::refill(std::size_t count) {
  refilling_ = false;
  const bool hadVerticalBar = HasVerticalScrollBar(handle());
  SendMessageW(handle(), LVM_SETITEMCOUNT, count, LVSICF_NOINVALIDATEALL | LVSICF_NOSCROLL);
  {
    // Released, the list view works out its scroll bars for the new rows, undrawn.
    const DrawingHeld held(handle(), header());
    SendMessageW(handle(), WM_SETREDRAW, TRUE, 0);
  }
  // The headers are wider or narrower only if the vertical scroll bar came or went.
  const UINT headers = HasVerticalScrollBar(handle()) != hadVerticalBar ? RDW_ALLCHILDREN : RDW_NOCHILDREN;
  RedrawWindow(handle(), nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | headers);
}

std::size_t ReportListView::selectedCount() const {
  return static_cast<std::size_t>(SendMessageW(handle(), LVM_GETSELECTEDCOUNT, 0, 0));
}

void ReportListView::selectAll() {
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  // Item -1 addresses every row at once: one call and one notification, however long the list.
  // Some list views still mark the rows one by one and invalidate each row's rectangle as they go
  // (100,000 round trips to the window system under Wine): with drawing held, one repaint follows.
  SendMessageW(handle(), WM_SETREDRAW, FALSE, 0);
  SendMessageW(handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  SendMessageW(handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(handle(), nullptr, TRUE);
}

std::optional<std::size_t> ReportListView::firstSelected() const {
  const auto index = SendMessageW(handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED);
  if (index < 0) return std::nullopt;
  return static_cast<std::size_t>(index);
}

std::vector<std::size_t> ReportListView::selectedRows(const std::function<void()>& between) const {
  std::vector<std::size_t> rows;
  rows.reserve(selectedCount());
  for (LRESULT index = -1;;) {
    index = SendMessageW(handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(index), LVNI_SELECTED);
    if (index < 0) break;
    rows.push_back(static_cast<std::size_t>(index));
    if (between && rows.size() % kRowsBetweenCalls == 0) between();
  }
  return rows;
}

void ReportListView::resetRows(std::size_t count, const std::vector<std::size_t>& rows) {
  quietSelection_ = true;
  const auto top = SendMessageW(handle(), LVM_GETTOPINDEX, 0, 0);
  const auto focused = SendMessageW(handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_FOCUSED);
  SendMessageW(handle(), WM_SETREDRAW, FALSE, 0);
  // An owner-data list keeps its selection by index, so the old selection must go before the rows
  // move up. An empty list drops it at once, where clearing it through item -1 has Wine's list
  // visit every row, and clearing it row by row costs a round of notifications a row (for 10,000
  // of 200,000 rows selected: 0.02 s against 0.3 s and 0.5 s, measured). Emptied, a list may forget
  // its scroll position, and forgets its focused row: both are put back.
  SendMessageW(handle(), LVM_SETITEMCOUNT, 0, LVSICF_NOSCROLL);
  SendMessageW(handle(), LVM_SETITEMCOUNT, count, LVSICF_NOSCROLL);
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  for (const std::size_t row : rows) {
    SendMessageW(handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
  }
  if (focused >= 0 && static_cast<std::size_t>(focused) < count) {
    item.stateMask = LVIS_FOCUSED;
    item.state = LVIS_FOCUSED;
    SendMessageW(handle(), LVM_SETITEMSTATE, static_cast<WPARAM>(focused), reinterpret_cast<LPARAM>(&item));
  }
  // Wine keeps the scroll position through the empty list; a list that does not is scrolled back.
  const auto topNow = SendMessageW(handle(), LVM_GETTOPINDEX, 0, 0);
  RECT first{};
  first.left = LVIR_BOUNDS;
  if (topNow != top && count > 0 && SendMessageW(handle(), LVM_GETITEMRECT, 0, reinterpret_cast<LPARAM>(&first))) {
    // In a report view the scroll is in pixels, rounded to whole rows.
    const auto rowsDown = std::min<LRESULT>(top, static_cast<LRESULT>(count) - 1) - topNow;
    SendMessageW(handle(), LVM_SCROLL, 0, rowsDown * (first.bottom - first.top));
  }
  SendMessageW(handle(), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(handle(), nullptr, TRUE);
  quietSelection_ = false;
  if (onSelectItem) onSelectItem();
}

std::optional<POINT> ReportListView::keyboardMenuPoint() {
  const auto next = [this](UINT flags) {
    return SendMessageW(handle(), LVM_GETNEXTITEM, static_cast<WPARAM>(-1), static_cast<LPARAM>(flags));
  };
  LRESULT row = next(LVNI_FOCUSED | LVNI_SELECTED);
  if (row < 0) row = next(LVNI_SELECTED);
  if (row < 0) row = next(LVNI_FOCUSED);
  if (row < 0) return std::nullopt;
  SendMessageW(handle(), LVM_ENSUREVISIBLE, static_cast<WPARAM>(row), FALSE);
  RECT label{};
  label.left = LVIR_LABEL;
  if (!SendMessageW(handle(), LVM_GETITEMRECT, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&label))) {
    return std::nullopt;
  }
  // A row's height into its Filename cell, on the row's middle line; kept inside the list when the
  // list is scrolled sideways.
  RECT client{};
  GetClientRect(handle(), &client);
  const LONG height = label.bottom - label.top;
  POINT at{label.left + height, label.top + height / 2};
  at.x = std::clamp(at.x, client.left, std::max(client.left, client.right - 1));
  at.y = std::clamp(at.y, client.top, std::max(client.top, client.bottom - 1));
  return at;
}

void ReportListView::fillText(NMLVDISPINFOW& info) const {
  LVITEMW& item = info.item;
  if (!(item.mask & LVIF_TEXT) || !item.pszText || item.cchTextMax <= 0) return;
  std::wstring text;
  if (onGetText && item.iItem >= 0) text = onGetText(static_cast<std::size_t>(item.iItem), item.iSubItem);
  const std::size_t length = std::min(text.size(), static_cast<std::size_t>(item.cchTextMax) - 1);
  std::copy_n(text.data(), length, item.pszText);
  item.pszText[length] = L'\0';
}

LRESULT ReportListView::findRow(const NMLVFINDITEMW& find) const {
  const LVFINDINFOW& wanted = find.lvfi;
  if (!(wanted.flags & (LVFI_STRING | LVFI_PARTIAL)) || !wanted.psz || !onGetText) return -1;
  const std::wstring_view text(wanted.psz);
  const std::size_t count = rowCount();
  const std::size_t start = find.iStart >= 0 ? static_cast<std::size_t>(find.iStart) : 0;
  // Type-ahead on the first column, from the row after the focused one, round to the top.
  for (std::size_t step = 0; step < count; ++step) {
    const std::size_t row = (start + step) % count;
    if (row < start && !(wanted.flags & LVFI_WRAP)) break;
    const std::wstring cell = onGetText(row, 0);
    const bool partial = (wanted.flags & LVFI_PARTIAL) != 0;
    if (partial ? cell.size() < text.size() : cell.size() != text.size()) continue;
    if (CompareStringW(LOCALE_USER_DEFAULT, NORM_IGNORECASE, cell.data(), static_cast<int>(text.size()), text.data(),
                       static_cast<int>(text.size())) == CSTR_EQUAL) {
      return static_cast<LRESULT>(row);
    }
  }
  return -1;
}

LRESULT ReportListView::notify(const NMHDR& header) {
  switch (header.code) {
    case LVN_GETDISPINFOW:
      fillText(*reinterpret_cast<NMLVDISPINFOW*>(const_cast<NMHDR*>(&header)));
      return 0;
    case LVN_ITEMCHANGED: {
      const auto& change = reinterpret_cast<const NMLISTVIEW&>(header);
      // Item -1 is the whole list at once (select all, deselect all).
      const bool selectionChanged = (change.uChanged & LVIF_STATE) &&
                                    (change.iItem == -1 || ((change.uOldState ^ change.uNewState) & LVIS_SELECTED));
      if (selectionChanged && onSelectItem && !quietSelection_) onSelectItem();
      return 0;
    }
    case LVN_COLUMNCLICK:
      if (onColumnClick) onColumnClick(reinterpret_cast<const NMLISTVIEW&>(header).iSubItem);
      return 0;
    case LVN_ODFINDITEMW:
      return findRow(reinterpret_cast<const NMLVFINDITEMW&>(header));
    case LVN_DELETEALLITEMS:
      // No LVN_DELETEITEM for each row: the rows live elsewhere and need no goodbye.
      return TRUE;
    case LVN_ODSTATECHANGED: {
      // A range of rows changed at once (shift-click, drag selection).
      const auto& change = reinterpret_cast<const NMLVODSTATECHANGE&>(header);
      if (((change.uOldState ^ change.uNewState) & LVIS_SELECTED) && onSelectItem && !quietSelection_) onSelectItem();
      return 0;
    }
    default:
      return 0;
  }
}

void ReportListView::dpiChanged(UINT dpi, HFONT font) {
  Control::dpiChanged(dpi, font);
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    SendMessageW(handle(), LVM_SETCOLUMNWIDTH, i, Scale(columns_[i].width, dpi));
  }
}

}  // namespace kestrin::ui
