// Renaming an entry within its volume, through whichever move call the platform has.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace kestrin {

// Which move call renames entries here. Learned on the first rename and changed at most once more,
// from the extended move to the plain one, when the extended move turns out to be missing; kept
// by an object that lives as long as the program, so the question is asked once.
class RenamePlatform {
 public:
  enum class Kind : std::uint8_t { Undecided, Nt, Other };

  Kind kind() const { return kind_; }

 private:
  friend CallResult RenameEntry(FileSystem& fs, RenamePlatform& platform, WideView existing, WideView newPath);
  Kind kind_ = Kind::Undecided;
};

// Moves `existing` to `newPath` (exact paths, extended-length form), never replacing an entry that
// is already there. The failure carries the code of the last move call made.
CallResult RenameEntry(FileSystem& fs, RenamePlatform& platform, WideView existing, WideView newPath);

}  // namespace kestrin
