#include "repair/TimestampRepair.h"

#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

constexpr std::uint64_t kTicksPerMillisecond = 10'000;

// The later of the two, compared to the millisecond as the date columns hold them; the creation
// time on a tie.
FileTime LaterOf(FileTime creation, FileTime lastWrite) {
  return creation.value / kTicksPerMillisecond >= lastWrite.value / kTicksPerMillisecond ? creation : lastWrite;
}

}  // namespace

std::optional<StampTriple> RebuiltStamps(FileSystem& fs, const StampTriple& read, bool checkLastAccess,
                                         const SystemTime& now) {
  const auto isValid = [&](FileTime time, bool check) {
    SystemTime stamp;
    return fs.fileTimeToSystemTime(time, stamp) && IsValidStamp(stamp, check, now.year);
  };
  const bool lastWriteValid = isValid(read.lastWrite, true);
  const bool creationValid = isValid(read.creation, true);
  bool lastAccessValid = isValid(read.lastAccess, checkLastAccess);
  if (lastWriteValid && creationValid && lastAccessValid) return std::nullopt;

  StampTriple rebuilt = read;
  if (lastWriteValid && !creationValid) {
    rebuilt.creation = rebuilt.lastWrite;
  } else if (!lastWriteValid && creationValid) {
    rebuilt.lastWrite = rebuilt.creation;
  } else if (!lastWriteValid && !creationValid) {
    // The last access lends its time only when it is a plausible date itself: with the check off it
    // is not judged, and may be from 1975 like the other two.
    if (isValid(read.lastAccess, true)) {
      rebuilt.lastWrite = rebuilt.lastAccess;
      rebuilt.creation = rebuilt.lastAccess;
    } else {
      FileTime current;
      // The clock's own fields always convert; should they not, nothing is written.
      if (!fs.systemTimeToFileTime(now, current)) return std::nullopt;
      rebuilt.lastWrite = rebuilt.creation = current;
      // One that is not judged stays as it is.
      if (!lastAccessValid) rebuilt.lastAccess = current;
      lastAccessValid = true;
    }
  }
  if (!lastAccessValid) rebuilt.lastAccess = LaterOf(rebuilt.creation, rebuilt.lastWrite);
  return rebuilt;
}

PreparedTimestamps PrepareTimestamps(FileSystem& fs, OpenedEntry& file, bool checkLastAccess) {
  PreparedTimestamps prepared;
  StampTriple& read = prepared.read;
  if (const CallResult got = file.getTimes(read.creation, read.lastAccess, read.lastWrite); !got) {
    prepared.error = got.error();
    return prepared;
  }
  prepared.rebuilt = RebuiltStamps(fs, read, checkLastAccess, fs.localTime());
  return prepared;
}

TimestampOutcome WriteTimestamps(OpenedEntry& file, const PreparedTimestamps& prepared) {
  if (prepared.error) return {false, prepared.error, std::nullopt};
  if (!prepared.rebuilt) return {};
  const StampTriple& times = *prepared.rebuilt;
  if (const CallResult set = file.setTimes(times.creation, times.lastAccess, times.lastWrite); !set) {
    return {false, set.error(), std::nullopt};
  }
  StampTriple kept;
  const bool read = static_cast<bool>(file.getTimes(kept.creation, kept.lastAccess, kept.lastWrite));
  return {true, std::nullopt, read ? std::optional<StampTriple>(kept) : std::nullopt};
}

TimestampOutcome RepairTimestamps(FileSystem& fs, OpenedEntry& file, bool checkLastAccess) {
  StampTriple read;
  if (const CallResult got = file.getTimes(read.creation, read.lastAccess, read.lastWrite); !got) {
    return {false, got.error(), std::nullopt};
  }
  const std::optional<StampTriple> rebuilt = RebuiltStamps(fs, read, checkLastAccess, fs.localTime());
  if (!rebuilt) return {};
  if (const CallResult set = file.setTimes(rebuilt->creation, rebuilt->lastAccess, rebuilt->lastWrite); !set) {
    return {false, set.error(), std::nullopt};
  }
  return {true, std::nullopt, std::nullopt};
}

}  // namespace kestrin
