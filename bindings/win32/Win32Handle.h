// Owners of kernel handles and other system objects: each releases its object once, on every way
// out.
#pragma once

#include <windows.h>

#include <string>
#include <utility>

namespace kestrin::win32 {

// The one shape of every owner of a system object (kernel handle, GDI object, menu): move-only,
// and it releases its object once, on every way out. `None` gives the object's "none" value
// (INVALID_HANDLE_VALUE for files, null for most others); `Release` is the call that frees it.
template <class T, T (*None)(), auto Release>
class UniqueObject {
 public:
  UniqueObject() = default;
  explicit UniqueObject(T object) : object_(object) {}
  UniqueObject(const UniqueObject&) = delete;
  UniqueObject& operator=(const UniqueObject&) = delete;
  UniqueObject(UniqueObject&& other) noexcept : object_(std::exchange(other.object_, None())) {}
  UniqueObject& operator=(UniqueObject&& other) noexcept {
    if (this != &other) reset(std::exchange(other.object_, None()));
    return *this;
  }
  ~UniqueObject() { reset(); }

  T get() const { return object_; }
  explicit operator bool() const { return object_ != None(); }
  void reset(T object = None()) {
    if (object_ != None()) Release(object_);
    object_ = object;
  }

 private:
  T object_ = None();
};

namespace detail {
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
template <class T>
T Null() {
  return nullptr;
}
}  // namespace detail

// CreateFile's handles: INVALID_HANDLE_VALUE for none.
using FileHandle = UniqueObject<HANDLE, detail::InvalidHandleValue, CloseHandle>;
// FindFirstFile's handles.
using FindHandle = UniqueObject<HANDLE, detail::InvalidHandleValue, FindClose>;
// Handles whose none value is null (processes, events, threads).
using ObjectHandle = UniqueObject<HANDLE, detail::Null<HANDLE>, CloseHandle>;

// The UTF-16 of our WideString as the W calls take it. char16_t and wchar_t are both 16 bits wide
// on Windows; the call only reads the units.
inline const wchar_t* WideArg(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace kestrin::win32
