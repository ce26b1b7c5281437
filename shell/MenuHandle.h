// Owner of one menu handle that no window owns: destroyed once, on every way out.
#pragma once

#include <windows.h>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::shell {

using MenuHandle = win32::UniqueObject<HMENU, win32::detail::Null<HMENU>, DestroyMenu>;

}  // namespace kestrin::shell
