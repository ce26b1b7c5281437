// The calls every POSIX system has; on macOS its own rename that never replaces and its birth time.
#include "bindings/posix/PortableCalls.h"

#include <fcntl.h>
#include <limits.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#if defined(__APPLE__)
#include <sys/mount.h>
#include <sys/param.h>
#endif

#include <cerrno>
#include <cstring>

namespace kestrin::posix {

namespace {

UnixTime FromTimespec(const struct timespec& time) { return UnixTime{time.tv_sec, time.tv_nsec}; }

}  // namespace

bool SameEntry(const EntryStatus& a, const EntryStatus& b) {
  if (a.device != b.device || a.inode != b.inode) return false;
  if (a.birth && b.birth) return *a.birth == *b.birth;
  return a.change == b.change;
}

int PortableSystemCalls::status(int folder, const char* name, EntryStatus& out) {
  struct stat st;
  const int result = *name ? fstatat(folder, name, &st, AT_SYMLINK_NOFOLLOW) : fstat(folder, &st);
  if (result != 0) return errno;
  out.device = static_cast<std::uint64_t>(st.st_dev);
  out.inode = static_cast<std::uint64_t>(st.st_ino);
  out.mode = static_cast<std::uint32_t>(st.st_mode);
  out.size = static_cast<std::uint64_t>(st.st_size);
#if defined(__APPLE__)
  out.lastAccess = FromTimespec(st.st_atimespec);
  out.lastWrite = FromTimespec(st.st_mtimespec);
  out.change = FromTimespec(st.st_ctimespec);
  out.birth = FromTimespec(st.st_birthtimespec);
#else
  out.lastAccess = FromTimespec(st.st_atim);
  out.lastWrite = FromTimespec(st.st_mtim);
  out.change = FromTimespec(st.st_ctim);
  out.birth.reset();
#endif
  return 0;
}

int FinishHalfMadeMove(SystemCalls& calls, int fromFolder, const char* from, int toFolder, const char* to,
                       const EntryStatus& entry) {
  EntryStatus now;
  if (calls.status(toFolder, to, now) != 0 || now.device != entry.device || now.inode != entry.inode ||
      S_ISDIR(now.mode)) {
    return EEXIST;
  }
  if (calls.status(fromFolder, from, now) != 0 || !SameEntry(now, entry)) return EEXIST;
  return unlinkat(fromFolder, from, 0) == 0 ? 0 : errno;
}

int PortableSystemCalls::renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to,
                                         const EntryStatus& entry) {
#if defined(__APPLE__)
  if (renameatx_np(fromFolder, from, toFolder, to, RENAME_EXCL) == 0) return 0;
  return errno == EEXIST ? FinishHalfMadeMove(*this, fromFolder, from, toFolder, to, entry) : errno;
#else
  EntryStatus now;
  if (S_ISDIR(entry.mode)) {
    // A folder has no second name to hold it: the new name is taken first by an empty folder of
    // our own, which mkdir never makes over anything, and the rename then replaces only that.
    if (mkdirat(toFolder, to, 0700) != 0) return errno;
    if (renameat(fromFolder, from, toFolder, to) != 0) {
      const int error = errno;
      unlinkat(toFolder, to, AT_REMOVEDIR);
      return error;
    }
    return 0;
  }
  // Anything else gets its new name as a second link, which link never makes over an entry, and
  // then loses the old one, once both are seen to be the entry confirmed.
  if (linkat(fromFolder, from, toFolder, to, 0) != 0) {
    return errno == EEXIST ? FinishHalfMadeMove(*this, fromFolder, from, toFolder, to, entry) : errno;
  }
  if (status(toFolder, to, now) != 0 || now.device != entry.device || now.inode != entry.inode ||
      status(fromFolder, from, now) != 0 || now.device != entry.device || now.inode != entry.inode) {
    unlinkat(toFolder, to, 0);
    return EBUSY;
  }
  return unlinkat(fromFolder, from, 0) == 0 ? 0 : errno;
#endif
}

int PortableSystemCalls::openFolder(const char* path, bool& noLinkOnTheWay) {
  // Only a link at the end is refused: one on the way is followed, and only the descriptor's path
  // tells.
  noLinkOnTheWay = false;
  return open(path, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

std::optional<std::string> PortableSystemCalls::pathOf(int fd, const std::string& openedBy) {
#if defined(__APPLE__)
  char path[PATH_MAX];
  if (fcntl(fd, F_GETPATH, path) == 0) return std::string(path);
#endif
  (void)fd;
  // The path it was opened by, its links resolved: only right while nothing moved in between.
  char* resolved = realpath(openedBy.c_str(), nullptr);
  if (!resolved) return std::nullopt;
  std::string path(resolved);
  free(resolved);
  return path;
}

std::optional<bool> PortableSystemCalls::remoteVolume(const char* path) {
#if defined(__APPLE__)
  // macOS marks every file system kept on this machine's own disks; a share or a FUSE volume is not.
  struct statfs st;
  if (statfs(path, &st) != 0) return std::nullopt;
  return (st.f_flags & MNT_LOCAL) == 0;
#else
  // POSIX gives no way to tell: statvfs names no kind of file system.
  (void)path;
  return std::nullopt;
#endif
}

SystemCalls& PortableCalls() {
  static PortableSystemCalls calls;
  return calls;
}

#if !defined(__linux__)
SystemCalls& NativeCalls() { return PortableCalls(); }
#endif

}  // namespace kestrin::posix
