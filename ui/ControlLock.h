// The control lock: disables every control placed directly on a window while a long command
// runs, and gives each its own enabled state back afterwards.
#pragma once

#include <windows.h>

#include <initializer_list>
#include <string>
#include <string_view>

namespace kestrin {

// The control state text of `window`'s direct child windows, in the window's own (z-)order,
// leaving every one of them disabled. Controls on a child (such as a label on a panel) are not
// touched.
std::string LockControls(HWND window);

// Sets the enabled state of each direct child window of `window`, in the same order, from `state`.
void RestoreControls(HWND window, std::string_view state);

// Enables or disables every button in `buttons`, in order.
void EnableGroup(bool value, std::initializer_list<HWND> buttons);

}  // namespace kestrin
