// Date-time values: days since 1899-12-30 as a double, the time of day as the fraction.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/FileSystem.h"

namespace kestrin {

using DateTime = double;

bool IsLeapYear(unsigned year);
unsigned DaysInMonth(unsigned year, unsigned month);

// The date value of a calendar day; nothing for a day the calendar does not have (year 1 to 9999).
std::optional<DateTime> TryEncodeDate(unsigned year, unsigned month, unsigned day);
// The fraction of a day; nothing for a time outside 00:00:00.000 to 23:59:59.999.
std::optional<DateTime> TryEncodeTime(unsigned hour, unsigned minute, unsigned second, unsigned milliseconds);

// The value of a SYSTEMTIME's date and time fields (the day of week is not looked at).
std::optional<DateTime> SystemTimeToDateTime(const SystemTime& time);

// The fields of a date-time value, rounded to the millisecond.
struct DateTimeFields {
  int year = 0;
  unsigned month = 0, day = 0, hour = 0, minute = 0, second = 0, milliseconds = 0;
};
DateTimeFields DecodeDateTime(DateTime value);

}  // namespace kestrin
