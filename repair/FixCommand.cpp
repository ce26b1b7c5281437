#include "repair/FixCommand.h"

#include <algorithm>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "lib/ExtendedPath.h"
#include "repair/FolderTimesKeeper.h"
#include "repair/ListedEntry.h"
#include "repair/NameRepair.h"
#include "repair/ShortNameMove.h"
#include "repair/TimestampRepair.h"
#include "scan/FailureText.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

void Note(const FixServices& services, ResultTable& table, std::size_t row, std::uint32_t error) {
  table.extendNotes(row, FailureText(error, services.messages), services.fs);
}

// Whether the open was refused because the path does not lead to the listed entry: nothing more
// is tried on the row.
bool IsRefusal(std::uint32_t error) {
  return error == err::kNotTheListedEntry || error == err::kLinkNotReached || error == err::kNotConfirmed;
}

// Whether the row was listed for its stamps, as the fix judges them.
bool ListedForTimes(FileSystem& fs, const ResultRow& row, bool checkLastAccess) {
  // A last access that cannot be converted lists the entry even with the check off.
  SystemTime unused;
  const bool lastAccessListed = checkLastAccess || !fs.fileTimeToSystemTime(row.lastAccess(), unused);
  return !row.has(ResultRow::kModifiedValid) || !row.has(ResultRow::kCreatedValid) ||
         (lastAccessListed && !row.has(ResultRow::kLastAccessValid));
}

// Whether the row was listed for its name beyond what a rename repairs by itself.
bool ListedForName(const ResultRow& row) {
  return row.has(ResultRow::kBadChars) || row.has(ResultRow::kTooLong) || row.has(ResultRow::kSeveralNames) ||
         row.has(ResultRow::kRefusedCharacters) || row.has(ResultRow::kNotUtf8) || row.has(ResultRow::kCaseTwin) ||
         row.has(ResultRow::kEndsWithBlankOrDot) || row.has(ResultRow::kDeviceName);
}

// Row `index` shows the times the fix wrote, with the marks they earn: a row that stays (its
// rename failed) is confirmed by them at the next command, and is no longer listed for them.
void Redated(FileSystem& fs, ResultTable& table, std::size_t index, const StampTriple& written) {
  const std::uint16_t year = fs.localTime().year;
  const auto valid = [&](FileTime time) {
    SystemTime calendar;
    return fs.fileTimeToSystemTime(time, calendar) && IsValidStamp(calendar, true, year);
  };
  std::uint8_t marks = 0;
  if (valid(written.lastWrite)) marks |= ResultRow::kModifiedValid;
  if (valid(written.creation)) marks |= ResultRow::kCreatedValid;
  if (valid(written.lastAccess)) marks |= ResultRow::kLastAccessValid;
  table.entryRedated(index, written.creation, written.lastAccess, written.lastWrite, marks);
}

// Rows whose entries are open at once: one journal write and one flush for all their changes, and
// few enough handles that nothing else on the machine runs short of them. The first batches are
// smaller (1, 2, 4, ...), so that the first rows are done, and shown done, at once.
constexpr std::size_t kBatchRows = 256;

// A row as its batch prepared it: its entry opened and read, its changes announced to the
// recorder; nothing changed yet.
struct PreparedRow {
  bool listedForTimes = false;
  std::optional<std::uint32_t> openError;  // the open for its times failed: noted when the row is reached
  // The handle its times go through where it is not `entry`'s: open while a write is announced.
  Opened<OpenedEntry> timesFile;
  PreparedTimestamps times;
  bool timesRead = false;  // a handle for its times was opened (and the times read through it)
  std::optional<FixRecorder::ChangeId> timesChange;  // the announced write
  std::optional<std::uint32_t> timesRefused;         // the commit of its intent failed

  NameRepairKind kind = NameRepairKind::None;
  Opened<OpenedEntry> entry;  // opened for its rename (and its times, where one open serves both)
  WideString folder;          // the entry's folder, exact, extended-length form
  ChosenRename rename;        // all kinds but ShortName, whose moves are announced one at a time
  std::optional<FixRecorder::ChangeId> renameChange;  // the announced rename
  std::optional<std::uint32_t> renameRefused;         // its new name is taken, or the commit of its intent failed

  // The handle the times go through, while one is open.
  OpenedEntry* timesHandle() const { return timesFile ? timesFile.object.get() : entry.object.get(); }
};

// The names that the announced renames of a batch give, in each folder, in the form
// upperCaseUnits gives: the renames are made after all are chosen.
using NamesGiven = std::unordered_map<WideString, std::unordered_set<WideString>>;

// Opens the entry of row `index` for what the fix repairs of it, reads its times and announces
// their rewrite, chooses its new name and announces the rename, after its folder's times where it
// is the first rename in the folder. An entry whose times and name are both repaired is opened
// once for both; where the system refuses that open, for each on its own.
PreparedRow PrepareRow(const FixServices& services, ListedEntryOpener& opener, const ResultTable& table,
                       std::size_t index, const VolumeFacts& facts, const FixOptions& options,
                       FolderTimesKeeper& folderTimes, NamesGiven& namesGiven) {
  PreparedRow row;
  const ResultRow& listed = table.row(index);
  row.listedForTimes = ListedForTimes(services.fs, listed, options.checkLastAccess);
  // A folder listed for its name alone is not opened for its times: a folder's dates change as
  // its content does, and a command has no business reading them then.
  const bool readsTimes = !listed.isFolder() || row.listedForTimes;
  row.kind = ChooseRowRepair(services.fs, listed, options.flagUnicode, facts);
  // Without a short name there is nothing to move to.
  const bool renames =
      row.kind != NameRepairKind::None && !(row.kind == NameRepairKind::ShortName && listed.shortName().empty());

  if (readsTimes && renames) {
    Opened<OpenedEntry> both = opener.open(index, EntryAccess::TimesAndChange);
    if (!both && IsRefusal(both.error)) {
      row.openError = both.error;
      return row;
    }
    if (both) {
      row.entry = std::move(both);
      row.timesRead = true;
    }
  }
  if (readsTimes && !row.timesRead) {
    row.timesFile = opener.open(index, EntryAccess::Times);
    if (!row.timesFile) {
      row.openError = row.timesFile.error;
      // A refusal at the first open: nothing more is tried on the row.
      if (IsRefusal(*row.openError)) return row;
    } else {
      row.timesRead = true;
    }
  }
  if (row.timesRead) {
    OpenedEntry* file = row.timesHandle();
    row.times = PrepareTimestamps(services.fs, *file, options.checkLastAccess);
    if (row.times.rebuilt && services.recorder) {
      row.timesChange = services.recorder->intendTimes(ExtendedLengthPath(table.exactPath(index)), file->identity(),
                                                       row.times.read, *row.times.rebuilt);
    }
    // A handle of its own is kept only for a write to make.
    if (!row.times.rebuilt) row.timesFile.object.reset();
  }

  if (!renames) return row;
  if (!row.entry) row.entry = opener.open(index, EntryAccess::Change);
  if (!row.entry) return row;
  row.folder = ExtendedLengthPath(table.exactFolder(index));
  std::unordered_set<WideString>& given = namesGiven[row.folder];
  if (row.kind != NameRepairKind::ShortName) {
    row.rename = ChooseRename(services.fs, row.kind, row.folder, listed.name(), given);
    if (row.rename.newName.empty()) return row;  // nothing to rename to: the finish notes it
    // On a volume of another system's names a name already there is not tried (the rename would
    // refuse it): there a second name of the entry at its new name is a move cut short between its
    // two steps, which the binding finishes, and never a name the entry had before the fix.
    // A twin's name was chosen from the folder's listing just now, absent from it.
    if (facts.foreignNames && row.kind != NameRepairKind::CaseTwin &&
        services.fs.findEntry(row.folder + row.rename.newName)) {
      row.renameRefused = err::kAlreadyExists;
      return row;
    }
  }
  // The first time for a folder this gives its times as they were before the command: they go to
  // the record before the first rename's intent, so that an undo can set them back.
  const FolderTimes* before = folderTimes.aboutToRename(row.folder);
  if (before && services.recorder) {
    services.recorder->folderTimes(row.folder, StampTriple{before->creation, before->lastAccess, before->lastWrite});
  }
  if (row.kind == NameRepairKind::ShortName) return row;
  // Two rows of the folder are never given one name: a case twin chosen after this one sees it.
  given.insert(services.fs.upperCaseUnits(row.rename.newName));
  if (services.recorder) {
    row.renameChange = services.recorder->intendRename(row.rename.step, row.folder, listed.name(), row.rename.newName,
                                                       row.entry->identity());
  }
  return row;
}

// Writes the prepared times of row `index` and then makes its name repair, each through the handle
// the batch confirmed; whether everything the row was listed for is repaired. The row's handles
// are closed when it returns: a folder ends its batch, and is renamed with nothing in it open.
bool FinishRow(const FixServices& services, ListedEntryOpener& opener, ResultTable& table, std::size_t index,
               const VolumeFacts& facts, PreparedRow& prepared) {
  bool timesRepaired = !prepared.listedForTimes;
  if (prepared.openError) {
    Note(services, table, index, *prepared.openError);
    if (IsRefusal(*prepared.openError)) return false;
  }
  if (prepared.timesRead) {
    TimestampOutcome written;
    if (prepared.timesRefused) {
      written.error = prepared.timesRefused;
    } else if (prepared.times.error) {
      written.error = prepared.times.error;
    } else if (prepared.times.rebuilt) {
      // Rebuilt times keep their handle open until they are written.
      written = WriteTimestamps(*prepared.timesHandle(), prepared.times);
    }
    if (prepared.timesChange && !prepared.timesRefused) {
      services.recorder->result(*prepared.timesChange,
                                written.error ? CallResult::Failure(*written.error) : CallResult::Success());
    }
    prepared.timesFile.object.reset();
    if (written.written) {
      timesRepaired = true;
      Redated(services.fs, table, index, written.kept ? *written.kept : *prepared.times.rebuilt);
    }
    if (written.error) Note(services, table, index, *written.error);
  }

  const ResultRow& row = table.row(index);
  const NameRepairKind kind = prepared.kind;
  // With no name repair, only rewritten stamps fix a row, and only one not listed for its name.
  if (kind == NameRepairKind::None) return prepared.listedForTimes && timesRepaired && !ListedForName(row);
  // Without a short name there is nothing to move to: the row stays, with nothing to note.
  if (kind == NameRepairKind::ShortName && row.shortName().empty()) return false;
  const Opened<OpenedEntry> entry = std::move(prepared.entry);
  if (!entry) {
    // A capitals rename that fails is not noted; a refusal always is.
    if (kind != NameRepairKind::UpperCase || IsRefusal(entry.error)) Note(services, table, index, entry.error);
    return false;
  }
  // The batch opened the entry a while ago: its folder may have been moved since, and a rename
  // there would not be the one the journal names.
  if (const std::uint32_t refusal = prepared.renameRefused ? 0 : opener.stillReached(index, *entry)) {
    if (prepared.renameChange) services.recorder->result(*prepared.renameChange, CallResult::Failure(refusal));
    Note(services, table, index, refusal);
    return false;
  }
  NameOutcome nameRepair;
  if (kind == NameRepairKind::ShortName) {
    nameRepair = RepairShortName(services.fs, *entry, prepared.folder, row.name(), row.shortName(), services.recorder);
  } else {
    CallResult moved = CallResult::Failure(err::kNothingLeftOfName);
    if (prepared.renameRefused) {
      moved = CallResult::Failure(*prepared.renameRefused);
    } else if (!prepared.rename.newName.empty()) {
      moved = AnnouncedRename(services.recorder, prepared.renameChange.value_or(0), *entry, prepared.folder,
                              prepared.rename.newName);
    }
    nameRepair = RenameOutcome(kind, std::move(prepared.rename), moved);
  }
  bool takenNoted = false;
  for (const std::uint32_t error : nameRepair.errors) {
    // The one name tried, with the failure that says it is taken.
    if (nameRepair.takenName && !takenNoted && IsNameTaken(error)) {
      table.extendNotes(index, NameTakenText(error, services.messages, services.fs.toAnsi(*nameRepair.takenName)),
                        services.fs);
      takenNoted = true;
    } else {
      Note(services, table, index, error);
    }
  }
  if (nameRepair.nameNow) table.entryRenamed(index, *nameRepair.nameNow, services.fs);
  // No rename shortens a name: one still longer than the volume allows keeps its row.
  const bool stillTooLong = row.has(ResultRow::kTooLong) && IsTooLong(table.row(index).name(), facts);
  return timesRepaired && nameRepair.renamed && !stillTooLong;
}

// Hands the batch's announced changes to the recorder's file; when that fails, nothing of the
// batch may be changed: each announced change is dropped with the failure as its result and its
// note.
void CommitBatch(const FixServices& services, std::vector<PreparedRow>& batch) {
  if (!services.recorder) return;
  const bool anyAnnounced = std::any_of(batch.begin(), batch.end(), [](const PreparedRow& row) {
    return row.timesChange.has_value() || row.renameChange.has_value();
  });
  if (!anyAnnounced) return;
  const CallResult committed = services.recorder->commit();
  if (committed) return;
  for (PreparedRow& row : batch) {
    if (row.timesChange) {
      services.recorder->result(*row.timesChange, committed);
      row.timesRefused = committed.error();
    }
    if (row.renameChange) {
      services.recorder->result(*row.renameChange, committed);
      row.renameRefused = committed.error();
    }
  }
}

}  // namespace

std::vector<std::size_t> FixSelectedRows(const FixServices& services, ResultTable& table,
                                         const std::vector<std::size_t>& selected, const VolumeFacts& facts,
                                         const FixOptions& options, CommandProgress& progress) {
  ListedEntryOpener opener(services.fs, table);
  std::vector<std::size_t> fixed;
  // A folder's rows come together, in scan order: the command is done with a folder, and gives
  // it back its times, when it moves on to the rows of another.
  FolderTimesKeeper folderTimes(services.fs);
  std::optional<std::uint32_t> folderInHand;
  WideString folderInHandPath;
  std::size_t done = 0;
  bool stopped = false;
  std::vector<PreparedRow> batch;
  NamesGiven namesGiven;
  std::size_t batchRows = 1;
  while (done < selected.size() && !stopped) {
    // The batch's entries are opened and read, and their new times and names announced, before
    // any is changed. A folder row ends its batch: a folder with open files in it could not be
    // renamed.
    batch.clear();
    namesGiven.clear();
    for (std::size_t at = done; at < selected.size() && batch.size() < batchRows; ++at) {
      if (progress.stopRequested()) break;
      batch.push_back(PrepareRow(services, opener, table, selected[at], facts, options, folderTimes, namesGiven));
      progress.stillWorking();
      if (table.row(selected[at]).isFolder()) break;
    }
    CommitBatch(services, batch);
    for (PreparedRow& row : batch) {
      // A stop leaves the rest of the batch unmade: their announcements say what was not done,
      // which the undo finds out from the disk.
      if (progress.stopRequested()) {
        stopped = true;
        break;
      }
      const std::size_t index = selected[done];
      const std::uint32_t folder = table.row(index).folder();
      if (folderInHand != folder) {
        if (folderInHand) folderTimes.done(folderInHandPath);
        folderInHand = folder;
        folderInHandPath = ExtendedLengthPath(table.exactFolder(index));
      }
      if (FinishRow(services, opener, table, index, facts, row)) fixed.push_back(index);
      ++done;
      progress.entryDone(done, selected.size());
    }
    if (batch.empty()) stopped = true;
    batchRows = std::min(batchRows * 2, kBatchRows);
  }
  batch.clear();
  folderTimes.done();
  // The last results reach the disk too, and the end line that tells the journal whole; a failure
  // here loses only the knowledge that the changes announced were made, which the undo finds out
  // from the disk, and the end line, whose want the undo reports.
  if (services.recorder) {
    services.recorder->ended(stopped);
    (void)services.recorder->commit();
  }
  table.removeRows(fixed);
  return fixed;
}

}  // namespace kestrin
