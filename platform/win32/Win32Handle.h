// Owners of kernel handles: each closes its handle once, on every way out.
#pragma once

#include <windows.h>

#include <utility>

namespace kestrin::win32 {

// A kernel handle whose "none" value is `Invalid` (INVALID_HANDLE_VALUE for files, null for most
// other objects).
template <HANDLE (*Invalid)(), BOOL(WINAPI* Close)(HANDLE)>
class BasicHandle {
 public:
  BasicHandle() = default;
  explicit BasicHandle(HANDLE handle) : handle_(handle) {}
  BasicHandle(const BasicHandle&) = delete;
  BasicHandle& operator=(const BasicHandle&) = delete;
  BasicHandle(BasicHandle&& other) noexcept : handle_(std::exchange(other.handle_, Invalid())) {}
  BasicHandle& operator=(BasicHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.handle_, Invalid()));
    return *this;
  }
  ~BasicHandle() { reset(); }

  HANDLE get() const { return handle_; }
  explicit operator bool() const { return handle_ != Invalid(); }
  void reset(HANDLE handle = Invalid()) {
    if (handle_ != Invalid()) Close(handle_);
    handle_ = handle;
  }

 private:
  HANDLE handle_ = Invalid();
};

namespace detail {
inline HANDLE InvalidHandleValue() { return INVALID_HANDLE_VALUE; }
inline HANDLE NullHandle() { return nullptr; }
}  // namespace detail

// CreateFile's handles: INVALID_HANDLE_VALUE for none.
using FileHandle = BasicHandle<detail::InvalidHandleValue, CloseHandle>;
// FindFirstFile's handles.
using FindHandle = BasicHandle<detail::InvalidHandleValue, FindClose>;
// Handles whose none value is null (processes, events, threads).
using ObjectHandle = BasicHandle<detail::NullHandle, CloseHandle>;

// The UTF-16 of our WideString as the W calls take it. char16_t and wchar_t are both 16 bits wide
// on Windows; the call only reads the units.
inline const wchar_t* WideArg(const std::u16string& text) { return reinterpret_cast<const wchar_t*>(text.c_str()); }

}  // namespace kestrin::win32
