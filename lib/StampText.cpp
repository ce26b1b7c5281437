/*
 * Builds a 12-hour date text from the decoded fields, with fixed "-" between the date parts and
 * the month name and time separator taken from the settings.
 */
#include "lib/StampText.h"

#include <cstdio>

namespace kestrin {

namespace {
std::string TwoDigits(unsigned value) {
  char buffer[4];
  std::snprintf(buffer, sizeof buffer, "%02u", value % 100);
  return buffer;
}
}  // namespace

std::string StampText(DateTime value, const FormatSettings& settings) {
  if (!(value > 0)) return "(None)";
  const DateTimeFields f = DecodeDateTime(value);
  // Hours 0 and 12 both read 12, told apart by the am or pm below; 15 reads 03 pm.
  const unsigned hour12 = f.hour % 12 == 0 ? 12 : f.hour % 12;
  char year[8];
  std::snprintf(year, sizeof year, "%04d", f.year);
  std::string text;
  text.reserve(32);
  text += TwoDigits(f.day);
  text += '-';
  text += settings.shortMonthNames[f.month - 1];
  text += '-';
  text += year;
  text += ' ';
  text += TwoDigits(hour12);
  text += settings.timeSeparator;
  text += TwoDigits(f.minute);
  text += settings.timeSeparator;
  text += TwoDigits(f.second);
  text += f.hour < 12 ? " am" : " pm";
  return text;
}

}  // namespace kestrin
