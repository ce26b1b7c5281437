// Taking a fix back from its journal: last change first, each one only where the disk still shows
// what the fix left, never replacing an entry.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "repair/JournalRecord.h"

namespace kestrin {

// A change that could not be undone.
struct UndoFailure {
  WideString path;                     // the entry as the fix left it (for a rename, under its new name)
  std::string change;                  // what was to be undone, e.g. "times" or "rename to NAME" (UTF-8)
  std::string reason;                  // why not, when no call failed (UTF-8)
  std::optional<std::uint32_t> error;  // the code of the call that failed
};

struct UndoOutcome {
  std::size_t undone = 0;  // changes the disk shows undone, by this undo or before it
  std::size_t total = 0;   // changes the journal records as made or possibly made
  // Whether this undo changed anything on the disk: a second undo finds every change undone
  // already, and says that nothing was left rather than "undid".
  bool changedAnything = false;
  std::vector<UndoFailure> failures;
  bool stopped = false;  // the progress asked to stop: the changes before the stop are not looked at
  // The journal has no end line (version 2): the fix was killed before it ended, or the file was
  // cut short; what the journal records was undone, what it does not record cannot be.
  bool cutShort = false;
  // A record that the disk shows cannot be confirmed (a file ID of 0 where the volume keeps IDs):
  // then nothing was changed.
  std::optional<JournalProblem> refused;
};

// What the front ends say of an undo that found every change undone already, and changed nothing.
inline constexpr const char* kNothingLeftToUndo = "Nothing was left to undo: every change was undone already.";

// What the front ends say of an outcome whose journal was cut short.
inline constexpr const char* kJournalCutShort =
    "The journal has no end line: the fix was killed before it ended, or the journal was cut short. "
    "Only what it records was undone.";

inline constexpr const char* kTimesChangedSince = "the times are no longer those the fix wrote";
inline constexpr const char* kEntryGone = "the entry is no longer there";
inline constexpr const char* kOldNameTaken = "another entry has the old name";
inline constexpr const char* kAnotherEntry = "another entry is there now";
// SetFileTime takes a time of 0 as "leave it" and one of all ones as "stop updating it": an old
// time of either cannot be written back.
inline constexpr const char* kTimeCannotBeSetBack = "an old time is 0 or all ones, which Windows cannot set";
// The old name holds a control character, which the volume refuses in a name: the entry keeps the
// fix's name (its times are still set back, where it is).
inline constexpr const char* kOldNameRefused = "the volume refuses the old name, so it cannot be given back";
// The dry run's word for the same, before the fix: a Windows volume makes no name holding a
// control character (a POSIX one does, and there the undo gives it back).
inline constexpr const char* kOldNameNotMade = "no Windows volume takes the old name again";
inline constexpr const char* kReachedThroughLink = "the path leads through a link to another entry";
inline constexpr const char* kReachNotConfirmed = "whether the path leads to the entry itself cannot be told";
inline constexpr const char* kPathNotInFolder = "the path is not inside the journal's folder";

// Undoes the changes of `journal` that it records as made or possibly made, last first, each
// through a handle on the entry that shows it is the one the fix changed: the same file ID (after
// the fix's rename, and after the undo's own), and where a version 2 journal records them, the
// same size, creation and last write (a new entry given a freed ID shows others); the same kind;
// and reached as itself inside the journal's folder, not through a link (its final path tells):
// - times go back to their old raw values where the entry's last-write and last-access times are
//   still those the fix wrote (the creation time is not compared: file systems that keep none
//   answer another one);
// - a renamed entry goes back to its old name where it has its new name and no entry has the old
//   one (a rename with no result, whose old name is still there, was never made);
// - a change that the disk shows never made, or undone already, counts as undone and changes
//   nothing, so a second undo changes nothing;
// - each folder in which a rename was taken back gets its own times from before the fix again;
// - an old name the volume refuses (a control character in it) is reported as not given back, and
//   the entry's times are set back where it is, under the fix's name.
// A folder whose times could not be set back is a failure too, beside the changes. `progress`
// hears of each change looked at and may stop the undo before the next: what is undone stays
// undone, and an undo of the same journal later takes back the rest.
UndoOutcome UndoJournal(FileSystem& fs, const Journal& journal, CommandProgress& progress = NoProgress());

// Where the disk shows that a record of `journal` cannot be confirmed, before anything is changed:
// a change with no file ID (0) on a volume that keeps them (the journal's folder has one). An undo
// of `journal` checks this first and changes nothing when it finds one.
std::optional<JournalProblem> CheckJournalOnDisk(FileSystem& fs, const Journal& journal);

// Whether an old time the fix replaced by `written` cannot be written back: the system takes a
// time of 0 as "leave it" and one of all ones as "stop updating it".
bool OldTimeCannotBeSetBack(FileTime old, FileTime written);

// Whether a name holds a character no Windows volume takes in a name (U+0001 to U+001F): the fix
// can take such a name away, and on Windows nothing can give it back.
bool NameWindowsCannotMake(WideView name);

// How many of the changes `journal` records as made or possibly made no undo can take back on
// Windows: renames from a name holding a control character (U+0001 to U+001F), which no volume
// lets a name hold again, and times whose old value is 0 or all ones, which SetFileTime cannot set.
std::size_t ChangesNotUndoable(const Journal& journal);

// The changes ChangesNotUndoable counts, in the journal's order, each with why no undo can take it
// back (kOldNameRefused, kTimeCannotBeSetBack), for the question before an undo.
struct ChangeNotUndoable {
  const JournalChange* change = nullptr;
  const char* reason = nullptr;
};
std::vector<ChangeNotUndoable> ChangesNotUndoableOf(const Journal& journal);

// The changes of `journal` that its undo takes back and counts (UndoOutcome::total): those
// recorded as made or possibly made; a folder's own times are set back with its renames.
std::size_t UndoableChanges(const Journal& journal);

// Why a journal file was not undone at all: it could not be read (`error`), or it is not a whole
// journal (`problem`). Nothing was changed.
struct UndoRefusal {
  std::optional<std::uint32_t> error;
  JournalProblem problem;
};

// The largest journal read: a fix of a million changes writes about 300 MB.
inline constexpr std::size_t kJournalSizeLimit = std::size_t{1} << 30;

// Reads the journal at `path` (a full path) and undoes it; refuses a file that cannot be read or
// is not a whole journal before changing anything.
std::variant<UndoOutcome, UndoRefusal> UndoJournalFile(FileSystem& fs, WideView path,
                                                       CommandProgress& progress = NoProgress());

}  // namespace kestrin
