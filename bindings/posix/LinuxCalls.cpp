// Linux's own calls: statx for the birth time, renameat2 with RENAME_NOREPLACE, and the path of
// a descriptor from /proc. Where the kernel or the file system refuses one (an old kernel, a file
// system without RENAME_NOREPLACE), the portable call stands in.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "bindings/posix/PortableCalls.h"

namespace kestrin::posix {

namespace {

UnixTime FromStatx(const struct statx_timestamp& time) { return UnixTime{time.tv_sec, time.tv_nsec}; }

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
    // EINVAL: the file system does not know the flag (some network and FUSE ones).
    if (error != EINVAL && error != ENOSYS) return error;
    return PortableSystemCalls::renameNoReplace(fromFolder, from, toFolder, to, entry);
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
};

}  // namespace

SystemCalls& NativeCalls() {
  static LinuxSystemCalls calls;
  return calls;
}

}  // namespace kestrin::posix
