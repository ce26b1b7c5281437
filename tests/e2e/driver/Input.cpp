#include "driver/Input.h"

#include <stdexcept>
#include <vector>

#include "driver/Wait.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

INPUT KeyInput(WORD key, bool up) {
  INPUT input{};
  input.type = INPUT_KEYBOARD;
  input.ki.wVk = key;
  input.ki.wScan = static_cast<WORD>(MapVirtualKeyW(key, MAPVK_VK_TO_VSC));
  input.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0u;
  return input;
}

INPUT MouseInput(DWORD flags, POINT screen) {
  // Absolute coordinates run from 0 to 65535 across the primary screen.
  const int width = GetSystemMetrics(SM_CXSCREEN);
  const int height = GetSystemMetrics(SM_CYSCREEN);
  INPUT input{};
  input.type = INPUT_MOUSE;
  input.mi.dx = MulDiv(screen.x, 65536, width) + 1;
  input.mi.dy = MulDiv(screen.y, 65536, height) + 1;
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE;
  return input;
}

void Send(std::vector<INPUT>& inputs) {
  const UINT sent = SendInput(static_cast<UINT>(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent != inputs.size()) throw std::runtime_error("SendInput failed, error " + std::to_string(GetLastError()));
}

}  // namespace

void CatchUpWithDisplay(HWND window) {
  // A round trip to the display: once a pixel of the screen has been read back, the display has
  // served the requests sent before it (a pointer move, a change of focus) and sent the program the
  // events that they cause. Wine sends those requests on another connection than the screen read,
  // which the display serves in the same turn as a rule rather than by promise.
  HDC screen = GetDC(nullptr);
  GetPixel(screen, 0, 0);
  ReleaseDC(nullptr, screen);
  // The window's thread reads the display's events whenever it wakes to wait for messages, before
  // it handles them: once it has answered a message, it has read them, unless it was too busy to
  // wait at all.
  SendOrThrow(window, WM_NULL);
}

void BringToFront(HWND topLevel) {
  // While windows come and go, the display may still hand the focus around: the window must still
  // have the foreground once the program has handled what the display told it.
  const bool front = WaitFor([&] {
    if (GetForegroundWindow() != topLevel) {
      SetForegroundWindow(topLevel);
      return false;
    }
    CatchUpWithDisplay(topLevel);
    return GetForegroundWindow() == topLevel;
  });
  if (!front) throw std::runtime_error("the window does not come to the foreground");
}

void PressChord(HWND window, std::initializer_list<WORD> keys) {
  BringToFront(GetAncestor(window, GA_ROOT));
  std::vector<INPUT> inputs;
  for (WORD key : keys) inputs.push_back(KeyInput(key, false));
  for (auto key = std::rbegin(keys); key != std::rend(keys); ++key) inputs.push_back(KeyInput(*key, true));
  Send(inputs);
}

void PressKey(HWND window, WORD key) { PressChord(window, {key}); }

void MoveMouseTo(HWND window, POINT client) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  std::vector<INPUT> move{MouseInput(MOUSEEVENTF_MOVE, screen)};
  Send(move);
  const bool arrived = WaitFor([&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
  });
  if (!arrived) throw std::runtime_error("the pointer does not reach the point");
  CatchUpWithDisplay(window);
}

void ClickAt(HWND window, POINT client, WORD button, std::initializer_list<WORD> modifiers) {
  BringToFront(GetAncestor(window, GA_ROOT));
  // The pointer moves first, and the program handles its arrival before any key is pressed: Wine
  // moves the display's pointer along, and when it enters a window the display reports its own
  // (empty) keyboard state, which would take back a modifier key pressed just before.
  MoveMouseTo(window, client);
  POINT screen = client;
  ClientToScreen(window, &screen);

  const bool left = button == VK_LBUTTON;
  std::vector<INPUT> inputs;
  for (WORD key : modifiers) inputs.push_back(KeyInput(key, false));
  inputs.push_back(MouseInput(left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN, screen));
  inputs.push_back(MouseInput(left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP, screen));
  for (auto key = std::rbegin(modifiers); key != std::rend(modifiers); ++key) inputs.push_back(KeyInput(*key, true));
  Send(inputs);
}

void QueueClickAt(HWND window, POINT client) {
  POINT screen = client;
  ClientToScreen(window, &screen);
  std::vector<INPUT> inputs{MouseInput(MOUSEEVENTF_MOVE, screen), MouseInput(MOUSEEVENTF_LEFTDOWN, screen),
                            MouseInput(MOUSEEVENTF_LEFTUP, screen)};
  Send(inputs);
}

void QueueKey(WORD key) {
  std::vector<INPUT> inputs{KeyInput(key, false), KeyInput(key, true)};
  Send(inputs);
}

void DragAt(HWND window, POINT from, POINT to) {
  BringToFront(GetAncestor(window, GA_ROOT));
  MoveMouseTo(window, from);
  const auto input = [&](DWORD flags, POINT client) {
    ClientToScreen(window, &client);
    std::vector<INPUT> inputs{MouseInput(flags, client)};
    Send(inputs);
    CatchUpWithDisplay(window);
  };
  input(MOUSEEVENTF_LEFTDOWN, from);
  // Past the system's drag distance in the first step, and through the points between.
  constexpr int kSteps = 8;
  for (int step = 1; step <= kSteps; ++step) {
    input(MOUSEEVENTF_MOVE, POINT{from.x + (to.x - from.x) * step / kSteps, from.y + (to.y - from.y) * step / kSteps});
  }
  input(MOUSEEVENTF_LEFTUP, to);
}

void ClickToFocus(HWND window) {
  const SIZE size = ClientSize(window);
  ClickAt(window, POINT{size.cx / 2, size.cy / 2});
  if (!WaitFor([&] { return FocusOfThreadOf(window) == window; })) {
    throw std::runtime_error("the clicked control did not get the keyboard focus");
  }
}

}  // namespace kestrin::e2e
