// A report list view of another process: its columns, rows and selection, read and changed through
// list view messages whose records live in that process.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kestrin::e2e {

class RemoteBuffer;

struct ListColumn {
  std::wstring title;
  int width;
  int format;  // LVCFMT_LEFT, LVCFMT_RIGHT or LVCFMT_CENTER in the low bits
};

class RemoteListView {
 public:
  RemoteListView(HWND list, HANDLE process) : list_(list), process_(process) {}

  HWND window() const { return list_; }
  int RowCount() const;
  int SelectedCount() const;
  bool IsSelected(int row) const;
  std::vector<int> SelectedRows() const;

  std::vector<ListColumn> Columns() const;
  int ColumnCount() const;
  std::wstring Text(int row, int column) const;
  std::vector<std::wstring> Row(int row) const;
  std::vector<std::vector<std::wstring>> Rows() const;
  // One column's text of the first `count` rows (of every row when negative), read through one
  // buffer: thousands of rows in a few seconds.
  std::vector<std::wstring> ColumnTexts(int column, int count = -1) const;

  // As LVM_SETITEMSTATE does it, so the list tells its owner as for a click.
  void Select(int row, bool selected) const;

  // The row's bounds in the list's client coordinates.
  RECT RowRect(int row) const;
  HWND Header() const;
  // Width of a text in the list's font.
  int StringWidth(const std::wstring& text) const;
  DWORD ExtendedStyle() const;

 private:
  std::wstring TextThrough(const RemoteBuffer& buffer, int row, int column) const;
  std::vector<std::wstring> RowThrough(const RemoteBuffer& buffer, int row, int columns) const;

  HWND list_;
  HANDLE process_;
};

}  // namespace kestrin::e2e
