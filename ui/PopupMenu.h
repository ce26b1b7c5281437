// A popup menu with its items. The menu handle is destroyed with the object.
#pragma once

#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace kestrin::ui {

class MenuItem {
 public:
  MenuItem(int id, std::wstring caption) : id_(id), caption_(std::move(caption)) {}
  MenuItem(const MenuItem&) = delete;
  MenuItem& operator=(const MenuItem&) = delete;

  int id() const { return id_; }
  const std::wstring& caption() const { return caption_; }
  bool enabled() const;
  void setEnabled(bool enabled);

  std::function<void()> onClick;

 private:
  friend class PopupMenu;
  int id_;
  std::wstring caption_;
  HMENU menu_ = nullptr;
};

class PopupMenu {
 public:
  PopupMenu() : menu_(CreatePopupMenu()) {}
  PopupMenu(const PopupMenu&) = delete;
  PopupMenu& operator=(const PopupMenu&) = delete;
  ~PopupMenu() {
    if (menu_) DestroyMenu(menu_);
  }

  void add(MenuItem& item);
  void addSeparator();
  // Runs the popup handler, then shows the menu at `screenPoint`; the chosen item's command goes
  // to `owner` as WM_COMMAND, and the owner hands it to click().
  void popup(HWND owner, POINT screenPoint);
  // The item with command `id`, if it is one of this menu's: runs its click handler when enabled.
  bool click(int id);

  std::function<void()> onPopup;

 private:
  HMENU menu_;
  std::vector<MenuItem*> items_;
};

}  // namespace kestrin::ui
