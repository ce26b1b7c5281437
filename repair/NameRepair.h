// The name repair of one entry: at most one of cleaning, the move to the short name, and capitals.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"
#include "repair/FixRecorder.h"
#include "scan/ResultTable.h"

namespace kestrin {

enum class NameRepairKind {
  None,
  Clean,      // control characters or the no-break space in the name
  ShortName,  // characters the code page lacks, with "Flag Unicode Filenames as Invalid" on
  UpperCase,  // lowercase letters on a volume that folds case
  Openable,   // a name that Windows' ordinary path handling does not open as itself
  // A name another system made (VolumeFacts::foreignNames) that holds a character Windows does
  // not allow or a byte that is not UTF-8.
  WindowsName,
  // The later of two names of one folder that Windows takes for one (ResultRow::kCaseTwin): renamed
  // so that both stay and are told apart, "photo.jpg" to "photo (2).jpg".
  CaseTwin,
};

// The repair the exact name `name` gets, judged on its ANSI form character by character
// (IsInvalidCharacter); the first that applies is the only one. A name with characters the code
// page lacks goes to its short name when the option asks for it, and is otherwise cleaned like any
// other (its other characters stay as they are); a cleaned name is not also made capitals. Where
// none of those applies, a name that does not open as itself is renamed to one that does. The new
// name of a cleaning or of capitals is made openable in the same rename.
NameRepairKind ChooseNameRepair(FileSystem& fs, WideView name, bool flagUnicode, const VolumeFacts& facts);

// ChooseNameRepair for the row's name; a case twin that needs no other repair gets CaseTwin.
NameRepairKind ChooseRowRepair(FileSystem& fs, const ResultRow& row, bool flagUnicode, const VolumeFacts& facts);

// The name "STEM (N)EXTENSION" (the extension from the last dot on, none for a name that starts
// with its only dot) with the least N from 2 that no entry of `folder` (exact, extended-length
// form, ending in a backslash) has in any case, as Windows compares; empty when the folder cannot
// be listed.
WideString TwinName(FileSystem& fs, WideView folder, WideView name);

// The exact name less each character outside the name set (IsInvalidCharacter): control
// characters and the no-break space. In a code page of one byte a character its ANSI form is the
// ANSI name less the bytes outside the set.
WideString CleanedName(FileSystem& fs, WideView name);

// The cleaned name (CleanedName) with each of < > : " | ? * and each byte that is not UTF-8 (an
// unpaired U+DC80..U+DCFF, see HoldsByteNotUtf8) made "_": a name Windows takes, once openable.
WideString WindowsTakenName(FileSystem& fs, WideView name);

// The exact name with "a" to "z" in capitals; nothing else changes.
WideString UpperCasedName(WideView name);

struct NameOutcome {
  NameRepairKind kind = NameRepairKind::None;
  bool renamed = false;               // the entry has its repaired name
  std::vector<std::uint32_t> errors;  // the codes to note, in the order the calls failed
  std::optional<WideString> nameNow;  // the entry's name when it changed, repaired or not
  // The name the repair tried to give, when another entry of the folder has it: the rename (or the
  // move to the short name) was refused because that name is taken.
  std::optional<WideString> takenName;
};

// Runs the repair `kind` on the open entry `entry`, named `name` (exact) in `folder` (exact,
// extended-length form, ending in a backslash), whose short name is `shortName`; every rename goes
// through the one handle and replaces nothing. A cleaned name and capitals are made openable
// (OpenableName) before the one rename; a new name that is empty renames nothing and fails with
// kNothingLeftOfName. A failed capitals rename is not noted, unless the rename was also to make the name
// openable. Each rename is told to `recorder`, when there is one, before and after it is made.
NameOutcome RepairName(FileSystem& fs, OpenedEntry& entry, NameRepairKind kind, WideView folder, WideView name,
                       WideView shortName, FixRecorder* recorder = nullptr);

}  // namespace kestrin
