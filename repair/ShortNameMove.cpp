#include "repair/ShortNameMove.h"

namespace kestrin {

namespace {

// Names in use are skipped: a folder may hold an earlier run's temporary name.
constexpr unsigned kTemporaryNameAttempts = 16;

bool IsNameTaken(std::uint32_t error) { return error == err::kAlreadyExists || error == err::kFileExists; }

}  // namespace

WideString TemporaryName(std::uint32_t seed, unsigned attempt) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const std::uint32_t number = seed + attempt;
  WideString name = u"kestrin-fix-";
  for (int shift = 28; shift >= 0; shift -= 4) name += kHex[(number >> shift) & 0xF];
  name += u".tmp";
  return name;
}

ShortNameMoveOutcome MoveToShortName(FileSystem& fs, OpenedEntry& entry, WideView folder, WideView name,
                                     WideView shortName) {
  const WideString original = WideString(folder) + WideString(name);
  const std::uint32_t seed = fs.tickCount();
  WideString temporaryName;
  CallResult away = CallResult::Failure(0);
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryName = TemporaryName(seed, attempt);
    away = entry.renameTo(WideString(folder) + temporaryName);
    if (away || !IsNameTaken(away.error())) break;
  }
  if (!away) return {false, {away.error()}, std::nullopt};

  const CallResult there = entry.renameTo(WideString(folder) + WideString(shortName));
  if (there) return {true, {}, WideString(shortName)};
  const CallResult back = entry.renameTo(original);
  if (back) return {false, {there.error()}, std::nullopt};
  return {false, {there.error(), back.error()}, temporaryName};
}

}  // namespace kestrin
