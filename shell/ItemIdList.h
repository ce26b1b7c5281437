// Owner of one item identifier list (PIDL) that the shell handed out: freed once, through the
// shell's allocator, on every way out. The allocator is the process's task allocator, which
// outlives every list; the owner only names it.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shlobj.h>

#include <utility>

namespace kestrin::shell {

class ItemIdList {
 public:
  // Takes over `list` (none when null), which the shell allocated.
  explicit ItemIdList(IMalloc& allocator, ITEMIDLIST* list = nullptr) : allocator_(&allocator), list_(list) {}
  ItemIdList(const ItemIdList&) = delete;
  ItemIdList& operator=(const ItemIdList&) = delete;
  ItemIdList(ItemIdList&& other) noexcept : allocator_(other.allocator_), list_(std::exchange(other.list_, nullptr)) {}
  ItemIdList& operator=(ItemIdList&& other) noexcept {
    if (this != &other) {
      reset();
      allocator_ = other.allocator_;
      list_ = std::exchange(other.list_, nullptr);
    }
    return *this;
  }
  ~ItemIdList() { reset(); }

  ITEMIDLIST* get() const { return list_; }
  explicit operator bool() const { return list_ != nullptr; }
  // For a call that hands out a new list: frees the one held, gives the slot.
  ITEMIDLIST** put() {
    reset();
    return &list_;
  }
  void reset() {
    if (list_) allocator_->Free(list_);
    list_ = nullptr;
  }

 private:
  IMalloc* allocator_;
  ITEMIDLIST* list_ = nullptr;
};

}  // namespace kestrin::shell
