/*
 * Drives a list view of another process by sending it messages, with any record or text they point
 * to placed in a RemoteBuffer. Plain numbers come back as the message result, while texts, columns
 * and rectangles are read back from the buffer afterwards. Text buffers share one layout: the
 * record first, then the characters, with the record's text pointer aimed just behind itself.
 * Methods that read several cells allocate one such buffer and reuse it for each cell.
 */
#include "driver/RemoteListView.h"

#include <commctrl.h>

#include <cstddef>
#include <stdexcept>

#include "driver/RemoteBuffer.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

// Capacity of the text area behind a record, in wchar_t units with the terminator included.
constexpr int kTextUnits = 1024;

}  // namespace

int RemoteListView::RowCount() const { return static_cast<int>(SendOrThrow(list_, LVM_GETITEMCOUNT)); }

int RemoteListView::SelectedCount() const { return static_cast<int>(SendOrThrow(list_, LVM_GETSELECTEDCOUNT)); }

bool RemoteListView::IsSelected(int row) const {
  return (SendOrThrow(list_, LVM_GETITEMSTATE, static_cast<WPARAM>(row), LVIS_SELECTED) & LVIS_SELECTED) != 0;
}

std::vector<int> RemoteListView::SelectedRows() const {
  std::vector<int> rows;
  // The search begins after the row it is given, so -1 starts it at row 0 and each hit is the next
  // starting point. With rows 2 and 5 selected, the answers are 2, 5 and -1, which ends the loop.
  for (int row = -1;;) {
    row = static_cast<int>(SendOrThrow(list_, LVM_GETNEXTITEM, static_cast<WPARAM>(row), LVNI_SELECTED));
    if (row < 0) return rows;
    rows.push_back(row);
  }
}

std::vector<ListColumn> RemoteListView::Columns() const {
  std::vector<ListColumn> columns;
  RemoteBuffer buffer(process_, sizeof(LVCOLUMNW) + kTextUnits * sizeof(wchar_t));
  // No count is asked for: the first index that the control refuses ends the loop.
  for (int index = 0;; ++index) {
    LVCOLUMNW column{};
    column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_FMT;
    // An address in the other process: it is only computed here and must not be dereferenced on
    // this side.
    column.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(buffer.address()) + sizeof(LVCOLUMNW));
    column.cchTextMax = kTextUnits;
    // The control writes its answer over this record, so it is put afresh for each column.
    buffer.Put(column);
    // Clears the start of the text area, which may still hold the previous column's title, so that
    // a column that supplies no text reads as empty.
    buffer.Put(L'\0', sizeof(LVCOLUMNW));
    if (!SendOrThrow(list_, LVM_GETCOLUMNW, static_cast<WPARAM>(index), buffer.lparam())) return columns;
    column = buffer.Get<LVCOLUMNW>();
    std::wstring title(kTextUnits, L'\0');
    buffer.Read(title.data(), title.size() * sizeof(wchar_t), sizeof(LVCOLUMNW));
    // The message reports success but no length, so the whole area is read and cut at the first
    // terminator.
    title.resize(title.find(L'\0'));
    columns.push_back(ListColumn{title, column.cx, column.fmt});
  }
}

// A list view has no message for its number of columns, so its header control is asked.
int RemoteListView::ColumnCount() const { return static_cast<int>(SendOrThrow(Header(), HDM_GETITEMCOUNT)); }

std::wstring RemoteListView::Text(int row, int column) const {
  RemoteBuffer buffer(process_, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
  return TextThrough(buffer, row, column);
}

std::wstring RemoteListView::TextThrough(const RemoteBuffer& buffer, int row, int column) const {
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = reinterpret_cast<wchar_t*>(static_cast<char*>(buffer.address()) + sizeof(LVITEMW));
  item.cchTextMax = kTextUnits;
  buffer.Put(item);
  const auto length =
      static_cast<size_t>(SendOrThrow(list_, LVM_GETITEMTEXTW, static_cast<WPARAM>(row), buffer.lparam()));
  // One unit is kept for the terminator: a length of 1023 passes, 1024 throws.
  if (length >= static_cast<size_t>(kTextUnits)) throw std::runtime_error("list text too long");
  std::wstring text(length, L'\0');
  buffer.Read(text.data(), length * sizeof(wchar_t), sizeof(LVITEMW));
  return text;
}

std::vector<std::wstring> RemoteListView::Row(int row) const {
  RemoteBuffer buffer(process_, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
  return RowThrough(buffer, row, ColumnCount());
}

std::vector<std::wstring> RemoteListView::RowThrough(const RemoteBuffer& buffer, int row, int columns) const {
  std::vector<std::wstring> texts;
  for (int column = 0; column < columns; ++column) texts.push_back(TextThrough(buffer, row, column));
  return texts;
}

std::vector<std::wstring> RemoteListView::ColumnTexts(int column, int count) const {
  RemoteBuffer buffer(process_, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
  if (count < 0) count = RowCount();
  std::vector<std::wstring> texts;
  for (int row = 0; row < count; ++row) texts.push_back(TextThrough(buffer, row, column));
  return texts;
}

std::vector<std::vector<std::wstring>> RemoteListView::Rows() const {
  RemoteBuffer buffer(process_, sizeof(LVITEMW) + kTextUnits * sizeof(wchar_t));
  // Asked once for the whole table, as each count costs two messages: one to find the header and
  // one to count.
  const int columns = ColumnCount();
  std::vector<std::vector<std::wstring>> rows;
  const int count = RowCount();
  for (int row = 0; row < count; ++row) rows.push_back(RowThrough(buffer, row, columns));
  return rows;
}

void RemoteListView::Select(int row, bool selected) const {
  RemoteBuffer buffer(process_, sizeof(LVITEMW));
  LVITEMW item{};
  // The mask limits the change to the selection bit, so the focus and other states of the row stay
  // as they are. A row of -1 would apply the change to every item.
  item.stateMask = LVIS_SELECTED;
  item.state = selected ? LVIS_SELECTED : 0u;
  buffer.Put(item);
  if (!SendOrThrow(list_, LVM_SETITEMSTATE, static_cast<WPARAM>(row), buffer.lparam())) {
    throw std::runtime_error("LVM_SETITEMSTATE failed for row " + std::to_string(row));
  }
}

RECT RemoteListView::RowRect(int row) const {
  RemoteBuffer buffer(process_, sizeof(RECT));
  RECT rect{};
  // On input, `left` carries the code for which part of the row is wanted; the answer then
  // overwrites it, so the record must be written before the message and read after it.
  rect.left = LVIR_BOUNDS;
  buffer.Put(rect);
  if (!SendOrThrow(list_, LVM_GETITEMRECT, static_cast<WPARAM>(row), buffer.lparam())) {
    throw std::runtime_error("LVM_GETITEMRECT failed for row " + std::to_string(row));
  }
  return buffer.Get<RECT>();
}

HWND RemoteListView::Header() const { return reinterpret_cast<HWND>(SendOrThrow(list_, LVM_GETHEADER)); }

int RemoteListView::StringWidth(const std::wstring& text) const {
  // The extra unit holds the terminator by which the control finds the end of the text.
  RemoteBuffer buffer(process_, (text.size() + 1) * sizeof(wchar_t));
  buffer.Write(text.c_str(), (text.size() + 1) * sizeof(wchar_t));
  return static_cast<int>(SendOrThrow(list_, LVM_GETSTRINGWIDTHW, 0, buffer.lparam()));
}

DWORD RemoteListView::ExtendedStyle() const {
  return static_cast<DWORD>(SendOrThrow(list_, LVM_GETEXTENDEDLISTVIEWSTYLE));
}

}  // namespace kestrin::e2e
