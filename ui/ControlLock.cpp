/*
 * Switches off a window's direct children and later puts each back as it was. LockControls returns
 * the states as text that the caller must keep and hand to RestoreControls.
 */
#include "ui/ControlLock.h"

#include <vector>

#include "ui/ControlStateText.h"

namespace kestrin {

namespace {

std::vector<HWND> DirectChildren(HWND window) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

}  // namespace

std::string LockControls(HWND window) {
  const std::vector<HWND> children = DirectChildren(window);
  std::vector<bool> enabled;
  enabled.reserve(children.size());
  for (const HWND child : children) {
    enabled.push_back(IsWindowEnabled(child) != FALSE);
    EnableWindow(child, FALSE);
  }
  return PackEnabledBits(enabled);
}

// States are matched by position, not by handle, so the children must keep their number and
// z-order between lock and restore.
void RestoreControls(HWND window, std::string_view state) {
  const std::vector<HWND> children = DirectChildren(window);
  const std::vector<bool> enabled = UnpackEnabledBits(state, children.size());
  for (std::size_t i = 0; i < children.size(); ++i) EnableWindow(children[i], enabled[i] ? TRUE : FALSE);
}

void EnableGroup(bool value, std::initializer_list<HWND> buttons) {
  for (const HWND button : buttons) EnableWindow(button, value ? TRUE : FALSE);
}

}  // namespace kestrin
