// The name repair of one entry: at most one of cleaning, the move to the short name, and capitals.
#pragma once

#include <cstdint>
#include <optional>
#include <unordered_set>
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
// form, ending in a backslash) has in any case, as Windows compares, and that is not in `alsoTaken`
// (names in the form fs.upperCaseUnits gives); empty when the folder cannot be listed.
WideString TwinName(FileSystem& fs, WideView folder, WideView name,
                    const std::unordered_set<WideString>& alsoTaken = {});

// The exact name less each character outside the name set (IsInvalidCharacter): control
// characters and the no-break space. In a code page of one byte a character its ANSI form is the
// ANSI name less the bytes outside the set.
WideString CleanedName(FileSystem& fs, WideView name);

// The cleaned name (CleanedName) with each of < > : " | ? * and each byte that is not UTF-8 (an
// unpaired U+DC80..U+DCFF, see HoldsByteNotUtf8) made "_": a name Windows takes, once openable.
WideString WindowsTakenName(FileSystem& fs, WideView name);

// The exact name with "a" to "z" in capitals; nothing else changes.
WideString UpperCasedName(WideView name);

// The one rename that repairs a name, chosen before it is made.
struct ChosenRename {
  RenameStep step = RenameStep::Clean;
  // Empty where there is nothing to rename to: nothing is left of the name, or a case twin's
  // folder cannot be listed.
  WideString newName;
  // A failed capitals rename is not noted, unless the rename was also to make the name openable.
  bool noteFailure = true;
};

// The rename that repairs the exact `name` in `folder` (exact, extended-length form, ending in a
// backslash) for `kind`, which is neither None nor ShortName (the move to the short name goes in
// steps of its own). A cleaned name and capitals are made openable (OpenableName) in the same
// rename. `namesGiven` holds, in the form fs.upperCaseUnits gives, the names that renames chosen
// before this one in the folder give and have not made yet: a case twin is given none of them.
ChosenRename ChooseRename(FileSystem& fs, NameRepairKind kind, WideView folder, WideView name,
                          const std::unordered_set<WideString>& namesGiven = {});

struct NameOutcome {
  NameRepairKind kind = NameRepairKind::None;
  bool renamed = false;               // the entry has its repaired name
  std::vector<std::uint32_t> errors;  // the codes to note, in the order the calls failed
  std::optional<WideString> nameNow;  // the entry's name when it changed, repaired or not
  // The name the repair tried to give, when another entry of the folder has it: the rename (or the
  // move to the short name) was refused because that name is taken.
  std::optional<WideString> takenName;
};

// What came of the rename `chosen` of the repair `kind`, whose move answered `moved`. A rename with
// no new name was not tried: it fails with kNothingLeftOfName, always noted.
NameOutcome RenameOutcome(NameRepairKind kind, ChosenRename chosen, CallResult moved);

// Moves the open `entry`, named `name` (exact) in `folder` (as in ChooseRename), to its short name
// `shortName` (MoveToShortName), each of the moves told to `recorder`, when there is one, and
// committed on its own before it is made. Without a short name nothing is done or noted.
NameOutcome RepairShortName(FileSystem& fs, OpenedEntry& entry, WideView folder, WideView name, WideView shortName,
                            FixRecorder* recorder = nullptr);

}  // namespace kestrin
