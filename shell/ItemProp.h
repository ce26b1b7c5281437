// The shell's context menu of file-system entries: the Properties sheet of one entry, and the
// general operation behind it, which builds the context menu of an entry named by its path (or of
// shell items the caller holds) and then shows the menu, runs its default command, runs a verb or
// shows the Properties sheet.
//
// Everything here runs on the user-interface thread, inside the window program: OLE must be
// initialised on the thread (OleSession), and the application object shows the hourglass. Shell
// failures are not reported beyond the result: nothing is shown to the user.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include <cstdint>
#include <string>
#include <string_view>

#include "shell/ItemContextMenu.h"

namespace kestrin::shell {

enum class ItemMenuAction : std::uint8_t {
  Popup = 0,       // show the menu at a point and run the command picked
  Properties = 1,  // run "properties", for items that have a Properties sheet
  Default = 2,     // run the menu's default command
  Verb = 3,        // run a named verb
};

// What one InvokeItemMenu call asks of the menu.
struct ItemMenuRequest {
  ItemMenuAction action;
  const char* verb;  // for Verb; never null, "" is the empty verb
  HWND owner;        // owner of every shell call and of what the shell shows
  POINT point;       // screen point of the popup
};

// Shows the shell's Properties sheet of the entry that `path` names (a full path in its ordinary
// form: the shell does not take the \\?\ form). Whether the sheet was shown is not reported.
void ShowItemProperties(std::wstring_view path, HWND owner);

// Builds the context menu of some entries and carries out `action` on it; true when the action was
// carried out. Items form, when `items` is given and its first element is not null: the `count`
// items relative to `folder`, whose attributes (SFGAO_ flags) are `attributes`; they stay the
// caller's. Path form otherwise: `path` names one entry, or, with "*" or "?" in its name part,
// every entry of its folder that matches. The screen cursor is the hourglass while it works.
bool InvokeItemMenu(std::wstring_view path, IShellFolder* folder, PCUITEMID_CHILD_ARRAY items, ULONG attributes,
                    ItemMenuAction action, const std::string& verb, HWND owner, POINT point, UINT count);

// The path form, with `desktop` as the root of the namespace (InvokeItemMenu passes the shell's
// desktop folder).
bool InvokeOnPath(IShellFolder& desktop, std::wstring_view path, const ItemMenuRequest& request);

// Asks `folder` for the context menu of `count` of its items and runs the request on it.
bool GetItemContextMenu(IShellFolder& folder, PCUITEMID_CHILD_ARRAY items, UINT count, ULONG attributes,
                        const ItemMenuRequest& request);

// Carries out the request on a context menu obtained for items with these attributes.
bool RunItemMenu(const ItemContextMenu& menu, ULONG attributes, const ItemMenuRequest& request);

// Whether the context menu of the latest InvokeItemMenu call answers to IContextMenu3; false from
// the start of each call until its menu is obtained.
bool HasContextMenu3();

}  // namespace kestrin::shell
