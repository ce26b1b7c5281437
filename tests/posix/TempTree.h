// A fresh folder under the temp folder for one test, made and read with plain POSIX calls (not
// the binding under test), removed with everything in it at the end.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace kestrin::testing {

class TempTree {
 public:
  TempTree() {
    const char* base = getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrin-posix-XXXXXX";
    if (mkdtemp(pattern.data())) path_ = pattern;
  }
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree() {
    std::error_code ignored;
    if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
  }

  // The folder's absolute path, without a last slash.
  const std::string& path() const { return path_; }
  std::string at(const std::string& relative) const { return path_ + "/" + relative; }

  // A file with `content` at the path relative to the folder; whether it was made.
  bool file(const std::string& relative, const std::string& content = "x") const {
    const int fd = open(at(relative).c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
    if (fd < 0) return false;
    const bool written = write(fd, content.data(), content.size()) == static_cast<ssize_t>(content.size());
    return close(fd) == 0 && written;
  }
  bool folder(const std::string& relative) const { return mkdir(at(relative).c_str(), 0755) == 0; }
  bool link(const std::string& target, const std::string& relative) const {
    return symlink(target.c_str(), at(relative).c_str()) == 0;
  }

 private:
  std::string path_;
};

// The status of a path itself (a link not followed), zeroed when there is nothing.
inline struct stat StatusOf(const std::string& path) {
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0) st = {};
  return st;
}

}  // namespace kestrin::testing
