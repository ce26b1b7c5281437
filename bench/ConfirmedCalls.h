// Reference loops that show how much of a command's cost against the bare calls is the system's
// price of acting through a handle, and of confirming that handle, rather than the command's own:
// - the handle alone: each file opened without following a link, acted on, closed, nothing asked
//   of it; the least any command that acts through a handle can cost;
// - the confirmed calls: each file opened through the binding the commands use, its identity and
//   final path read as the commands' confirmation reads them, acted on, closed; no table, no
//   comparison, no journal, no window.
#pragma once

#include <windows.h>

#include <stdexcept>
#include <string>
#include <vector>

#include "app/WideText.h"
#include "bench/BenchSupport.h"
#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32Handle.h"
#include "lib/ExtendedPath.h"

namespace kestrin::bench {

// The extended-length form of each path, as the commands address entries; a path in that form
// already stays as it is.
inline std::vector<WideString> ExtendedPaths(const std::vector<std::wstring>& paths) {
  std::vector<WideString> extended;
  extended.reserve(paths.size());
  for (const std::wstring& path : paths) extended.push_back(ExtendedLengthPath(PlainPath(FromWide(path))));
  return extended;
}

// Opens each file for deletion without following a link, marks it and closes it.
inline double DeleteThroughHandles(const std::vector<WideString>& paths) {
  return Seconds([&] {
    for (const WideString& path : paths) {
      const win32::FileHandle file(CreateFileW(win32::WideArg(path), DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES,
                                               FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                               OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS,
                                               nullptr));
      FILE_DISPOSITION_INFO disposition{TRUE};
      if (!file || !SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition, sizeof disposition)) {
        throw std::runtime_error("a delete through a handle failed");
      }
    }
  });
}

// The binding's calls for a confirmed deletion of each file: open (identity read), final path,
// mark, close.
inline double DeleteConfirmed(const std::vector<WideString>& paths) {
  Win32FileSystem fs;
  return Seconds([&] {
    for (const WideString& path : paths) {
      Opened<OpenedEntry> entry = fs.openEntry(path, EntryAccess::Change);
      if (!entry || !entry->finalPath() || !entry->markForDeletion()) {
        throw std::runtime_error("a confirmed delete failed");
      }
    }
  });
}

// The binding's calls for a confirmed rewrite of each file's times: open (identity read), final
// path, read the times, write them, close.
inline double RedateConfirmed(const std::vector<WideString>& paths, const FILETIME& valid) {
  Win32FileSystem fs;
  const FileTime stamp{(std::uint64_t{valid.dwHighDateTime} << 32) | valid.dwLowDateTime};
  return Seconds([&] {
    for (const WideString& path : paths) {
      Opened<OpenedEntry> entry = fs.openEntry(path, EntryAccess::Times);
      FileTime creation, lastAccess, lastWrite;
      if (!entry || !entry->finalPath() || !entry->getTimes(creation, lastAccess, lastWrite) ||
          !entry->setTimes(stamp, lastAccess, stamp)) {
        throw std::runtime_error("a confirmed rewrite of times failed");
      }
    }
  });
}

}  // namespace kestrin::bench
