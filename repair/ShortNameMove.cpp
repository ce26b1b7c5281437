#include "repair/ShortNameMove.h"

namespace kestrin {

namespace {

// Names in use are skipped: a folder may hold an earlier run's temporary name.
constexpr unsigned kTemporaryNameAttempts = 16;

// Whether the temporary name can keep the extension of `name`: a plain one of printable ASCII
// (".jpg", ".tar"), so that the temporary name opens as itself whatever the rest of the name holds.
// A name that is all extension (".profile") has none to keep.
bool KeepsItsExtension(WideView name) {
  constexpr std::size_t kLongestKept = 16;
  const auto dot = name.find_last_of(u'.');
  if (dot == WideView::npos || dot == 0 || name.size() - dot < 2 || name.size() - dot > kLongestKept) return false;
  for (const char16_t c : name.substr(dot + 1)) {
    if (c <= u' ' || c >= 0x7F || WideView(u"<>:\"/\\|?*.").find(c) != WideView::npos) return false;
  }
  return true;
}

// The outcome of a move to `shortName` that the system answered with success, from the name the
// handle shows the entry has now. Windows tunnels names: for some seconds after a rename takes an
// entry's name out of a folder, an entry that a rename brings in under that long or short name gets
// the remembered pair, so the move from the temporary name to the short name may well give the entry
// its own long name back. The name is compared exactly: the move gives the entry the short name as
// written, the volumes that keep short names keep the case of long names, and a name given back is
// the entry's former long name, which has characters the short name has not.
ShortNameMoveOutcome NameAfterMove(const OpenedEntry& entry, WideView name, WideView shortName) {
  const std::optional<WideString> finalPath = entry.finalPath();
  // Without it nothing tells which name the entry has; the row follows the name the move was to.
  if (!finalPath) return {false, {err::kNameNotConfirmed}, WideString(shortName)};
  const WideView now = WideView(*finalPath).substr(finalPath->find_last_of(u'\\') + 1);
  if (now == shortName) return {true, {}, WideString(shortName)};
  return {false, {err::kNameGivenBack}, now == name ? std::nullopt : std::optional<WideString>(now)};
}

}  // namespace

bool IsNameTaken(std::uint32_t error) { return error == err::kAlreadyExists || error == err::kFileExists; }

WideString TemporaryName(std::uint32_t seed, unsigned attempt, WideView name) {
  static constexpr char16_t kHex[] = u"0123456789ABCDEF";
  const std::uint32_t number = seed + attempt;
  WideString temporary = u"kestrin-fix-";
  for (int shift = 28; shift >= 0; shift -= 4) temporary += kHex[(number >> shift) & 0xF];
  temporary += KeepsItsExtension(name) ? WideString(name.substr(name.find_last_of(u'.'))) : WideString(u".tmp");
  return temporary;
}

ShortNameMoveOutcome MoveToShortName(FileSystem& fs, OpenedEntry& entry, WideView folder, WideView name,
                                     WideView shortName, FixRecorder* recorder) {
  const std::uint32_t seed = fs.tickCount();
  WideString temporaryName;
  CallResult away = CallResult::Failure(0);
  for (unsigned attempt = 0; attempt < kTemporaryNameAttempts; ++attempt) {
    temporaryName = TemporaryName(seed, attempt, name);
    away = RecordedRename(recorder, entry, RenameStep::ToTemporary, folder, name, temporaryName);
    if (away || !IsNameTaken(away.error())) break;
  }
  if (!away) return {false, {away.error()}, std::nullopt};

  const CallResult there = RecordedRename(recorder, entry, RenameStep::ToShortName, folder, temporaryName, shortName);
  if (there) return NameAfterMove(entry, name, shortName);
  const CallResult back = RecordedRename(recorder, entry, RenameStep::Back, folder, temporaryName, name);
  const bool shortNameTaken = IsNameTaken(there.error());
  if (back) return {false, {there.error()}, std::nullopt, shortNameTaken};
  return {false, {there.error(), back.error()}, temporaryName, shortNameTaken};
}

}  // namespace kestrin
