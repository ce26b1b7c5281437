// Owner of one GDI object (font, brush, region): deleted once, on every way out.
#pragma once

#include <windows.h>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::ui {

template <class T>
using GdiObject = win32::UniqueObject<T, win32::detail::Null<T>, DeleteObject>;

using Font = GdiObject<HFONT>;
using Brush = GdiObject<HBRUSH>;
using Region = GdiObject<HRGN>;

}  // namespace kestrin::ui
