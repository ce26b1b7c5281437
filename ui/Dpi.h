// Design values are pixels at 96 dpi; each window scales them by the DPI of the monitor it is on.
#pragma once

#include <windows.h>

namespace kestrin::ui {

inline constexpr UINT kDesignDpi = 96;

// The window's DPI: GetDpiForWindow where the system has it (Windows 10 and later), else the
// screen's LOGPIXELSX, which is all older systems and Wine 8 know.
UINT WindowDpi(HWND window);
// The DPI for a window that does not exist yet.
UINT ScreenDpi();

inline int Scale(int designPixels, UINT dpi) { return MulDiv(designPixels, static_cast<int>(dpi), kDesignDpi); }

// The outer rectangle of a window whose client area is `rect`, at `dpi`.
void AdjustWindowRectForDpi(RECT& rect, DWORD style, DWORD exStyle, UINT dpi);

}  // namespace kestrin::ui
