#include "lib/FileTimeCalendar.h"

#include <cstdint>

#include "lib/DateTime.h"

namespace kestrin {

namespace {

constexpr std::uint64_t kTicksPerMs = 10'000;
constexpr std::uint64_t kTicksPerDay = 86'400'000ull * kTicksPerMs;
// The calendar repeats itself every 400 years, whose days are a whole number of weeks.
constexpr std::uint64_t kDaysPer400Years = 146'097;
// Days from 0000-03-01 of the proleptic calendar to 1601-01-01: counted from a March, a year's
// leap day is its last day.
constexpr std::uint64_t kMarchEpochTo1601 = 584'694;

// Days from 1601-01-01 to the first of January of `year`.
std::uint64_t DaysBeforeYear(unsigned year) {
  const std::uint64_t y = year - 1601;
  return y * 365 + y / 4 - y / 100 + y / 400;
}

}  // namespace

std::optional<SystemTime> CalendarOfFileTime(FileTime time) {
  if (time.value >= 0x8000'0000'0000'0000ull) return std::nullopt;
  std::uint64_t days = time.value / kTicksPerDay;
  std::uint64_t ms = (time.value % kTicksPerDay) / kTicksPerMs;
  SystemTime st;
  st.dayOfWeek = static_cast<std::uint16_t>((days + 1) % 7);  // 1601-01-01 was a Monday
  // In closed form, as a scan converts three stamps an entry (H. Hinnant's civil_from_days): the
  // 400-year cycle, the year in it, the day in a year that begins in March, its month of 31, 30,
  // 31, 30, 31 days in turn (153 days in five months).
  const std::uint64_t z = days + kMarchEpochTo1601;
  const std::uint64_t cycle = z / kDaysPer400Years;
  const std::uint64_t dayOfCycle = z % kDaysPer400Years;
  const std::uint64_t yearOfCycle = (dayOfCycle - dayOfCycle / 1460 + dayOfCycle / 36'524 - dayOfCycle / 146'096) / 365;
  const std::uint64_t dayOfYear = dayOfCycle - (365 * yearOfCycle + yearOfCycle / 4 - yearOfCycle / 100);
  const std::uint64_t monthFromMarch = (5 * dayOfYear + 2) / 153;
  const std::uint64_t month = monthFromMarch < 10 ? monthFromMarch + 3 : monthFromMarch - 9;
  st.year = static_cast<std::uint16_t>(cycle * 400 + yearOfCycle + (month <= 2 ? 1 : 0));
  st.month = static_cast<std::uint16_t>(month);
  st.day = static_cast<std::uint16_t>(dayOfYear - (153 * monthFromMarch + 2) / 5 + 1);
  st.milliseconds = static_cast<std::uint16_t>(ms % 1000);
  ms /= 1000;
  st.second = static_cast<std::uint16_t>(ms % 60);
  ms /= 60;
  st.minute = static_cast<std::uint16_t>(ms % 60);
  st.hour = static_cast<std::uint16_t>(ms / 60);
  return st;
}

std::optional<FileTime> FileTimeOfCalendar(const SystemTime& t) {
  if (t.year < 1601 || t.year > 30827 || t.month < 1 || t.month > 12 || t.day < 1 ||
      t.day > DaysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 || t.milliseconds > 999) {
    return std::nullopt;
  }
  std::uint64_t days = DaysBeforeYear(t.year);
  for (unsigned m = 1; m < t.month; ++m) days += DaysInMonth(t.year, m);
  days += t.day - 1u;
  const std::uint64_t ms = ((std::uint64_t{t.hour} * 60 + t.minute) * 60 + t.second) * 1000 + t.milliseconds;
  return FileTime{days * kTicksPerDay + ms * kTicksPerMs};
}

}  // namespace kestrin
