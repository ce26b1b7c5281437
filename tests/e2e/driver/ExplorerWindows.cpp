/*
 * Finds the visible top-level Explorer windows, reads the item names listed in one and closes
 * those that are new. What counts as new is decided against a list of windows taken earlier, so
 * the caller must take it before the action that opens one. Windows on that list are never closed
 * by the closer.
 */
#include "driver/ExplorerWindows.h"

#include <commctrl.h>

#include <algorithm>

#include "bindings/win32/Win32Handle.h"
#include "driver/RemoteListView.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

BOOL CALLBACK CollectExplorer(HWND window, LPARAM param) {
  if (IsWindowVisible(window) && ClassOf(window) == kExplorerWindowClass) {
    reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  }
  return TRUE;
}

bool Contains(const std::vector<HWND>& windows, HWND window) {
  return std::find(windows.begin(), windows.end(), window) != windows.end();
}

}  // namespace

std::vector<HWND> ExplorerWindows() {
  std::vector<HWND> windows;
  EnumWindows(CollectExplorer, reinterpret_cast<LPARAM>(&windows));
  return windows;
}

HWND WaitForNewExplorerWindow(const std::vector<HWND>& before, Millis timeout) {
  HWND found = nullptr;
  WaitFor(
      [&] {
        for (HWND window : ExplorerWindows()) {
          // The loop runs on after a match, so of several new windows the last one enumerated is
          // returned.
          if (!Contains(before, window)) found = window;
        }
        return found != nullptr;
      },
      timeout);
  return found;
}

std::vector<std::wstring> ItemsIn(HWND explorer) {
  for (HWND child : DescendantsOf(explorer)) {
    if (ClassOf(child) != WC_LISTVIEWW || !IsWindowVisible(child)) continue;
    DWORD processId = 0;
    GetWindowThreadProcessId(child, &processId);
    // The list belongs to another process, so its text is exchanged through that process's memory.
    // The handle is declared before list, which borrows it, and so outlives it.
    const win32::ObjectHandle process(
        OpenProcess(PROCESS_VM_OPERATION | PROCESS_VM_READ | PROCESS_VM_WRITE, FALSE, processId));
    if (!process) return {};
    const RemoteListView list(child, process.get());
    std::vector<std::wstring> names;
    for (int row = 0; row < list.RowCount(); ++row) names.push_back(list.Text(row, 0));
    return names;
  }
  return {};
}

bool CloseAndWait(HWND window) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  return WaitFor([&] { return !IsWindow(window); });
}

bool ExplorerWindowsCloser::CloseNew() {
  bool allGone = true;
  for (HWND window : ExplorerWindows()) {
    // CloseAndWait stands left of the &&, so the remaining windows are still closed after one has
    // failed.
    if (!Contains(before_, window)) allGone = CloseAndWait(window) && allGone;
  }
  return allGone;
}

ExplorerWindowsCloser::~ExplorerWindowsCloser() { CloseNew(); }

}  // namespace kestrin::e2e
