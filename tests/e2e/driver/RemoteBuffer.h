// Memory inside the program under test. Messages such as LVM_GETITEMTEXTW carry pointers that the
// receiving process dereferences, so the records they point to must live in that process.
#pragma once

#include <windows.h>

#include <cstddef>

namespace kestrin::e2e {

class RemoteBuffer {
 public:
  RemoteBuffer(HANDLE process, size_t size);
  RemoteBuffer(const RemoteBuffer&) = delete;
  RemoteBuffer& operator=(const RemoteBuffer&) = delete;
  ~RemoteBuffer();

  // The address as the other process sees it, ready to go into a message parameter.
  void* address() const { return address_; }
  LPARAM lparam() const { return reinterpret_cast<LPARAM>(address_); }

  // Copy `size` bytes at `offset` in or out; throws std::runtime_error on failure.
  void Write(const void* data, size_t size, size_t offset = 0) const;
  void Read(void* data, size_t size, size_t offset = 0) const;

  template <class T>
  void Put(const T& value, size_t offset = 0) const {
    Write(&value, sizeof value, offset);
  }
  template <class T>
  T Get(size_t offset = 0) const {
    T value{};
    Read(&value, sizeof value, offset);
    return value;
  }

 private:
  HANDLE process_;
  void* address_;
  size_t size_;
};

}  // namespace kestrin::e2e
