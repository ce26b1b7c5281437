// Keyboard and mouse input as a person gives it: through the system's input queue to the
// foreground window, so the program's own key handling (key preview, accelerators, the dialog
// keys) sees exactly what it would see from a keyboard.
#pragma once

#include <windows.h>

#include <initializer_list>

namespace kestrin::e2e {

// Lets the program catch up with the display: waits until the display has served what the driver
// asked of it so far (a pointer move, a change of focus) and the window's thread has answered a
// message since; throws when the program does not answer in time.
void CatchUpWithDisplay(HWND window);

// Brings the top-level window to the foreground and waits until it stays there; throws when the
// system refuses.
void BringToFront(HWND topLevel);

// Presses the keys in order and releases them in reverse order: {VK_CONTROL, 'A'} is Ctrl+A. The
// keys go to the window that has the focus in `window`'s top-level window, which is brought to the
// foreground first.
void PressChord(HWND window, std::initializer_list<WORD> keys);
void PressKey(HWND window, WORD key);

// Moves the mouse to a point of the window's client area and clicks the button there
// (VK_LBUTTON or VK_RBUTTON), holding the modifier keys given.
void ClickAt(HWND window, POINT client, WORD button = VK_LBUTTON, std::initializer_list<WORD> modifiers = {});

// Moves the mouse to a point of the window's client area, as a hand does, and waits until the
// pointer is there and the program has handled its arrival.
void MoveMouseTo(HWND window, POINT client);

// The pointer moved to a point of the window's client area and the left button pressed and let go
// there, or the key pressed and let go, handed to the system's input queue in one call that does
// not wait for the program: a window whose thread is held (SlowMotion) finds them waiting at its
// next look at its messages. What waits for the program is to be done beforehand: the window
// brought to the foreground, and the pointer moved close by (MoveMouseTo), so that Wine has little
// of the display's pointer to move along.
void QueueClickAt(HWND window, POINT client);
void QueueKey(WORD key);

// Presses the left button at `from` in the window's client area, moves the pointer to `to` in
// steps, as a hand drags, the program handling each, and lets go there.
void DragAt(HWND window, POINT from, POINT to);

// Clicks the window's centre with the left button and waits until it has the keyboard focus.
void ClickToFocus(HWND window);

}  // namespace kestrin::e2e
