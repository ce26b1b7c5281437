// A tooltip over a report list view that shows, for the cell under the mouse, a text the owner
// gives: the list's own info tips cover only the first column, and not under every list view.
#pragma once

#include <windows.h>

#include <functional>
#include <string>

namespace kestrin::ui {

class CellTips {
 public:
  using TextOf = std::function<std::wstring(int row, int column)>;

  CellTips() = default;
  CellTips(const CellTips&) = delete;
  CellTips& operator=(const CellTips&) = delete;
  ~CellTips();

  // Shows tips over `list` from now on; `textOf` gives a cell's tip, empty for none.
  void attach(HWND list, TextOf textOf);

 private:
  static LRESULT CALLBACK ListProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept;
  // Gives the list its own procedure back.
  void detach();
  // The mouse is at `at` in the list's client area: a new cell closes the tip it had.
  void mouseAt(POINT at);

  HWND list_ = nullptr;
  HWND tip_ = nullptr;
  WNDPROC listProc_ = nullptr;  // the list's own procedure, which this one passes every message on to
  TextOf textOf_;
  int row_ = -1;
  int column_ = -1;
  std::wstring text_;  // the text of the tip shown, alive while the tooltip reads it
};

}  // namespace kestrin::ui
