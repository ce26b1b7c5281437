/*
 * Subclasses the form and four of its controls, so that their messages pass through one procedure
 * ahead of the windows' own handling. Messages of the watched kinds are timed around that handling
 * and added to a tally; the rest go straight on. The times nest: a cell text asked for during a
 * list paint counts in both tallies, so adding tallies up would count time twice.
 */
#include "PaintWatch.h"

#include <commctrl.h>

namespace kestrin::bench {

namespace {

constexpr UINT_PTR kSubclassId = 0x4B57;  // any number of ours

double SecondsSince(PaintWatch::Clock::time_point start) {
  return std::chrono::duration<double>(PaintWatch::Clock::now() - start).count();
}

}  // namespace

PaintWatch::PaintWatch(MainWindow& form) : form_(form) {
  header_ = reinterpret_cast<HWND>(SendMessageW(form.resultList.handle(), LVM_GETHEADER, 0, 0));
  watched_ = {form.handle(), form.busyLabel.handle(), form.busyPanel.handle(), form.resultList.handle(), header_};
  for (HWND window : watched_) SetWindowSubclass(window, Watch, kSubclassId, reinterpret_cast<DWORD_PTR>(this));
}

PaintWatch::~PaintWatch() {
  // The subclass holds a bare pointer to this object, so it has to go before the object does;
  // procedure and id together name it.
  for (HWND window : watched_) RemoveWindowSubclass(window, Watch, kSubclassId);
}

LRESULT CALLBACK PaintWatch::Watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam, UINT_PTR,
                                   DWORD_PTR self) noexcept {
  return reinterpret_cast<PaintWatch*>(self)->watch(window, message, wParam, lParam);
}

LRESULT PaintWatch::watch(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Tally* tally = nullptr;
  // Asked before the default handling, which validates the region. A WM_PAINT with nothing to
  // update is passed on uncounted.
  if (message == WM_PAINT && GetUpdateRect(window, nullptr, FALSE)) {
    if (window == form_.busyLabel.handle()) {
      tally = &seen_.labelPaints;
    } else if (window == form_.resultList.handle()) {
      tally = &seen_.listPaints;
    } else if (window == form_.busyPanel.handle()) {
      tally = &seen_.panelPaints;
    } else if (window == header_) {
      tally = &seen_.headerPaints;
    }
  } else if (window == form_.resultList.handle()) {
    if (message == WM_NCPAINT) tally = &seen_.listFramePaints;
    if (message == LVM_SETITEMCOUNT) tally = &seen_.rowCounts;
    if (message == LVM_DELETEALLITEMS) tally = &seen_.listClears;
  } else if (window == form_.busyLabel.handle() && message == WM_SETTEXT) {
    tally = &seen_.labelTexts;
  } else if (window == form_.handle() && message == WM_NOTIFY) {
    // The list asks its parent for cell texts, so they are caught at the form, not at the list.
    const auto* header = reinterpret_cast<const NMHDR*>(lParam);
    if (header->hwndFrom == form_.resultList.handle() && header->code == LVN_GETDISPINFOW) tally = &seen_.cellTexts;
  }
  if (!tally) return DefSubclassProc(window, message, wParam, lParam);
  const Clock::time_point start = Clock::now();
  const LRESULT result = DefSubclassProc(window, message, wParam, lParam);
  ++tally->count;
  tally->seconds += SecondsSince(start);
  return result;
}

}  // namespace kestrin::bench
