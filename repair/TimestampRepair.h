// The timestamp repair of one file: the stamps that are not valid are rebuilt from those that are,
// or from the current local time, and the three are written back.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/FileSystem.h"

namespace kestrin {

// An entry's three times, in the order the Win32 time calls take them.
struct StampTriple {
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
  friend bool operator==(const StampTriple&, const StampTriple&) = default;
};

// The triple to write for the stamps `read`: a missing creation or last write taken from the other,
// both from the last access when neither is valid, a missing last access from the later of the
// other two, and all three from `now` when none is valid. Nothing when all three are valid. `now`
// is the local clock's fields: its year is the latest valid one, and it is stored as it is, with
// no time-zone shift.
std::optional<StampTriple> RebuiltStamps(FileSystem& fs, const StampTriple& read, bool checkLastAccess,
                                         const SystemTime& now);

struct TimestampOutcome {
  bool written = false;
  std::optional<std::uint32_t> error;  // the code of the call that failed: the open, the read or the write
  // After a write, the times as the volume now keeps them (a FAT volume rounds the last write to
  // 2 s), read back through the handle; nothing where they could not be read.
  std::optional<StampTriple> kept;
};

// The times read from an open entry, with the times that are to be written to it.
struct PreparedTimestamps {
  StampTriple read;
  std::optional<StampTriple> rebuilt;  // nothing when the times are already valid
  std::optional<std::uint32_t> error;  // the code of the read that failed
};

// The first half of the repair: reads the times of `file` (opened for EntryAccess::Times or
// TimesAndChange) and rebuilds them.
PreparedTimestamps PrepareTimestamps(FileSystem& fs, OpenedEntry& file, bool checkLastAccess);
// The second half: writes the rebuilt times through the same handle and reads back what the
// volume kept. Nothing is written when the read failed or the times are valid.
TimestampOutcome WriteTimestamps(OpenedEntry& file, const PreparedTimestamps& prepared);

// Reads the times of `entry` (opened for EntryAccess::Times) and writes the rebuilt ones through
// the same handle: a link's own times, never its target's.
TimestampOutcome RepairTimestamps(FileSystem& fs, OpenedEntry& entry, bool checkLastAccess);

}  // namespace kestrin
