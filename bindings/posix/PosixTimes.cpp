/*
 * Converts between the two time forms by shifting the epoch and changing the unit, with the range
 * checked before any multiplication can overflow.
 */
#include "bindings/posix/PosixTimes.h"

#include <limits>

namespace kestrin::posix {

namespace {
constexpr std::int64_t kTicksPerSecond = 10'000'000;
}

bool FileTimeFromUnix(UnixTime time, FileTime& out) {
  constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
  const std::int64_t earliest = -kUnixEpochTicks / kTicksPerSecond;
  // One second less than the quotient leaves room for the nanoseconds' ticks, at most 9,999,999,
  // in the sum below.
  const std::int64_t latest = (kMax - kUnixEpochTicks) / kTicksPerSecond - 1;
  if (time.seconds < earliest || time.seconds > latest) return false;
  const std::int64_t ticks = kUnixEpochTicks + time.seconds * kTicksPerSecond + time.nanoseconds / 100;
  if (ticks < 0) return false;
  out = FileTime{static_cast<std::uint64_t>(ticks)};
  return true;
}

UnixTime UnixFromFileTime(FileTime time) {
  // Unsigned arithmetic first: a FILETIME may use all 64 bits.
  const std::uint64_t seconds1601 = time.value / kTicksPerSecond;
  // The remainder is never negative, so times before 1970 round down in seconds: one tick before
  // the epoch gives -1 seconds and 999,999,900 nanoseconds.
  const auto rest = static_cast<std::int64_t>(time.value % kTicksPerSecond);
  const std::int64_t epochSeconds = kUnixEpochTicks / kTicksPerSecond;
  return UnixTime{static_cast<std::int64_t>(seconds1601) - epochSeconds, rest * 100};
}

}  // namespace kestrin::posix
