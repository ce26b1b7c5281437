// The calls of SystemCalls that every POSIX system has (see PosixCalls.h).
#pragma once

#include "bindings/posix/PosixCalls.h"

namespace kestrin::posix {

class PortableSystemCalls : public SystemCalls {
 public:
  const char* kind() const override { return "portable"; }
  int status(int folder, const char* name, EntryStatus& out) override;
  int renameNoReplace(int fromFolder, const char* from, int toFolder, const char* to,
                      const EntryStatus& entry) override;
  int openFolder(const char* path, bool& noLinkOnTheWay) override;
  std::optional<std::string> pathOf(int fd, const std::string& openedBy) override;
  std::optional<bool> remoteVolume(const char* path) override;
};

}  // namespace kestrin::posix
