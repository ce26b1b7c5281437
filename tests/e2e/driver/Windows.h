// Reading the windows of another process as an automation tool does: texts through messages that
// the system copies between processes, states and places straight from the window manager.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace kestrin::e2e {

// SendMessageTimeout with the test's patience; throws std::runtime_error when the program does not
// answer in time, so a hung program fails the test instead of hanging it.
LRESULT SendOrThrow(HWND window, UINT message, WPARAM wparam = 0, LPARAM lparam = 0);

std::wstring TextOf(HWND window);
// The caption that the window manager holds, read without a message, so it can be read while the
// program is busy; a label's text, but not an edit box's.
std::wstring CaptionOf(HWND window);
void SetText(HWND window, const std::wstring& text);
std::wstring ClassOf(HWND window);

// The window's own visible flag, whatever its parent's state.
bool HasVisibleStyle(HWND window);
LONG_PTR StyleOf(HWND window);
LONG_PTR ExStyleOf(HWND window);

// The window's rectangle in the client coordinates of `reference` (its parent, as a rule).
RECT RectIn(HWND window, HWND reference);
SIZE ClientSize(HWND window);

// BST_CHECKED, BST_UNCHECKED or BST_INDETERMINATE.
LRESULT CheckStateOf(HWND button);

// The direct child windows in the window manager's order.
std::vector<HWND> ChildrenOf(HWND parent);

// Every descendant window, depth first.
std::vector<HWND> DescendantsOf(HWND parent);

// The visible top-level windows of the process whose window class is `className` (of any class
// when it is empty), in the window manager's order.
std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className);

// The window that has the keyboard focus in the thread that owns `window`.
HWND FocusOfThreadOf(HWND window);

}  // namespace kestrin::e2e
