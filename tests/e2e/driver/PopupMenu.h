// The popup menu that the program shows: found on the screen, read, and closed again.
#pragma once

#include <windows.h>

#include <optional>
#include <vector>

#include "driver/InProcessProbe.h"
#include "driver/Wait.h"

namespace kestrin::e2e {

// The popup menu window (class #32768) that the process shows now, if any.
HWND OpenPopupOf(DWORD processId);

// Waits for the process to show a popup menu and reads its items; std::nullopt when none opens.
std::optional<std::vector<ProbedMenuItem>> WaitForPopup(DWORD processId, InProcessProbe& probe,
                                                        Millis timeout = kPatience);

// Closes the open popup menu with the Escape key and waits until it is gone.
bool ClosePopup(DWORD processId);

// Chooses the item at `index` (0 for the first) of the open popup menu with the arrow keys and
// Enter, as a person does; true once the menu has closed, false when the process shows none.
bool ChoosePopupItem(DWORD processId, int index);

// Chooses the item of the open popup menu whose access key (the letter after "&") is `key`, as a
// person typing it does; true once the menu has closed.
bool ChoosePopupItemByKey(DWORD processId, wchar_t key);

}  // namespace kestrin::e2e
