// The POSIX times (seconds and nanoseconds since 1970) as the core's FILETIME values (100 ns since
// 1601) and back. A FILETIME is exact to 100 ns: a time read to the nanosecond keeps its last two
// digits only while nothing writes it (PosixFileSystem leaves a time alone that it is asked to set
// to the value it already shows).
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace kestrin::posix {

// 100-ns intervals from 1601-01-01 to 1970-01-01.
inline constexpr std::int64_t kUnixEpochTicks = 116'444'736'000'000'000;

struct UnixTime {
  std::int64_t seconds = 0;
  std::int64_t nanoseconds = 0;  // 0 to 999,999,999
  friend bool operator==(const UnixTime&, const UnixTime&) = default;
};

// The FILETIME of a POSIX time, the nanoseconds cut to whole 100 ns; nothing before 1601 or past
// what a FILETIME holds.
bool FileTimeFromUnix(UnixTime time, FileTime& out);

// The POSIX time of a FILETIME, exactly.
UnixTime UnixFromFileTime(FileTime time);

}  // namespace kestrin::posix
