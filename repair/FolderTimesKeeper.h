// Keeps the times of the folders a command renames entries in: a rename dates the folder that
// holds the entry, and users sort archives by those dates.
#pragma once

#include <memory>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// A folder's own times as they were before the command's first rename in it.
struct FolderTimes {
  WideString folder;  // as the command gave it
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
};

// The command tells the keeper before each rename in a folder, and when it is done with the
// folders; the keeper reads a folder's times the first time and sets them back at the end, through
// the handle it read them with, so they go back to that very folder whatever it is called by then.
// A folder whose times cannot be read or set back is left as the renames made it: that is no
// failure of any row. Whatever is still kept when the keeper goes is set back then.
class FolderTimesKeeper {
 public:
  explicit FolderTimesKeeper(FileSystem& fs) : fs_(fs) {}
  FolderTimesKeeper(const FolderTimesKeeper&) = delete;
  FolderTimesKeeper& operator=(const FolderTimesKeeper&) = delete;
  ~FolderTimesKeeper() { done(); }

  // An entry of `folder` (exact, extended-length form) is about to be renamed. The first call for
  // a folder reads its times and returns them: they are the folder's times before any change of
  // this command, which is the point for a record of the command to take them. Later calls for
  // the same folder, and a folder whose times cannot be read, give null. What it returns lasts
  // until the next call.
  const FolderTimes* aboutToRename(WideView folder);

  // The command is done with the folders it has told of so far: their times are set back and
  // they are forgotten.
  void done();
  // The same for the one folder `folder` (as it was told), the others kept: a command that reads
  // the times of the next folders ahead is done with one folder at a time.
  void done(WideView folder);

 private:
  struct Kept {
    FolderTimes times;
    std::unique_ptr<OpenedEntry> handle;  // null when the times could not be read
  };

  void setBack(Kept& kept);

  FileSystem& fs_;
  std::vector<Kept> kept_;  // the folders in hand: the one the fix is in, and those of its batch ahead
};

}  // namespace kestrin
