// Owner of one menu handle that no window owns: destroyed once, on every way out.
#pragma once

#include <windows.h>

#include <utility>

namespace kestrin::shell {

class MenuHandle {
 public:
  MenuHandle() = default;
  explicit MenuHandle(HMENU menu) : menu_(menu) {}
  MenuHandle(const MenuHandle&) = delete;
  MenuHandle& operator=(const MenuHandle&) = delete;
  MenuHandle(MenuHandle&& other) noexcept : menu_(std::exchange(other.menu_, nullptr)) {}
  MenuHandle& operator=(MenuHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.menu_, nullptr));
    return *this;
  }
  ~MenuHandle() { reset(); }

  HMENU get() const { return menu_; }
  explicit operator bool() const { return menu_ != nullptr; }
  void reset(HMENU menu = nullptr) {
    if (menu_) DestroyMenu(menu_);
    menu_ = menu;
  }

 private:
  HMENU menu_ = nullptr;
};

}  // namespace kestrin::shell
