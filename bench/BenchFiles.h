// The files the benchmarks make for their trees, and the stamps they give them.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>

#include "bindings/win32/Win32Handle.h"

namespace kestrin::bench {

// Noon on 1 June of `year`, in UTC: 2099 makes a file that the scan lists, 2010 one it does not.
inline FILETIME MidYear(WORD year) {
  SYSTEMTIME stamp{};
  stamp.wYear = year;
  stamp.wMonth = 6;
  stamp.wDay = 1;
  stamp.wHour = 12;
  FILETIME time{};
  SystemTimeToFileTime(&stamp, &time);
  return time;
}

// An empty file at `path` (made anew if it is there), last written at `lastWrite`.
inline void MakeDatedFile(const std::wstring& path, const FILETIME& lastWrite) {
  const win32::FileHandle file(
      CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file) throw std::runtime_error("cannot create a file of the tree");
  if (!SetFileTime(file.get(), nullptr, nullptr, &lastWrite))
    throw std::runtime_error("cannot date a file of the tree");
}

}  // namespace kestrin::bench
