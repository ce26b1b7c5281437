// Linux's own calls: statx for the birth time, renameat2 with RENAME_NOREPLACE, openat2 that
// refuses every link on the way, and the path of a descriptor from /proc. Where the kernel or the
// file system refuses one (an old kernel, a file system without RENAME_NOREPLACE), the portable
// call stands in.
#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/vfs.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bindings/posix/PortableCalls.h"

namespace kestrin::posix {

namespace {

UnixTime FromStatx(const struct statx_timestamp& time) { return UnixTime{time.tv_sec, time.tv_nsec}; }

// The kinds of file system (statfs's f_type, linux/magic.h and the file systems' own sources) whose
// every request is a round trip to another machine, or to a process in user space for FUSE.
bool IsRemoteKind(std::uint64_t type) {
  switch (type) {
    case 0x6969:      // NFS
    case 0x517B:      // SMB
    case 0xFE534D42:  // SMB2
    case 0xFF534D42:  // CIFS
    case 0x65735546:  // FUSE (sshfs, rclone, cloud drives, ...)
    case 0x01021997:  // 9p (virtual machines' shared folders, WSL's drives)
    case 0x00C36400:  // Ceph
    case 0x5346414F:  // AFS
    case 0x6B414653:  // kAFS
    case 0x73757245:  // Coda
    case 0x564C:      // NCP
    case 0x0BD00BD0:  // Lustre
    case 0x19830326:  // FhGFS / BeeGFS
    case 0x47504653:  // GPFS
      return true;
    default:
      return false;
  }
}

class LinuxSystemCalls final : public PortableSystemCalls {
 public:
  const char* kind() const override { return "native"; }

  int status(int folder, const char* name, EntryStatus& out) override {
    struct statx st;
    const int flags = AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT | (*name ? 0 : AT_EMPTY_PATH);
    if (statx(folder, name, flags, STATX_BASIC_STATS | STATX_BTIME, &st) != 0) {
      const int error = errno;
      return error == ENOSYS ? PortableSystemCalls::status(folder, name, out) : error;
    }
    out.device = (std::uint64_t{st.stx_dev_major} << 32) | st.stx_dev_minor;
    out.inode = st.stx_ino;
    out.mode = st.stx_mode;
    out.size = st.stx_size;
    out.lastAccess = FromStatx(st.stx_atime);
    out.lastWrite = FromStatx(st.stx_mtime);
    out.change = FromStatx(st.stx_ctime);
    if (st.stx_mask & STATX_BTIME) {
      out.birth = FromStatx(st.stx_btime);
    } else {
      out.birth.reset();
    }
    return 0;
  }

  int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to,
                      const EntryStatus& entry) override {
    if (renameat2(fromFolder, from, toFolder, to, RENAME_NOREPLACE) == 0) return 0;
    const int error = errno;
    if (error == EEXIST) return FinishHalfMadeMove(*this, fromFolder, from, toFolder, to, entry);
    // EINVAL: the file system does not know the flag (some network and FUSE ones).
    if (error != EINVAL && error != ENOSYS) return error;
    return PortableSystemCalls::renameNoReplace(fromFolder, from, toFolder, to, entry);
  }

  int openFolder(const char* path, bool& noLinkOnTheWay) override {
    // openat2 refuses a link anywhere on the way: the folder then lies where its path says, and
    // the scan need not ask the descriptor's path (a readlink of /proc/self/fd/N a folder).
    struct open_how how {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS;
    const long fd = syscall(SYS_openat2, AT_FDCWD, path, &how, sizeof how);
    if (fd >= 0) {
      noLinkOnTheWay = true;
      return static_cast<int>(fd);
    }
    // A link on the way (a folder scanned below a link), a kernel or sandbox without openat2, or
    // any other failure: the plain open follows a link on the way, refuses one at the end, and
    // gives its own error.
    return PortableSystemCalls::openFolder(path, noLinkOnTheWay);
  }

  std::optional<std::string> pathOf(int fd, const std::string& openedBy) override {
    const std::string link = "/proc/self/fd/" + std::to_string(fd);
    std::string path(4096, '\0');
    for (;;) {
      const ssize_t length = readlink(link.c_str(), path.data(), path.size());
      if (length < 0) return PortableSystemCalls::pathOf(fd, openedBy);
      if (static_cast<std::size_t>(length) < path.size()) {
        path.resize(static_cast<std::size_t>(length));
        // A folder removed while open shows as "... (deleted)": that names nothing.
        if (path.empty() || path.front() != '/') return std::nullopt;
        return path;
      }
      path.resize(path.size() * 2);
    }
  }

  std::optional<bool> remoteVolume(const char* path) override {
    struct statfs st;
    if (statfs(path, &st) != 0) return std::nullopt;
    return IsRemoteKind(static_cast<std::uint64_t>(static_cast<unsigned long>(st.f_type)));
  }
};

}  // namespace

SystemCalls& NativeCalls() {
  static LinuxSystemCalls calls;
  return calls;
}

}  // namespace kestrin::posix
