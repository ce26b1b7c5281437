// Owner of one COM interface reference: released once, on every way out. Not copyable: a second
// reference is taken on purpose, through query().
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <unknwn.h>

#include <utility>

namespace kestrin::shell {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  // Takes over a reference that the caller already holds.
  explicit ComPtr(T* pointer) : pointer_(pointer) {}
  ComPtr(const ComPtr&) = delete;
  ComPtr& operator=(const ComPtr&) = delete;
  ComPtr(ComPtr&& other) noexcept : pointer_(std::exchange(other.pointer_, nullptr)) {}
  ComPtr& operator=(ComPtr&& other) noexcept {
    if (this != &other) reset(std::exchange(other.pointer_, nullptr));
    return *this;
  }
  ~ComPtr() { reset(); }

  T* get() const { return pointer_; }
  T* operator->() const { return pointer_; }
  T& operator*() const { return *pointer_; }
  explicit operator bool() const { return pointer_ != nullptr; }

  // For a call that hands out a new reference: drops the one held, gives the slot.
  T** put() {
    reset();
    return &pointer_;
  }
  // The same slot as an untyped out parameter (QueryInterface, BindToObject, GetUIObjectOf).
  void** putVoid() { return reinterpret_cast<void**>(put()); }

  void reset(T* pointer = nullptr) {
    if (pointer_) pointer_->Release();
    pointer_ = pointer;
  }

  // Another interface of the same object; empty when the object does not answer to it.
  template <class U>
  ComPtr<U> query() const {
    ComPtr<U> other;
    if (pointer_) pointer_->QueryInterface(__uuidof(U), other.putVoid());
    return other;
  }

 private:
  T* pointer_ = nullptr;
};

}  // namespace kestrin::shell
