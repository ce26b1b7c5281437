// FILETIME values as calendar fields and back, as the POSIX binding and the fake convert them.
#include <gtest/gtest.h>

#include <cstdint>

#include "lib/DateTime.h"
#include "lib/FileTimeCalendar.h"

namespace kestrin {
namespace {

constexpr std::uint64_t kTicksPerDay = 864'000'000'000ull;

// Days the calendar's rules decide: the epoch, leap days of each rule, the ends of years and of
// the range. The day of week is checked against the epoch's Monday counted on by whole days.
TEST(FileTimeCalendar, DaysOfEachLeapRuleComeBackAsThemselves) {
  const SystemTime cases[] = {
      {1601, 1, 0, 1, 0, 0, 0, 0},   {1601, 12, 0, 31, 23, 59, 59, 999}, {1700, 2, 0, 28, 12, 0, 0, 0},
      {1700, 3, 0, 1, 0, 0, 0, 0},   {1980, 1, 0, 1, 0, 0, 0, 0},        {2000, 2, 0, 29, 6, 7, 8, 9},
      {2000, 12, 0, 31, 0, 0, 0, 0}, {2001, 1, 0, 1, 0, 0, 0, 0},        {2024, 2, 0, 29, 23, 59, 59, 999},
      {2100, 2, 0, 28, 0, 0, 0, 0},  {2100, 3, 0, 1, 0, 0, 0, 0},        {30827, 12, 0, 31, 23, 59, 59, 999},
  };
  for (SystemTime fields : cases) {
    const std::optional<FileTime> value = FileTimeOfCalendar(fields);
    ASSERT_TRUE(value.has_value()) << fields.year << "-" << fields.month << "-" << fields.day;
    fields.dayOfWeek = static_cast<std::uint16_t>((value->value / kTicksPerDay + 1) % 7);
    EXPECT_EQ(CalendarOfFileTime(*value), fields) << fields.year << "-" << fields.month << "-" << fields.day;
    // Both count days as the date values of the reports do.
    const auto date = TryEncodeDate(fields.year, fields.month, fields.day);
    if (date) {
      const std::int64_t since1601 =
          static_cast<std::int64_t>(*date) - static_cast<std::int64_t>(*TryEncodeDate(1601, 1, 1));
      EXPECT_EQ(value->value / kTicksPerDay, static_cast<std::uint64_t>(since1601)) << fields.year;
    }
  }
}

TEST(FileTimeCalendar, TheEpochIsAMondayAndTheNextDayFollows) {
  EXPECT_EQ(CalendarOfFileTime(FileTime{0}), (SystemTime{1601, 1, 1, 1, 0, 0, 0, 0}));
  EXPECT_EQ(CalendarOfFileTime(FileTime{kTicksPerDay - 1}), (SystemTime{1601, 1, 1, 1, 23, 59, 59, 999}));
  EXPECT_EQ(CalendarOfFileTime(FileTime{kTicksPerDay}), (SystemTime{1601, 1, 2, 2, 0, 0, 0, 0}));
}

// Every day of one whole 400-year cycle, 1601 to 2001, comes back as its value and follows the day
// before it: the same month's next day, or the first of the next month (of the next year after
// December).
TEST(FileTimeCalendar, EveryDayFollowsTheDayBeforeIt) {
  SystemTime before = *CalendarOfFileTime(FileTime{0});
  for (std::uint64_t day = 1; day <= 146'097; ++day) {
    const std::optional<SystemTime> fields = CalendarOfFileTime(FileTime{day * kTicksPerDay + 1234});
    ASSERT_TRUE(fields.has_value()) << day;
    const bool sameMonth =
        fields->year == before.year && fields->month == before.month && fields->day == before.day + 1;
    const bool nextMonth =
        fields->day == 1 && ((fields->year == before.year && fields->month == before.month + 1) ||
                             (fields->year == before.year + 1 && fields->month == 1 && before.month == 12));
    ASSERT_TRUE(sameMonth || nextMonth) << day << ": " << fields->year << "-" << fields->month << "-" << fields->day;
    if (nextMonth) {
      ASSERT_EQ(before.day, DaysInMonth(before.year, before.month)) << day;
    }
    ASSERT_EQ(fields->dayOfWeek, (before.dayOfWeek + 1) % 7) << day;
    ASSERT_EQ(FileTimeOfCalendar(*fields), FileTime{day * kTicksPerDay}) << day;
    before = *fields;
  }
  EXPECT_EQ(before, (SystemTime{2001, 1, 1, 1, 0, 0, 0, 0}));
}

TEST(FileTimeCalendar, FieldsAndValuesOutOfRangeAreRefused) {
  const SystemTime refused[] = {
      {1600, 12, 0, 31, 0, 0, 0, 0},  {30828, 1, 0, 1, 0, 0, 0, 0}, {2023, 2, 0, 29, 0, 0, 0, 0},
      {2024, 4, 0, 31, 0, 0, 0, 0},   {2024, 13, 0, 1, 0, 0, 0, 0}, {2024, 1, 0, 0, 0, 0, 0, 0},
      {2024, 1, 0, 1, 24, 0, 0, 0},   {2024, 1, 0, 1, 0, 60, 0, 0}, {2024, 1, 0, 1, 0, 0, 60, 0},
      {2024, 1, 0, 1, 0, 0, 0, 1000},
  };
  for (const SystemTime& fields : refused) {
    EXPECT_FALSE(FileTimeOfCalendar(fields).has_value()) << fields.year << "-" << fields.month << "-" << fields.day;
  }
  EXPECT_FALSE(CalendarOfFileTime(FileTime{0x8000'0000'0000'0000ull}).has_value());
  EXPECT_TRUE(CalendarOfFileTime(FileTime{0x7FFF'FFFF'FFFF'FFFFull}).has_value());
}

}  // namespace
}  // namespace kestrin
