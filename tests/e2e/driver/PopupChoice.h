// Leaving the menus that the program shows, and where its popup menu stands on the screen.
#pragma once

#include <windows.h>

namespace kestrin::e2e {

// Waits until the thread that owns `window` has left every menu's modal loop; true when it has. A
// popup menu's window goes before its loop ends, and a close asked for meanwhile can be taken by
// the loop. Under Wine the F10 of Shift+F10 may put the window into its menu mode once the popup
// menu has closed (measured, now and then): Escape leaves it, as a person would press it.
bool LeaveMenuMode(HWND window);

// The screen rectangle of the popup menu that the process shows now; empty when none is open.
RECT PopupRect(DWORD processId);

}  // namespace kestrin::e2e
