/*
 * Picks the one rename that repairs a name, works out the new name, and turns the answer of the
 * move into an outcome to report. ChooseNameRepair or ChooseRowRepair gives the kind and
 * ChooseRename the new name; the caller makes the move and hands its result to RenameOutcome. A
 * move to the short name goes through RepairShortName instead, which has the moves made itself.
 * Nothing is renamed while choosing.
 */
#include "repair/NameRepair.h"

#include <algorithm>
#include <string>
#include <unordered_set>

#include "lib/CharSets.h"
#include "lib/CharacterUnits.h"
#include "lib/OpenableName.h"
#include "repair/ShortNameMove.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

// The range must stay the one UpperCasedName changes: a wider test here would choose a capitals
// rename that leaves the name as it was.
bool HoldsLowercaseLetter(WideView name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c >= u'a' && c <= u'z'; });
}

}  // namespace

NameRepairKind ChooseNameRepair(FileSystem& fs, WideView name, bool flagUnicode, const VolumeFacts& facts) {
  // Before the move to a short name: a POSIX file system has none.
  if (facts.foreignNames && (HoldsRefusedCharacter(name) || HoldsByteNotUtf8(name))) {
    return NameRepairKind::WindowsName;
  }
  const AnsiString ansiName = fs.toAnsi(name);
  if (flagUnicode && IsUnicodeName(ansiName)) return NameRepairKind::ShortName;
  if (HasInvalidCharacters(fs, name, ansiName, NameCharSet)) return NameRepairKind::Clean;
  if (!(facts.flags & kCasePreservedNames) && HoldsLowercaseLetter(name)) return NameRepairKind::UpperCase;
  // Tested last because the renames for the kinds above, other than the short name, already pass
  // their result through OpenableName.
  if (!OpensAsItself(name)) return NameRepairKind::Openable;
  return NameRepairKind::None;
}

NameRepairKind ChooseRowRepair(FileSystem& fs, const ResultRow& row, bool flagUnicode, const VolumeFacts& facts) {
  const NameRepairKind kind = ChooseNameRepair(fs, row.name(), flagUnicode, facts);
  return kind == NameRepairKind::None && row.has(ResultRow::kCaseTwin) ? NameRepairKind::CaseTwin : kind;
}

WideString TwinName(FileSystem& fs, WideView folder, WideView name, const std::unordered_set<WideString>& alsoTaken) {
  std::unordered_set<WideString> taken = alsoTaken;
  FindData data;
  Opened<DirectorySearch> search = fs.findFirst(WideString(folder) + u"*.*", data);
  if (!search) return {};
  // findFirst has already filled `data` with the first entry, so it is inserted before next() is
  // asked.
  do taken.insert(fs.upperCaseUnits(data.name));
  while (search->next(data));
  // A listing that broke off may lack a name in use, so no name is chosen from it.
  if (search->endError() != 0) return {};
  const std::size_t dot = name.find_last_of(u'.');
  // ".profile" becomes ".profile (2)", while "a.tar.gz" becomes "a.tar (2).gz".
  const bool hasExtension = dot != WideView::npos && dot != 0;
  const WideView stem = hasExtension ? name.substr(0, dot) : name;
  const WideView extension = hasExtension ? name.substr(dot) : WideView();
  for (int number = 2;; ++number) {
    const std::string digits = std::to_string(number);
    WideString candidate = WideString(stem) + u" (" + WideString(digits.begin(), digits.end()) + u")";
    candidate += extension;
    // The candidate is folded as the listed names were: with "PHOTO (2).JPG" in the folder,
    // "photo.jpg" gets "photo (3).jpg". The set is finite, so a free number is found.
    if (!taken.contains(fs.upperCaseUnits(candidate))) return candidate;
  }
}

WideString CleanedName(FileSystem& fs, WideView name) {
  WideString cleaned;
  cleaned.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    // Whole characters are judged, so a surrogate pair is kept or dropped together and never
    // split.
    const std::size_t units = CharacterUnits(name, i);
    const WideView character = name.substr(i, units);
    if (!IsInvalidCharacter(fs, character, NameCharSet)) cleaned += character;
    i += units;
  }
  return cleaned;
}

WideString WindowsTakenName(FileSystem& fs, WideView name) {
  WideString taken = CleanedName(fs, name);
  // Stepping by characters passes over the second half of a pair. U+1F480 is D83D DC80, and its
  // DC80 must not be taken for a stray byte. One unit replaces one unit, so the index stays valid.
  for (std::size_t i = 0; i < taken.size(); i += CharacterUnits(taken, i)) {
    const char16_t unit = taken[i];
    if (HoldsRefusedCharacter(WideView(&unit, 1)) || (unit >= 0xDC80 && unit <= 0xDCFF)) taken[i] = u'_';
  }
  return taken;
}

WideString UpperCasedName(WideView name) {
  WideString upper(name);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

ChosenRename ChooseRename(FileSystem& fs, NameRepairKind kind, WideView folder, WideView name,
                          const std::unordered_set<WideString>& namesGiven) {
  switch (kind) {
    case NameRepairKind::Clean:
      return {RenameStep::Clean, OpenableName(CleanedName(fs, name)), true};
    case NameRepairKind::UpperCase: {
      const WideString upper = UpperCasedName(name);
      return {RenameStep::UpperCase, OpenableName(upper), !OpensAsItself(upper)};
    }
    case NameRepairKind::Openable:
      return {RenameStep::Openable, OpenableName(name), true};
    case NameRepairKind::WindowsName:
      // The step is Clean here and for a case twin too, so a journal does not tell these three
      // repairs apart.
      return {RenameStep::Clean, OpenableName(WindowsTakenName(fs, name)), true};
    case NameRepairKind::CaseTwin:
      // Not passed through OpenableName: ChooseRowRepair gives this kind only to a name that
      // already opens as itself.
      return {RenameStep::Clean, TwinName(fs, folder, name, namesGiven), true};
    case NameRepairKind::None:
    case NameRepairKind::ShortName:
      break;
  }
  // The empty name returned would make RenameOutcome report kNothingLeftOfName, so callers must
  // sort out None and ShortName beforehand.
  return {};
}

NameOutcome RenameOutcome(NameRepairKind kind, ChosenRename chosen, CallResult moved) {
  NameOutcome outcome;
  outcome.kind = kind;
  // Checked first, so `moved` is ignored when there was no name to move to.
  if (chosen.newName.empty()) {
    outcome.errors.push_back(err::kNothingLeftOfName);
    return outcome;
  }
  outcome.renamed = static_cast<bool>(moved);
  if (moved) {
    outcome.nameNow = std::move(chosen.newName);
  } else if (chosen.noteFailure) {
    outcome.errors.push_back(moved.error());
    if (IsNameTaken(moved.error())) outcome.takenName = std::move(chosen.newName);
  }
  return outcome;
}

NameOutcome RepairShortName(FileSystem& fs, OpenedEntry& entry, WideView folder, WideView name, WideView shortName,
                            FixRecorder* recorder) {
  NameOutcome outcome;
  outcome.kind = NameRepairKind::ShortName;
  if (shortName.empty()) return outcome;
  ShortNameMoveOutcome moved = MoveToShortName(fs, entry, folder, name, shortName, recorder);
  outcome.renamed = moved.moved;
  if (moved.shortNameTaken) outcome.takenName = WideString(shortName);
  outcome.errors = std::move(moved.errors);
  // Copied whether or not the move succeeded, as the entry may have been left under a different
  // name by a move that was not completed.
  outcome.nameNow = std::move(moved.nameNow);
  return outcome;
}

}  // namespace kestrin
