// Watches from inside the program what the window's controls are sent while a scan runs: the
// paints of the folder label, the busy panel and the list that had something to paint, the cell
// texts, and what the list is told and asked; how often, and how long each kind took.
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <vector>

#include "app/MainWindow.h"

namespace kestrin::bench {

class PaintWatch {
 public:
  using Clock = std::chrono::steady_clock;

  struct Tally {
    std::uint32_t count = 0;
    double seconds = 0;
  };

  explicit PaintWatch(MainWindow& form);
  PaintWatch(const PaintWatch&) = delete;
  PaintWatch& operator=(const PaintWatch&) = delete;
  ~PaintWatch();

  struct Seen {
    Tally labelPaints;      // WM_PAINT of the folder label
    Tally labelTexts;       // WM_SETTEXT to the folder label (Wine's static control paints in it, too)
    Tally panelPaints;      // WM_PAINT of the busy panel's face and edge (the label not included)
    Tally listPaints;       // WM_PAINT of the list's rows (cell texts included, and its frame when due)
    Tally listFramePaints;  // WM_NCPAINT of the list: its edge and scroll bars
    Tally headerPaints;     // WM_PAINT of the list's column headers
    Tally cellTexts;        // cell texts the list asked for
    Tally rowCounts;        // LVM_SETITEMCOUNT
    Tally listClears;       // LVM_DELETEALLITEMS
  };
  // What was seen since the last clear().
  const Seen& seen() const { return seen_; }
  void clear() { seen_ = {}; }

 private:
  static LRESULT CALLBACK Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR id,
                                DWORD_PTR self) noexcept;
  LRESULT watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  MainWindow& form_;
  HWND header_;
  std::vector<HWND> watched_;
  Seen seen_;
};

}  // namespace kestrin::bench
