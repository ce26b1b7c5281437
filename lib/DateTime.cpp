/*
 * Turns calendar fields into a day count with a fraction, and back. Encoding checks the ranges,
 * counts days from year 1 and subtracts the epoch's own count; decoding rounds to whole
 * milliseconds first and then splits day and time of day. In both directions the fraction is the
 * time after midnight whatever the sign of the day, so -1.25 is 06:00 on 1899-12-29.
 */
#include "lib/DateTime.h"

#include <cmath>

namespace kestrin {

namespace {
constexpr std::int64_t kMsPerDay = 86'400'000;

// Days from 0001-01-01 to the given day (proleptic Gregorian), counting from 0.
std::int64_t DaysFromCivilStart(unsigned year, unsigned month, unsigned day) {
  std::int64_t days = 0;
  const std::int64_t y = static_cast<std::int64_t>(year) - 1;
  // Leap days of the finished years only: for 1900, y = 1899 gives 474 - 18 + 4 = 460.
  days = y * 365 + y / 4 - y / 100 + y / 400;
  for (unsigned m = 1; m < month; ++m) days += DaysInMonth(year, m);
  return days + day - 1;
}

// 1899-12-30 counted the same way.
const std::int64_t kEpochDays = DaysFromCivilStart(1899, 12, 30);
}  // namespace

bool IsLeapYear(unsigned year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

unsigned DaysInMonth(unsigned year, unsigned month) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  if (month == 2 && IsLeapYear(year)) return 29;
  return kDays[month - 1];
}

std::optional<DateTime> TryEncodeDate(unsigned year, unsigned month, unsigned day) {
  // The month is tested before DaysInMonth is called, because that function indexes its table with
  // month - 1 unchecked.
  if (year < 1 || year > 9999 || month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
    return std::nullopt;
  }
  return static_cast<DateTime>(DaysFromCivilStart(year, month, day) - kEpochDays);
}

std::optional<DateTime> TryEncodeTime(unsigned hour, unsigned minute, unsigned second, unsigned milliseconds) {
  if (hour > 23 || minute > 59 || second > 59 || milliseconds > 999) return std::nullopt;
  // At most 86,399,999, which fits 32 unsigned bits, and always less than a full day.
  const auto ms = ((hour * 60 + minute) * 60 + second) * 1000 + milliseconds;
  return static_cast<DateTime>(ms) / static_cast<DateTime>(kMsPerDay);
}

std::optional<DateTime> SystemTimeToDateTime(const SystemTime& time) {
  const auto date = TryEncodeDate(time.year, time.month, time.day);
  const auto clock = TryEncodeTime(time.hour, time.minute, time.second, time.milliseconds);
  if (!date || !clock) return std::nullopt;
  // Before 1899-12-30 the fraction counts backwards from the (negative) day.
  return *date >= 0 ? *date + *clock : *date - *clock;
}

DateTimeFields DecodeDateTime(DateTime value) {
  // Rounding comes before the split, so a positive value less than half a millisecond short of
  // midnight carries into the next day instead of giving 1000 milliseconds.
  const auto totalMs = static_cast<std::int64_t>(std::llround(std::fabs(value) * static_cast<double>(kMsPerDay)));
  std::int64_t dayNumber = totalMs / kMsPerDay;
  std::int64_t msOfDay = totalMs % kMsPerDay;
  if (value < 0) dayNumber = -dayNumber;

  DateTimeFields fields;
  // Civil date from a day count (days since 1970-01-01 algorithm, shifted from our epoch).
  std::int64_t z = dayNumber + kEpochDays - DaysFromCivilStart(1970, 1, 1) + 719468;
  // An era is 400 years, or 146097 days. Shifting a negative z first makes the division round
  // down, which keeps doe within 0 to 146096.
  const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const std::int64_t doe = z - era * 146097;
  const std::int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Years run from March here, which puts the leap day last. Day 306 gives mp = 10, d = 1 and m =
  // 1: 1 January, for which the year below gets 1 added.
  const std::int64_t mp = (5 * doy + 2) / 153;
  const std::int64_t d = doy - (153 * mp + 2) / 5 + 1;
  const std::int64_t m = mp < 10 ? mp + 3 : mp - 9;
  fields.year = static_cast<int>(yoe + era * 400 + (m <= 2 ? 1 : 0));
  fields.month = static_cast<unsigned>(m);
  fields.day = static_cast<unsigned>(d);
  fields.milliseconds = static_cast<unsigned>(msOfDay % 1000);
  msOfDay /= 1000;
  fields.second = static_cast<unsigned>(msOfDay % 60);
  msOfDay /= 60;
  fields.minute = static_cast<unsigned>(msOfDay % 60);
  fields.hour = static_cast<unsigned>(msOfDay / 60);
  return fields;
}

}  // namespace kestrin
