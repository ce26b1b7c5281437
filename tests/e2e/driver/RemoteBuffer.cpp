/*
 * Reserves and commits a read-write block in another process and copies bytes into and out of it.
 * Construction either yields a block or throws, and a copy that would pass the end or moves fewer
 * bytes than asked also throws.
 */
#include "driver/RemoteBuffer.h"

#include <stdexcept>
#include <string>

namespace kestrin::e2e {

RemoteBuffer::RemoteBuffer(HANDLE process, size_t size)
    : process_(process),
      address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)),
      size_(size) {
  if (address_ == nullptr) {
    throw std::runtime_error("VirtualAllocEx failed, error " + std::to_string(GetLastError()));
  }
}

// MEM_RELEASE takes a size of 0 and gives back the whole reservation. The process handle is
// borrowed, so it must still be open here.
RemoteBuffer::~RemoteBuffer() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }

void RemoteBuffer::Write(const void* data, size_t size, size_t offset) const {
  SIZE_T written = 0;
  if (offset + size > size_ ||
      !WriteProcessMemory(process_, static_cast<char*>(address_) + offset, data, size, &written) || written != size) {
    throw std::runtime_error("WriteProcessMemory failed, error " + std::to_string(GetLastError()));
  }
}

void RemoteBuffer::Read(void* data, size_t size, size_t offset) const {
  SIZE_T read = 0;
  if (offset + size > size_ ||
      !ReadProcessMemory(process_, static_cast<const char*>(address_) + offset, data, size, &read) || read != size) {
    throw std::runtime_error("ReadProcessMemory failed, error " + std::to_string(GetLastError()));
  }
}

}  // namespace kestrin::e2e
