#include "repair/FixCommand.h"

#include <algorithm>
#include <optional>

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

// Rows whose files are open at once: one journal write and one flush for all their times, and few
// enough handles that nothing else on the machine runs short of them. The first batches are
// smaller (1, 2, 4, ...), so that the first rows are done, and shown done, at once.
constexpr std::size_t kBatchRows = 256;

// A row's times as its batch prepared them: opened, read and announced, not yet written.
struct RowTimes {
  bool listedForTimes = false;
  std::optional<std::uint32_t> openError;  // the open failed: noted when the row is reached
  PreparedTimestamps prepared;
  FixRecorder::ChangeId change = 0;  // the announced write, when there is one
};

// Opens and reads the times of row `index`, a file's or a folder's own, and announces their
// rewrite to the recorder. Nothing is changed yet.
RowTimes PrepareRowTimes(const FixServices& services, ListedEntryOpener& opener, const ResultTable& table,
                         std::size_t index, const FixOptions& options) {
  RowTimes times;
  times.listedForTimes = ListedForTimes(services.fs, table.row(index), options.checkLastAccess);
  // A folder listed for its name alone is not opened for its times: a folder's dates change as
  // its content does, and a command has no business reading them then.
  if (table.row(index).isFolder() && !times.listedForTimes) return times;
  Opened<OpenedEntry> file = opener.open(index, EntryAccess::Times);
  if (!file) {
    times.openError = file.error;
    return times;
  }
  const EntryIdentity identity = file->identity();
  times.prepared = PrepareTimestamps(services.fs, std::move(file), options.checkLastAccess);
  if (times.prepared.rebuilt && services.recorder) {
    times.change = services.recorder->intendTimes(ExtendedLengthPath(table.exactPath(index)), identity,
                                                  times.prepared.read, *times.prepared.rebuilt);
  }
  return times;
}

// Writes the prepared times of row `index` and then repairs its name, each through a handle that
// shows the entry is the one the row lists; whether everything the row was listed for is repaired.
bool FinishRow(const FixServices& services, ListedEntryOpener& opener, ResultTable& table, std::size_t index,
               const VolumeFacts& facts, const FixOptions& options, RowTimes& times, FolderTimesKeeper& folderTimes) {
  bool timesRepaired = !times.listedForTimes;
  if (times.openError) {
    Note(services, table, index, *times.openError);
    if (IsRefusal(*times.openError)) return false;
  } else {
    const bool announced = times.prepared.rebuilt && times.prepared.file;
    const TimestampOutcome written = WriteTimestamps(times.prepared);
    if (announced && services.recorder) {
      services.recorder->result(times.change,
                                written.error ? CallResult::Failure(*written.error) : CallResult::Success());
    }
    if (written.written) {
      timesRepaired = true;
      Redated(services.fs, table, index, written.kept ? *written.kept : *times.prepared.rebuilt);
    }
    if (written.error) Note(services, table, index, *written.error);
  }

  const ResultRow& row = table.row(index);
  const NameRepairKind kind = ChooseRowRepair(services.fs, row, options.flagUnicode, facts);
  // With no name repair, only rewritten stamps fix a row, and only one not listed for its name.
  if (kind == NameRepairKind::None) return times.listedForTimes && timesRepaired && !ListedForName(row);
  // Without a short name there is nothing to move to: the row stays, with nothing to note.
  if (kind == NameRepairKind::ShortName && row.shortName().empty()) return false;
  Opened<OpenedEntry> entry = opener.open(index, EntryAccess::Change);
  if (!entry) {
    // A capitals rename that fails is not noted; a refusal always is.
    if (kind != NameRepairKind::UpperCase || IsRefusal(entry.error)) Note(services, table, index, entry.error);
    return false;
  }
  const WideString folder = ExtendedLengthPath(table.exactFolder(index));
  // The first time for a folder this gives its times as they were before the command: they go to
  // the record before the rename's own intent, so that an undo can set them back.
  const FolderTimes* before = folderTimes.aboutToRename(folder);
  if (before && services.recorder) {
    services.recorder->folderTimes(folder, StampTriple{before->creation, before->lastAccess, before->lastWrite});
  }
  const NameOutcome nameRepair =
      RepairName(services.fs, *entry, kind, folder, row.name(), row.shortName(), services.recorder);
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

// Hands the batch's announced writes to the recorder's file; when that fails, nothing of the batch
// may be written: each announced write is dropped with the failure as its result and its note.
void CommitBatch(const FixServices& services, std::vector<RowTimes>& batch) {
  if (!services.recorder) return;
  const bool anyAnnounced =
      std::any_of(batch.begin(), batch.end(), [](const RowTimes& t) { return t.prepared.rebuilt && t.prepared.file; });
  if (!anyAnnounced) return;
  const CallResult committed = services.recorder->commit();
  if (committed) return;
  for (RowTimes& times : batch) {
    if (!times.prepared.rebuilt || !times.prepared.file) continue;
    services.recorder->result(times.change, committed);
    times.prepared.file.object.reset();
    times.prepared.error = committed.error();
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
  std::size_t done = 0;
  bool stopped = false;
  std::vector<RowTimes> batch;
  std::size_t batchRows = 1;
  while (done < selected.size() && !stopped) {
    // The batch's files are opened and read, and their new times announced, before any is written.
    // A folder row ends its batch: a folder with open files in it could not be renamed.
    batch.clear();
    for (std::size_t at = done; at < selected.size() && batch.size() < batchRows; ++at) {
      if (progress.stopRequested()) break;
      batch.push_back(PrepareRowTimes(services, opener, table, selected[at], options));
      progress.stillWorking();
      if (table.row(selected[at]).isFolder()) break;
    }
    CommitBatch(services, batch);
    for (RowTimes& times : batch) {
      // A stop leaves the rest of the batch unwritten: their announcements say what was not done,
      // which the undo finds out from the disk.
      if (progress.stopRequested()) {
        stopped = true;
        break;
      }
      const std::size_t index = selected[done];
      const std::uint32_t folder = table.row(index).folder();
      if (folderInHand != folder) {
        if (folderInHand) folderTimes.done();
        folderInHand = folder;
      }
      if (FinishRow(services, opener, table, index, facts, options, times, folderTimes)) fixed.push_back(index);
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
