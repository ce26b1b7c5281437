// The few calls that differ between POSIX systems, kept in one place: what an entry's status holds
// (the birth time where the system reads it), a rename that never replaces, and the path an open
// descriptor has. NativeCalls() uses the system's own (statx and renameat2 on Linux,
// renameatx_np on macOS); PortableCalls() only what every POSIX system has, and is what kestrinc
// uses when built with KESTRIN_POSIX_PORTABLE. Both are built, and tested, on Linux.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "bindings/posix/PosixTimes.h"

namespace kestrin::posix {

// What fstatat tells of an entry, the birth time and generation where the system keeps them.
struct EntryStatus {
  std::uint64_t device = 0;
  std::uint64_t inode = 0;
  std::uint32_t mode = 0;
  std::uint64_t size = 0;
  UnixTime lastAccess;
  UnixTime lastWrite;
  UnixTime change;
  std::optional<UnixTime> birth;
};

// Whether two statuses are of one entry: the same device and inode, and, since an inode number is
// given again once its entry is gone, the same birth time where both have one, else the same
// change time (which every change of the entry moves).
bool SameEntry(const EntryStatus& a, const EntryStatus& b);

class SystemCalls {
 public:
  SystemCalls() = default;
  SystemCalls(const SystemCalls&) = delete;
  SystemCalls& operator=(const SystemCalls&) = delete;
  virtual ~SystemCalls() = default;

  // What these calls are, for test names: "native" or "portable".
  virtual const char* kind() const = 0;
  // fstatat(folder, name, AT_SYMLINK_NOFOLLOW), or of `folder` itself when `name` is empty: 0 or
  // the errno.
  virtual int status(int folder, const char* name, EntryStatus& out) = 0;
  // Renames `from` in the folder `fromFolder` to `to` in `toFolder`, never replacing an entry that
  // is there (EEXIST then); `entry` is what `from` was confirmed to be. 0 or the errno.
  virtual int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to,
                              const EntryStatus& entry) = 0;
  // Opens the folder at the absolute `path` to read it, never through a link at its end
  // (O_DIRECTORY | O_NOFOLLOW): its descriptor, or -1 with errno set. `noLinkOnTheWay` is set
  // where the system refused every link on the way, so that `path` is where the folder lies.
  virtual int openFolder(const char* path, bool& noLinkOnTheWay) = 0;
  // The absolute path of the open descriptor `fd`, which was opened by `openedBy`; nothing where
  // the system cannot tell.
  virtual std::optional<std::string> pathOf(int fd, const std::string& openedBy) = 0;
  // Whether the file system holding `path` is served from another machine or process (a network
  // or FUSE mount); nothing where the system cannot tell or the path cannot be read.
  virtual std::optional<bool> remoteVolume(const char* path) = 0;
};

SystemCalls& NativeCalls();
SystemCalls& PortableCalls();

}  // namespace kestrin::posix
