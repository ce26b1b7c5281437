// What the screen shows: the colours a person sees in a part of a window.
#pragma once

#include <windows.h>

#include <vector>

#include "driver/Wait.h"

namespace kestrin::e2e {

struct Capture {
  int width = 0;
  int height = 0;
  std::vector<COLORREF> pixels;  // row by row from the top left

  COLORREF At(int x, int y) const { return pixels[static_cast<size_t>(y * width + x)]; }
  // How many pixels have exactly this colour.
  size_t Count(COLORREF colour) const;
};

// The pixels of a rectangle in the window's client coordinates, as the screen shows them.
Capture CaptureClient(HWND window, RECT client);

// Captures the rectangle until what the screen shows there satisfies `shows`, or the patience runs
// out; gives back the last capture. A change that a handler made reaches the screen later: the
// program paints once its other messages are handled, and Wine copies the painting to the display
// after that.
template <class Condition>
Capture CaptureWhenShown(HWND window, RECT client, Condition&& shows, Millis timeout = kPatience) {
  Capture capture;
  WaitFor(
      [&] {
        capture = CaptureClient(window, client);
        return shows(capture);
      },
      timeout);
  return capture;
}

// The colour that the screen really shows for `colour` (the display may have fewer colours).
COLORREF AsShown(COLORREF colour);

}  // namespace kestrin::e2e
