// A folder tree of a set shape for the native benchmarks, made on the disk once and found there by
// a marker beside it on later runs: top folders, each with `middle` folders, each with `leaves`
// folders, every folder holding `files` empty files, every `oldEvery`th dated 1975-06-01 so that
// the scan lists it.
#pragma once

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

namespace kestrin::bench {

struct TreeShape {
  int tops = 10;
  int middle = 14;
  int leaves = 13;
  int files = 10;
  int oldEvery = 10;

  long folders() const {
    return 1 + tops + static_cast<long>(tops) * middle + static_cast<long>(tops) * middle * leaves;
  }
  long fileCount() const { return folders() * files; }
};

namespace detail {

inline bool MakeFolderWithFiles(const std::string& folder, const TreeShape& shape, long& made) {
  if (mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) return false;
  static constexpr struct timespec kOld[2] = {{170'812'800, 0}, {170'812'800, 0}};
  for (int i = 0; i < shape.files; ++i, ++made) {
    const std::string file = folder + "/photo_" + std::to_string(i) + ".jpg";
    const int fd = open(file.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    const bool dated = made % shape.oldEvery != 0 || futimens(fd, kOld) == 0;
    if (close(fd) != 0 || !dated) return false;
  }
  return true;
}

}  // namespace detail

// Makes the tree at `root` unless the marker of its shape says it is there already.
inline bool MakeTreeOnce(const std::string& root, const TreeShape& shape) {
  const std::string marker = root + ".complete-" + std::to_string(shape.tops) + "x" + std::to_string(shape.middle) +
                             "x" + std::to_string(shape.leaves) + "x" + std::to_string(shape.files);
  struct stat st;
  if (stat(marker.c_str(), &st) == 0) return true;
  std::printf("Making a tree of %ld folders and %ld files in %s ...\n", shape.folders(), shape.fileCount(),
              root.c_str());
  std::fflush(stdout);
  long made = 0;
  if (!detail::MakeFolderWithFiles(root, shape, made)) return false;
  for (int t = 0; t < shape.tops; ++t) {
    const std::string top = root + "/top" + std::to_string(t);
    if (!detail::MakeFolderWithFiles(top, shape, made)) return false;
    for (int m = 0; m < shape.middle; ++m) {
      const std::string middle = top + "/mid" + std::to_string(m);
      if (!detail::MakeFolderWithFiles(middle, shape, made)) return false;
      for (int l = 0; l < shape.leaves; ++l) {
        if (!detail::MakeFolderWithFiles(middle + "/leaf" + std::to_string(l), shape, made)) return false;
      }
    }
  }
  const int fd = open(marker.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0644);
  return fd >= 0 && close(fd) == 0;
}

}  // namespace kestrin::bench
