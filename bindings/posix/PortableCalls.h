// The calls of SystemCalls that every POSIX system has (see PosixCalls.h).
#pragma once

#include "bindings/posix/PosixCalls.h"

namespace kestrin::posix {

// Where a file is to move to a name that is taken, a move that was cut short between its two steps
// (the file given its new name as a second link, a kill before the old one went) leaves the file
// under both names: the move is finished by taking the old name away. Only where both names are
// the file confirmed, and it is no folder (a folder has one name); EEXIST otherwise, as before.
// A fix never moves an entry to a name already there, so a second name of the same file there is
// the half-made move's.
int FinishHalfMadeMove(SystemCalls& calls, int fromFolder, const char* from, int toFolder, const char* to,
                       const EntryStatus& entry);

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
