// The context menu of some shell items, with the richer interfaces that it answers to. Each
// interface is its own reference, so none dangles whichever is released first.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include "shell/ComPtr.h"

namespace kestrin::shell {

struct ItemContextMenu {
  ComPtr<IContextMenu> menu;
  ComPtr<IContextMenu2> menu2;  // empty when the menu does not draw items of its own
  ComPtr<IContextMenu3> menu3;  // set only beside menu2

  // The richest interface the menu answers to: every call to the menu goes through it.
  IContextMenu& active() const {
    if (menu3) return *menu3;
    if (menu2) return *menu2;
    return *menu;
  }
};

}  // namespace kestrin::shell
