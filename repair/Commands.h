// The commands as both front ends run them: a fix with its journal, its dry run, the undo of a
// journal and a deletion. Each takes the table, the rows and the services, and gives a report
// that says what it did and what it could not do; the window and the console only ask their
// questions and render these reports, so the two cannot drift apart.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"
#include "repair/DryRun.h"
#include "repair/FixCommand.h"
#include "repair/JournalRecord.h"
#include "repair/Undo.h"
#include "scan/ResultTable.h"

namespace kestrin {

// Where a fix keeps its journal: the file the user named, which must not be there yet, or else a
// new file in the journal folder (DefaultJournalPath).
struct JournalPlace {
  std::optional<WideString> file;
};

// How a command ended.
enum class CommandEnding : std::uint8_t {
  Finished,    // every row given was looked at
  Stopped,     // the progress asked to stop: the rows not reached are untouched
  FolderGone,  // the scanned folder's volume no longer answers: nothing was touched
  NoJournal,   // no journal could be kept: nothing was changed (`problem` says why)
};

// Counts in one place for both front ends: rows given, rows that left, ascending, as indices from
// before the removal (the table has been compacted).
struct RowsReport {
  CommandEnding ending = CommandEnding::Finished;
  std::size_t asked = 0;
  std::vector<std::size_t> done;
  // Why nothing was changed, for NoJournal (UTF-8).
  std::string problem;
};

struct FixReport : RowsReport {
  // The journal written, once the fix recorded a change, and how many changes it announced.
  std::optional<WideString> journal;
  std::size_t journalChanges = 0;
};

// Fixes the rows at `selected` (ascending) with `options`: the journal's place found first (with
// none, nothing is fixed), the volume probed, then every change recorded before it is made.
FixReport RunFixCommand(FileSystem& fs, SystemMessages& messages, ResultTable& table,
                        const std::vector<std::size_t>& selected, const FixOptions& options, const JournalPlace& place,
                        CommandProgress& progress = NoProgress());

// What the fix would do to every row, changing nothing; nothing when the volume no longer answers.
std::optional<std::vector<PlannedFix>> RunDryRun(FileSystem& fs, const ResultTable& table, const FixOptions& options);

// Deletes the entries of the rows at `selected` (ascending); see DeleteSelectedEntries.
RowsReport RunDeleteCommand(FileSystem& fs, SystemMessages& messages, ResultTable& table,
                            const std::vector<std::size_t>& selected, CommandProgress& progress = NoProgress());

// A journal read whole and found sound, ready to be undone; or why it cannot be.
struct JournalToUndo {
  WideString path;
  std::variant<Journal, UndoRefusal> read;

  const UndoRefusal* refusal() const { return std::get_if<UndoRefusal>(&read); }
  // The changes the undo will take back and count, as its question should say: those recorded as
  // made or possibly made (0 for a refused journal).
  std::size_t changes() const;
};

// Reads the journal at `path` (resolved as the system resolves a path) for an undo.
JournalToUndo ReadJournalToUndo(FileSystem& fs, WideView path);

// Why a journal is not undone, as one sentence (UTF-8) for both front ends: the file, named as
// `shownPath` (the path as the front end shows paths), and the reason: the system's text for a
// read that failed, the line for a journal that is not whole.
std::string UndoRefusalText(FileSystem& fs, SystemMessages& messages, const JournalToUndo& journal,
                            const std::string& shownPath);

// Undoes a journal that was read and found sound (its refusal() is null).
UndoOutcome RunUndoCommand(FileSystem& fs, const JournalToUndo& journal, CommandProgress& progress = NoProgress());

// Whether an undo found every change undone already and changed nothing: the front ends then say
// kNothingLeftToUndo rather than "Undid N of N".
bool NothingWasLeftToUndo(const UndoOutcome& outcome);

// The text of a failed call's error in UTF-8, as the reports give it.
std::string ErrorTextUtf8(FileSystem& fs, SystemMessages& messages, std::uint32_t error);

}  // namespace kestrin
