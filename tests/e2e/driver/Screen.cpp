/*
 * Copies a rectangle of the screen into memory and turns it into a list of COLORREF values that
 * tests can count and compare exactly. It reads the screen itself and not the window, so whatever
 * covers the window is captured too.
 */
#include "driver/Screen.h"

#include <algorithm>
#include <stdexcept>

namespace kestrin::e2e {

size_t Capture::Count(COLORREF colour) const {
  return static_cast<size_t>(std::count(pixels.begin(), pixels.end(), colour));
}

Capture CaptureClient(HWND window, RECT client) {
  POINT origin{client.left, client.top};
  ClientToScreen(window, &origin);
  Capture capture;
  capture.width = client.right - client.left;
  capture.height = client.bottom - client.top;
  if (capture.width <= 0 || capture.height <= 0) throw std::runtime_error("empty capture rectangle");

  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  HBITMAP bitmap = CreateCompatibleBitmap(screen, capture.width, capture.height);
  HGDIOBJ old = SelectObject(memory, bitmap);
  BitBlt(memory, 0, 0, capture.width, capture.height, screen, origin.x, origin.y, SRCCOPY);
  // GetDIBits requires that the bitmap is not selected into a device context, so it is taken out
  // first.
  SelectObject(memory, old);

  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = capture.width;
  info.bmiHeader.biHeight = -capture.height;  // top-down rows
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  std::vector<DWORD> bgra(static_cast<size_t>(capture.width * capture.height));
  const int rows = GetDIBits(memory, bitmap, 0, static_cast<UINT>(capture.height), bgra.data(), &info, DIB_RGB_COLORS);
  DeleteObject(bitmap);
  DeleteDC(memory);
  ReleaseDC(nullptr, screen);
  // Checked only after the bitmap and both contexts are released, so the throw leaks none of them.
  if (rows != capture.height) throw std::runtime_error("cannot read the screen");

  capture.pixels.reserve(bgra.size());
  for (DWORD pixel : bgra) {
    // A 32-bit DIB pixel has red in the high byte of its three colours, a COLORREF has it in the
    // low one: 0x00FF8000 becomes RGB(255, 128, 0), which is 0x000080FF.
    capture.pixels.push_back(RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF));
  }
  return capture;
}

COLORREF AsShown(COLORREF colour) {
  HDC screen = GetDC(nullptr);
  const COLORREF shown = GetNearestColor(screen, colour);
  ReleaseDC(nullptr, screen);
  return shown;
}

}  // namespace kestrin::e2e
