// FILETIME values (100 ns ticks since 1601-01-01 00:00 UTC) as calendar fields and back, as
// Windows' FileTimeToSystemTime and SystemTimeToFileTime convert them: for the bindings of systems
// without those calls, and for the in-memory file system of the tests.
#pragma once

#include <optional>

#include "platform/FileSystem.h"

namespace kestrin {

// The UTC calendar fields of `time`, the day of week among them; nothing for a value with its top
// bit set, which Windows refuses too.
std::optional<SystemTime> CalendarOfFileTime(FileTime time);

// The FILETIME of the UTC calendar fields (the day of week is not looked at); nothing for fields
// outside 1601 to 30827 or for a day, hour, minute, second or millisecond the calendar lacks.
std::optional<FileTime> FileTimeOfCalendar(const SystemTime& time);

}  // namespace kestrin
