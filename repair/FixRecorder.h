// What the fix tells about each change it is about to make and each change it made, so that a
// journal can be kept of it. The fix's mechanics call this narrow interface and nothing more.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"
#include "repair/TimestampRepair.h"

namespace kestrin {

// The renames the fix makes: the name repairs, and the three moves of the short-name repair.
enum class RenameStep : std::uint8_t {
  Clean,        // control characters or the no-break space taken out
  UpperCase,    // lowercase letters made capitals
  Openable,     // a name that does not open as itself given one that does
  ToTemporary,  // the entry moved aside to a temporary name, which frees its short name
  ToShortName,  // from the temporary name to the short name
  Back,         // from the temporary name back to the entry's own name
};

class FixRecorder {
 public:
  using ChangeId = std::uint64_t;

  FixRecorder() = default;
  FixRecorder(const FixRecorder&) = delete;
  FixRecorder& operator=(const FixRecorder&) = delete;
  virtual ~FixRecorder() = default;

  // The times of the entry at `path` (exact, extended-length form), which shows `entry` through
  // the handle the change is made through (its file ID 0 where the volume keeps none), are about to
  // go from `before` to `after`.
  virtual ChangeId intendTimes(WideView path, const EntryIdentity& entry, const StampTriple& before,
                               const StampTriple& after) = 0;
  // The entry `oldName` of `folder` (exact, extended-length form, ending in a backslash), which
  // shows `entry` through its handle, is about to be moved to `newName` in the same folder.
  virtual ChangeId intendRename(RenameStep step, WideView folder, WideView oldName, WideView newName,
                                const EntryIdentity& entry) = 0;
  // The own times of `folder` (as in intendRename) before the fix's first rename in it, told
  // before that rename's intent, so that an undo can set them back even after a kill.
  virtual void folderTimes(WideView folder, const StampTriple& times) = 0;
  // What came of the change `change`.
  virtual void result(ChangeId change, CallResult outcome) = 0;
  // The rename `change` was made, and the entry's file ID is `fileIdAfter` after it (FAT volumes
  // give an entry a new one when its name grows).
  virtual void renamed(ChangeId change, std::uint64_t fileIdAfter) = 0;
  // The fix ends, by itself or because it was asked to stop: nothing more is recorded.
  virtual void ended(bool stopped) = 0;
  // Hands every record so far to the system and flushes it. A change may be made only once the
  // commit after its intent succeeded: on a failure nothing more may be changed.
  virtual CallResult commit() = 0;
};

// The second half of a rename whose intent `change` was committed before it: the move of the open
// `entry` to `newName` in `folder` (as in intendRename), and its result recorded; without a
// recorder, the move alone.
inline CallResult AnnouncedRename(FixRecorder* recorder, FixRecorder::ChangeId change, OpenedEntry& entry,
                                  WideView folder, WideView newName) {
  const CallResult moved = entry.renameTo(WideString(folder) + WideString(newName));
  if (!recorder) return moved;
  if (moved) {
    recorder->renamed(change, entry.identity().fileId);
  } else {
    recorder->result(change, moved);
  }
  return moved;
}

// The rename of the open `entry`, named `oldName` in `folder` (as in intendRename), to `newName`,
// with its intent committed on its own before and its result recorded after; without a recorder,
// the rename alone.
inline CallResult RecordedRename(FixRecorder* recorder, OpenedEntry& entry, RenameStep step, WideView folder,
                                 WideView oldName, WideView newName) {
  if (!recorder) return AnnouncedRename(nullptr, 0, entry, folder, newName);
  const FixRecorder::ChangeId change = recorder->intendRename(step, folder, oldName, newName, entry.identity());
  if (const CallResult committed = recorder->commit(); !committed) {
    recorder->result(change, committed);
    return committed;
  }
  return AnnouncedRename(recorder, change, entry, folder, newName);
}

}  // namespace kestrin
