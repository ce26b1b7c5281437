#include "repair/NameRepair.h"

#include "lib/CharSets.h"
#include "repair/ShortNameMove.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

bool IsHighSurrogate(char16_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char16_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

}  // namespace

NameRepairKind ChooseNameRepair(AnsiView ansiName, bool flagUnicode, const VolumeFacts& facts) {
  if (flagUnicode && IsUnicodeName(ansiName)) return NameRepairKind::ShortName;
  if (HasInvalidChars(ansiName, NameCharSet)) return NameRepairKind::Clean;
  if (!(facts.flags & kCasePreservedNames) && !KeepChars(ansiName, LowercaseLetterSet, false, "", true).empty()) {
    return NameRepairKind::UpperCase;
  }
  return NameRepairKind::None;
}

WideString CleanedName(FileSystem& fs, WideView name) {
  WideString cleaned;
  cleaned.reserve(name.size());
  for (std::size_t i = 0; i < name.size();) {
    const std::size_t units = IsHighSurrogate(name[i]) && i + 1 < name.size() && IsLowSurrogate(name[i + 1]) ? 2 : 1;
    const WideView character = name.substr(i, units);
    if (!HasInvalidChars(fs.toAnsi(character), NameCharSet)) cleaned += character;
    i += units;
  }
  return cleaned;
}

WideString UpperCasedName(WideView name) {
  WideString upper(name);
  for (char16_t& c : upper) {
    if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
  }
  return upper;
}

NameOutcome RepairName(FileSystem& fs, OpenedEntry& entry, NameRepairKind kind, WideView folder, WideView name,
                       WideView shortName) {
  NameOutcome outcome;
  outcome.kind = kind;
  switch (outcome.kind) {
    case NameRepairKind::None:
      break;
    case NameRepairKind::Clean: {
      // A name of nothing but such characters cleans to nothing: the new path is then the folder
      // itself, which the move refuses.
      WideString cleaned = CleanedName(fs, name);
      const CallResult moved = entry.renameTo(WideString(folder) + cleaned);
      outcome.renamed = static_cast<bool>(moved);
      if (moved) {
        outcome.nameNow = std::move(cleaned);
      } else {
        outcome.errors.push_back(moved.error());
      }
      break;
    }
    case NameRepairKind::ShortName: {
      // Without a short name there is nothing to move to: the row stays, with nothing to note.
      if (shortName.empty()) break;
      ShortNameMoveOutcome moved = MoveToShortName(fs, entry, folder, name, shortName);
      outcome.renamed = moved.moved;
      outcome.errors = std::move(moved.errors);
      outcome.nameNow = std::move(moved.nameNow);
      break;
    }
    case NameRepairKind::UpperCase: {
      WideString upper = UpperCasedName(name);
      if (entry.renameTo(WideString(folder) + upper)) {
        outcome.renamed = true;
        outcome.nameNow = std::move(upper);
      }
      break;
    }
  }
  return outcome;
}

}  // namespace kestrin
