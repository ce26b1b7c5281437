/*
 * Renames through the extended move on NT and the plain move elsewhere, keeping the choice in
 * `platform`.
 */
#include "lib/RenameEntry.h"

namespace kestrin {

CallResult RenameEntry(FileSystem& fs, RenamePlatform& platform, WideView existing, WideView newPath) {
  using Kind = RenamePlatform::Kind;
  if (platform.kind_ == Kind::Undecided) {
    platform.kind_ = fs.platformId() == kPlatformWin32Nt ? Kind::Nt : Kind::Other;
  }
  if (platform.kind_ == Kind::Nt) {
    const CallResult moved = fs.moveFileEx(existing, newPath, kMoveFileCopyAllowed);
    // Success and ordinary failures are final; only a missing call goes on to the plain move.
    if (moved || moved.error() != err::kCallNotImplemented) return moved;
    platform.kind_ = Kind::Other;
  }
  return fs.moveFile(existing, newPath);
}

}  // namespace kestrin
