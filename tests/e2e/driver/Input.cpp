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

void BringToFront(HWND topLevel) {
  // The window must keep the foreground for a moment: while windows come and go, the display may
  // still hand the focus around.
  int steadyChecks = 0;
  const bool front = WaitFor([&] {
    if (GetForegroundWindow() == topLevel) return ++steadyChecks >= 5;
    steadyChecks = 0;
    SetForegroundWindow(topLevel);
    return false;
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

void ClickAt(HWND window, POINT client, WORD button, std::initializer_list<WORD> modifiers) {
  BringToFront(GetAncestor(window, GA_ROOT));
  POINT screen = client;
  ClientToScreen(window, &screen);

  // The pointer moves first and is given a moment to settle: Wine moves the display's pointer
  // along, and when it enters a window the display reports its own (empty) keyboard state, which
  // would take back a modifier key pressed just before.
  std::vector<INPUT> move{MouseInput(MOUSEEVENTF_MOVE, screen)};
  Send(move);
  WaitFor([&] {
    POINT at{};
    return GetCursorPos(&at) && at.x == screen.x && at.y == screen.y;
  });
  Sleep(50);

  const bool left = button == VK_LBUTTON;
  std::vector<INPUT> inputs;
  for (WORD key : modifiers) inputs.push_back(KeyInput(key, false));
  inputs.push_back(MouseInput(left ? MOUSEEVENTF_LEFTDOWN : MOUSEEVENTF_RIGHTDOWN, screen));
  inputs.push_back(MouseInput(left ? MOUSEEVENTF_LEFTUP : MOUSEEVENTF_RIGHTUP, screen));
  for (auto key = std::rbegin(modifiers); key != std::rend(modifiers); ++key) inputs.push_back(KeyInput(*key, true));
  Send(inputs);
}

void ClickToFocus(HWND window) {
  const SIZE size = ClientSize(window);
  ClickAt(window, POINT{size.cx / 2, size.cy / 2});
  if (!WaitFor([&] { return FocusOfThreadOf(window) == window; })) {
    throw std::runtime_error("the clicked control did not get the keyboard focus");
  }
}

}  // namespace kestrin::e2e
