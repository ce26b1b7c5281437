#include "scan/ValidityRules.h"

#include <algorithm>

#include "lib/CharacterUnits.h"
#include "lib/DateTime.h"

namespace kestrin {

std::optional<WideString> VolumeRoot(WideView folder) {
  if (folder.size() >= 3 && folder[1] == u':' && folder[2] == u'\\') return WideString(folder.substr(0, 3));
  if (folder.size() >= 2 && folder[0] == u'\\' && folder[1] == u'\\') {
    // Fields are the pieces between backslashes, counted from 1: "\\server\share\..." has the
    // server in field 3 and the share in field 4.
    auto field = [&](int wanted) {
      int index = 1;
      std::size_t start = 0;
      for (std::size_t i = 0; i <= folder.size(); ++i) {
        if (i == folder.size() || folder[i] == u'\\') {
          if (index == wanted) return WideString(folder.substr(start, i - start));
          ++index;
          start = i + 1;
        }
      }
      return WideString();
    };
    return u"\\\\" + field(3) + u"\\" + field(4) + u"\\";
  }
  return std::nullopt;
}

std::optional<VolumeFacts> ProbeVolume(FileSystem& fs, WideView folder) {
  const auto root = VolumeRoot(folder);
  if (!root) return std::nullopt;
  VolumeFacts facts;
  if (!fs.volumeInformation(*root, facts)) return std::nullopt;
  if (const std::optional<bool> remote = fs.remoteFolder(folder)) facts.remote = *remote;
  return facts;
}

bool IsValidStamp(const SystemTime& stamp, bool check, std::uint16_t currentYear) {
  if (!check) return true;
  if (stamp.year < 1980) return false;
  if (stamp.year > currentYear) return false;
  if (stamp.month < 1 || stamp.month > 12) return false;
  if (stamp.dayOfWeek > 6) return false;
  if (stamp.day < 1 || stamp.day > 31) return false;
  if (stamp.hour > 23) return false;
  if (stamp.minute > 59) return false;
  if (stamp.second > 59) return false;
  if (stamp.milliseconds > 999) return false;
  // The calendar test: a day the month does not have, in a year the calendar has (as
  // SystemTimeToDateTime takes it; the fields above are in its range already). Every month has 28
  // days: most stamps need not ask which month it is.
  return stamp.year <= 9999 && (stamp.day <= 28 || stamp.day <= DaysInMonth(stamp.year, stamp.month));
}

bool HoldsRefusedCharacter(WideView exactName) {
  if (exactName.find_first_of(u"<>:\"|?*") != WideView::npos) return true;
  // Character by character: U+DC5C may also be the second half of a pair, as in U+1005C.
  for (std::size_t i = 0; i < exactName.size(); i += CharacterUnits(exactName, i)) {
    if (exactName[i] == kForeignBackslash) return true;
  }
  return false;
}

bool HoldsByteNotUtf8(WideView exactName) {
  for (std::size_t i = 0; i < exactName.size(); i += CharacterUnits(exactName, i)) {
    if (exactName[i] >= 0xDC80 && exactName[i] <= 0xDCFF) return true;
  }
  return false;
}

bool HasInvalidChars(std::string_view name, const CharSet& set) {
  for (char c : name) {
    if (!set.contains(c)) return true;
  }
  return false;
}

namespace {
constexpr char16_t kNoBreakSpace = 0x00A0;
constexpr unsigned char kNoBreakSpaceByte = 160;
}  // namespace

bool IsInvalidCharacter(FileSystem& fs, WideView character, const CharSet& set) {
  if (character.size() == 1 && character[0] == kNoBreakSpace && !set.contains(kNoBreakSpaceByte)) return true;
  const AnsiString ansi = fs.toAnsi(character);
  return ansi.size() == 1 && !set.contains(ansi[0]);
}

bool HasInvalidCharacters(FileSystem& fs, WideView name, std::string_view ansiName, const CharSet& set) {
  if (!set.contains(kNoBreakSpaceByte) && name.find(kNoBreakSpace) != WideView::npos) return true;
  if (!HasInvalidChars(ansiName, set)) return false;
  // One byte for each unit and no surrogate: byte i is the form of character i, so the byte found
  // is a character outside the set (a lowercase name on a volume that folds case, mostly).
  const bool oneByteEach = ansiName.size() == name.size() && std::none_of(name.begin(), name.end(), IsSurrogate);
  if (oneByteEach) return true;
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t units = CharacterUnits(name, i);
    if (IsInvalidCharacter(fs, name.substr(i, units), set)) return true;
    i += units;
  }
  return false;
}

}  // namespace kestrin
