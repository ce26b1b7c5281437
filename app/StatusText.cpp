/*
 * Builds each message by appending optional clauses to a base sentence, with row and change counts
 * all worded through Count. Nothing is kept between calls, and only the text for an invalid stamp
 * needs the file system, to convert the stamp.
 */
#include "app/StatusText.h"

#include <cstdio>

#include "app/WideText.h"
#include "lib/CountText.h"

namespace kestrin {

namespace {
std::wstring Count(std::size_t count) { return AsciiToWide(CountText(count)); }
}  // namespace

std::wstring RowCountText(std::size_t listed, std::size_t selected) {
  if (listed == 0) return L"No rows listed";
  std::wstring text = Count(listed) + (listed == 1 ? L" row listed" : L" rows listed");
  if (selected > 0) text += L", " + Count(selected) + L" selected";
  return text;
}

std::wstring RowsOutcomeText(const wchar_t* verb, const wchar_t* failed, std::size_t done, std::size_t reached,
                             std::size_t total, bool stopped) {
  std::wstring text = std::wstring(verb) + L" " + Count(done) + L" of " + Count(total);
  // The test also keeps the unsigned subtraction from wrapping. Stopped with 5 done, 6 reached and
  // 20 in total, this reports 1 failure, not 15.
  if (reached > done) text += L"; " + Count(reached - done) + L" " + failed + L" (see Notes)";
  if (stopped) text += L"; stopped";
  return text;
}

std::wstring UndoOutcomeText(std::size_t undone, std::size_t total, std::size_t failures, bool stopped) {
  std::wstring text = L"Undid " + Count(undone) + L" of " + Count(total) + L" changes";
  // Failures are counted by the caller, since total less undone would also include changes a
  // stopped undo never reached.
  if (failures > 0) text += L"; " + Count(failures) + L" could not be undone";
  if (stopped) text += L"; stopped";
  return text;
}

std::wstring InvalidStampText(FileSystem& fs, FileTime stamp, std::uint16_t currentYear) {
  SystemTime time;
  if (!fs.fileTimeToSystemTime(stamp, time)) {
    char raw[32];
    std::snprintf(raw, sizeof raw, "0x%016llX", static_cast<unsigned long long>(stamp.value));
    return L"Stored as " + AsciiToWide(raw) + L", which cannot be converted to a date";
  }
  static constexpr const wchar_t* kMonths[] = {L"January",   L"February", L"March",    L"April",
                                               L"May",       L"June",     L"July",     L"August",
                                               L"September", L"October",  L"November", L"December"};
  // Month 1 is index 0, and a month outside 1 to 12 must not index the table.
  const wchar_t* month = time.month >= 1 && time.month <= 12 ? kMonths[time.month - 1] : L"?";
  wchar_t clock[16];
  std::swprintf(clock, 16, L"%02u:%02u:%02u", unsigned{time.hour}, unsigned{time.minute}, unsigned{time.second});
  const std::wstring when = std::to_wstring(time.day) + L" " + month + L" " + std::to_wstring(time.year) + L" " + clock;
  // Years from 1980 to currentYear match neither test and get the general wording, so with
  // currentYear 2024 a stamp in 2000 ends in "not a valid date".
  if (time.year < 1980) return when + L", before 1980";
  if (time.year > currentYear) return when + L", a later year than this one";
  return when + L", not a valid date";
}

}  // namespace kestrin
