/*
 * Keeps the enabled state of items in the Windows menu itself, and turns a chosen command id back
 * into its item's click handler.
 */
#include "ui/PopupMenu.h"

namespace kestrin::ui {

bool MenuItem::enabled() const {
  // An id not in the menu gives -1, all bits set, and so counts as disabled.
  return menu_ && !(GetMenuState(menu_, static_cast<UINT>(id_), MF_BYCOMMAND) & (MF_DISABLED | MF_GRAYED));
}

void MenuItem::setEnabled(bool enabled) {
  if (menu_)
    EnableMenuItem(menu_, static_cast<UINT>(id_), static_cast<UINT>(MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED)));
}

void PopupMenu::add(MenuItem& item) {
  AppendMenuW(menu_, MF_STRING, static_cast<UINT_PTR>(item.id()), item.caption().c_str());
  item.menu_ = menu_;
  // Only the pointer is kept, so the item must outlive its use here.
  items_.push_back(&item);
}

void PopupMenu::addSeparator() { AppendMenuW(menu_, MF_SEPARATOR, 0, nullptr); }

void PopupMenu::popup(HWND owner, POINT screenPoint) {
  // Runs first, so that items it enables or disables show that way.
  if (onPopup) onPopup();
  TrackPopupMenuEx(menu_, TPM_LEFTALIGN | TPM_TOPALIGN | TPM_RIGHTBUTTON, screenPoint.x, screenPoint.y, owner, nullptr);
}

bool PopupMenu::click(int id) {
  for (MenuItem* item : items_) {
    if (item->id() != id) continue;
    if (item->enabled() && item->onClick) item->onClick();
    // True for a disabled item too: the id belongs to this menu.
    return true;
  }
  return false;
}

}  // namespace kestrin::ui
