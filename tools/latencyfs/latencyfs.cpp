// latencyfs: a FUSE file system that passes a real folder through, read-only, and makes every
// folder listing and every attribute read wait a set time, as a share's round trips do. Requests
// are served on many threads at once, each delay slept in its request's own thread, so that reads
// in flight overlap as they do on a share.
//
//   latencyfs SOURCE MOUNTPOINT [--dir-ms N] [--attr-ms N] [FUSE OPTIONS, e.g. -f]
//
// --dir-ms: each folder listing (its readdir; the whole listing is handed to FUSE at once, so a
// folder costs one, however many entries it has). --attr-ms: each attribute read (getattr, which
// also answers every lookup of a name). Unmount with `fusermount3 -u MOUNTPOINT`.
#define FUSE_USE_VERSION 312
#include <dirent.h>
#include <fcntl.h>
#include <fuse.h>
#include <fuse_lowlevel.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

struct Settings {
  int source = -1;  // the folder passed through, opened once
  std::chrono::milliseconds dirDelay{0};
  std::chrono::milliseconds attrDelay{0};
};
Settings settings;

// A path FUSE gives ("/", "/a/b") as one relative to the source folder.
const char* Relative(const char* path) { return path[1] ? path + 1 : "."; }

void Wait(std::chrono::milliseconds delay) {
  if (delay.count() > 0) std::this_thread::sleep_for(delay);
}

DIR* FolderOf(const fuse_file_info* fi) { return reinterpret_cast<DIR*>(static_cast<std::uintptr_t>(fi->fh)); }

void* Init(fuse_conn_info*, fuse_config* cfg) {
  // The source's inode numbers, so that a folder's identity and its parent's listing agree.
  cfg->use_ino = 1;
  return nullptr;
}

int GetAttributes(const char* path, struct stat* st, fuse_file_info* fi) {
  Wait(settings.attrDelay);
  const int result =
      fi ? fstat(static_cast<int>(fi->fh), st) : fstatat(settings.source, Relative(path), st, AT_SYMLINK_NOFOLLOW);
  return result == 0 ? 0 : -errno;
}

int ReadLink(const char* path, char* buffer, std::size_t size) {
  if (size == 0) return -EINVAL;
  const ssize_t length = readlinkat(settings.source, Relative(path), buffer, size - 1);
  if (length < 0) return -errno;
  buffer[length] = '\0';
  return 0;
}

int OpenFolder(const char* path, fuse_file_info* fi) {
  const int fd = openat(settings.source, Relative(path), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  DIR* folder = fdopendir(fd);
  if (!folder) {
    const int error = errno;
    close(fd);
    return -error;
  }
  fi->fh = reinterpret_cast<std::uintptr_t>(folder);
  return 0;
}

int ReadFolder(const char*, void* buffer, fuse_fill_dir_t fill, off_t, fuse_file_info* fi, fuse_readdir_flags) {
  Wait(settings.dirDelay);
  DIR* folder = FolderOf(fi);
  rewinddir(folder);
  for (;;) {
    errno = 0;
    const dirent* entry = readdir(folder);
    if (!entry) return errno == 0 ? 0 : -errno;
    // Offset 0 throughout: FUSE takes the whole listing now and answers the rest of it itself.
    if (fill(buffer, entry->d_name, nullptr, 0, static_cast<fuse_fill_dir_flags>(0)) != 0) return -ENOMEM;
  }
}

int ReleaseFolder(const char*, fuse_file_info* fi) {
  closedir(FolderOf(fi));
  return 0;
}

int Open(const char* path, fuse_file_info* fi) {
  if ((fi->flags & O_ACCMODE) != O_RDONLY) return -EROFS;
  const int fd = openat(settings.source, Relative(path), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return -errno;
  fi->fh = static_cast<std::uint64_t>(fd);
  return 0;
}

int Read(const char*, char* buffer, std::size_t size, off_t offset, fuse_file_info* fi) {
  const ssize_t got = pread(static_cast<int>(fi->fh), buffer, size, offset);
  return got < 0 ? -errno : static_cast<int>(got);
}

int Release(const char*, fuse_file_info* fi) {
  close(static_cast<int>(fi->fh));
  return 0;
}

// More than the most reads in flight a scan keeps (64), with the walk's own calls beside them.
constexpr unsigned kMaxThreads = 128;

int StatFs(const char*, struct statvfs* st) { return fstatvfs(settings.source, st) == 0 ? 0 : -errno; }

bool ReadMs(const char* text, std::chrono::milliseconds& out) {
  char* end = nullptr;
  errno = 0;
  const long value = std::strtol(text, &end, 10);
  if (errno != 0 || end == text || *end != '\0' || value < 0 || value > 60'000) return false;
  out = std::chrono::milliseconds(value);
  return true;
}

int Usage() {
  std::fprintf(stderr,
               "usage: latencyfs SOURCE MOUNTPOINT [--dir-ms N] [--attr-ms N] [FUSE OPTIONS]\n"
               "  passes SOURCE through, read-only; each folder listing waits --dir-ms, each attribute\n"
               "  read --attr-ms (milliseconds, 0 to 60000). Unmount with fusermount3 -u MOUNTPOINT.\n");
  return 2;
}

}  // namespace

int main(int argc, char* argv[]) {
  std::vector<char*> fuseArgs{argv[0]};
  const char* source = nullptr;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--dir-ms" || arg == "--attr-ms") {
      if (i + 1 == argc || !ReadMs(argv[i + 1], arg == "--dir-ms" ? settings.dirDelay : settings.attrDelay)) {
        return Usage();
      }
      ++i;
    } else if (arg == "-h" || arg == "--help") {
      Usage();
      return 0;
    } else if (!source && !arg.starts_with('-')) {
      source = argv[i];
    } else {
      fuseArgs.push_back(argv[i]);
    }
  }
  if (!source) return Usage();
  settings.source = open(source, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (settings.source < 0) {
    std::fprintf(stderr, "latencyfs: cannot open %s: %s\n", source, std::strerror(errno));
    return 1;
  }
  static char readOnly[] = "-oro";
  fuseArgs.push_back(readOnly);
  fuse_operations ops{};
  ops.init = Init;
  ops.getattr = GetAttributes;
  ops.readlink = ReadLink;
  ops.opendir = OpenFolder;
  ops.readdir = ReadFolder;
  ops.releasedir = ReleaseFolder;
  ops.open = Open;
  ops.read = Read;
  ops.release = Release;
  ops.statfs = StatFs;

  // fuse_main's own loop, but with room for every read a scan keeps in flight: its loop stops at
  // ten threads.
  fuse_args args = FUSE_ARGS_INIT(static_cast<int>(fuseArgs.size()), fuseArgs.data());
  fuse_cmdline_opts opts{};
  if (fuse_parse_cmdline(&args, &opts) != 0) return 1;
  if (!opts.mountpoint) return Usage();
  int result = 1;
  fuse* fs = fuse_new(&args, &ops, sizeof ops, nullptr);
  if (fs && fuse_mount(fs, opts.mountpoint) == 0) {
    if (fuse_daemonize(opts.foreground) == 0 && fuse_set_signal_handlers(fuse_get_session(fs)) == 0) {
      if (opts.singlethread) {
        result = fuse_loop(fs);
      } else {
        fuse_loop_config* loop = fuse_loop_cfg_create();
        fuse_loop_cfg_set_clone_fd(loop, static_cast<unsigned>(opts.clone_fd));
        fuse_loop_cfg_set_max_threads(loop, kMaxThreads);
        result = fuse_loop_mt(fs, loop);
        fuse_loop_cfg_destroy(loop);
      }
      fuse_remove_signal_handlers(fuse_get_session(fs));
    }
    fuse_unmount(fs);
  }
  if (fs) fuse_destroy(fs);
  std::free(opts.mountpoint);
  fuse_opt_free_args(&args);
  return result == 0 ? 0 : 1;
}
