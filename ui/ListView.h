// A report list view over rows that live elsewhere (an owner-data list): the list keeps only the
// row count and the selection, and asks for a cell's text when it paints it, so hundreds of
// thousands of rows cost no memory in the list and no time until they are seen.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "ui/CellTips.h"
#include "ui/Control.h"

namespace kestrin::ui {

struct ListColumn {
  std::wstring title;
  int width = 0;  // design pixels
  bool rightAligned = false;
};

class ReportListView : public Control {
 public:
  ReportListView(int id, Bounds design, Anchors anchors, std::vector<ListColumn> columns)
      : Control(id, design, anchors), columns_(std::move(columns)) {}
  // A report view with several selectable rows, whole-row selection, no in-place editing, and the
  // selection kept visible when the list loses the focus.
  void create(Container& parent);

  // The text of one cell, asked for when the list shows it.
  std::function<std::wstring(std::size_t row, int column)> onGetText;
  // A row became selected or deselected (or all rows did at once).
  std::function<void()> onSelectItem;
  // A click on a column's header.
  std::function<void(int column)> onColumnClick;
  // What the tooltip of a cell shows when the mouse rests on it; empty for no tooltip.
  std::function<std::wstring(std::size_t row, int column)> onCellTip;

  // The header's sort arrow on `column`, up for ascending, and on no other column; -1 for none.
  void showSortArrow(int column, bool descending);
  // Sets each column's width to what its title and its texts in the first `sampleRows` rows need,
  // a column of long texts (paths, notes) no wider than `widest` design pixels: what a scan listed
  // shows whole, and the columns after a long one stay within reach.
  void fitColumns(std::size_t sampleRows, int widest);
  // Whether `text` is wider than the list shows it in `column`, which then cuts it short with "...".
  bool cutShort(int column, const std::wstring& text) const;

  std::size_t rowCount() const;
  // Grows or shrinks the list to `count` rows, keeping the scroll position and not repainting the
  // rows already shown; after clearForRefill(), shows the list anew from its top.
  void setRowCount(std::size_t count);
  // Empties the list for rows that setRowCount() brings in next. Until then the list goes on
  // showing what it showed, its scroll bars and column headers as they were: a long list emptied
  // and filled again keeps its vertical scroll bar, which would otherwise go and come back, each
  // time repainting the frame and the headers (under Wine 13 ms for the themed headers here).
  void clearForRefill();
  // Whether the rows fill the list's visible page to its bottom.
  bool pageFull() const;
  std::size_t selectedCount() const;
  void selectAll();
  std::optional<std::size_t> firstSelected() const;
  // The selected rows, in ascending order. Each row is one message to the list, and the list looks
  // at every row up to the next selected one (under Wine about 3 us a selected row where one row in
  // twenty is selected, 0.6 s for 200,000 rows all selected): `between`, when given, is called every
  // few hundred rows, so that a caller can let the window answer while it reads a long selection.
  std::vector<std::size_t> selectedRows(const std::function<void()>& between = {}) const;
  // Sets the row count to `count` and selects exactly `rows` (ascending, each below `count`), with
  // one repaint and one selection notice however many rows change.
  void resetRows(std::size_t count, const std::vector<std::size_t>& rows);

  // At the focused row when it is selected, else at the first selected row, else at the focused
  // row, scrolled into view: where the menu's commands act, as other lists open their menus.
  std::optional<POINT> keyboardMenuPoint() override;

  LRESULT notify(const NMHDR& header) override;
  void dpiChanged(UINT dpi, HFONT font) override;

 private:
  HWND header() const;
  std::size_t topRow() const;
  void refill(std::size_t count);
  void fillText(NMLVDISPINFOW& info) const;
  // The row whose Filename starts with (or is) the text typed into the list; -1 for none.
  LRESULT findRow(const NMLVFINDITEMW& find) const;

  std::vector<ListColumn> columns_;
  CellTips tips_;
  bool quietSelection_ = false;  // changes made by resetRows: it sends one notice at the end
  bool refilling_ = false;       // emptied by clearForRefill, waiting for its new count
};

}  // namespace kestrin::ui
