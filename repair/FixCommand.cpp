#include "repair/FixCommand.h"

#include <optional>

#include "lib/ExtendedPath.h"
#include "repair/FolderTimesKeeper.h"
#include "repair/ListedEntry.h"
#include "repair/NameRepair.h"
#include "repair/TimestampRepair.h"
#include "scan/FailureText.h"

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
bool ListedForTimes(const ResultRow& row, bool checkLastAccess) {
  return !row.has(ResultRow::kModifiedValid) || !row.has(ResultRow::kCreatedValid) ||
         (checkLastAccess && !row.has(ResultRow::kLastAccessValid));
}

// Whether the row was listed for its name beyond what a rename repairs by itself.
bool ListedForName(const ResultRow& row) {
  return row.has(ResultRow::kBadChars) || row.has(ResultRow::kTooLong) || row.has(ResultRow::kSeveralNames) ||
         row.has(ResultRow::kEndsWithBlankOrDot) || row.has(ResultRow::kDeviceName);
}

// The timestamp repair (files only) and the name repair of one row, each through a handle that
// shows the entry is the one the row lists; whether everything the row was listed for is repaired.
bool FixRow(const FixServices& services, ListedEntryOpener& opener, ResultTable& table, std::size_t index,
            const VolumeFacts& facts, const FixOptions& options, FolderTimesKeeper& folderTimes) {
  // Folders keep their dates: the scan has warned that they cannot be fixed, so a folder listed
  // for its dates stays listed whatever happens to its name.
  const bool listedForTimes = ListedForTimes(table.row(index), options.checkLastAccess);
  bool timesRepaired = !listedForTimes;
  if (!table.row(index).isFolder()) {
    Opened<OpenedEntry> file = opener.open(index, EntryAccess::Times);
    if (!file) {
      Note(services, table, index, file.error);
      if (IsRefusal(file.error)) return false;
    } else {
      const TimestampOutcome times = RepairTimestamps(services.fs, *file, options.checkLastAccess);
      if (times.written) timesRepaired = true;
      if (times.error) Note(services, table, index, *times.error);
    }
  }

  const ResultRow& row = table.row(index);
  const NameRepairKind kind = ChooseNameRepair(row.name(), services.fs.toAnsi(row.name()), options.flagUnicode, facts);
  // With no name repair, only rewritten stamps fix a row, and only one not listed for its name.
  if (kind == NameRepairKind::None) return listedForTimes && timesRepaired && !ListedForName(row);
  // Without a short name there is nothing to move to: the row stays, with nothing to note.
  if (kind == NameRepairKind::ShortName && row.shortName().empty()) return false;
  Opened<OpenedEntry> entry = opener.open(index, EntryAccess::Change);
  if (!entry) {
    // A capitals rename that fails is not noted; a refusal always is.
    if (kind != NameRepairKind::UpperCase || IsRefusal(entry.error)) Note(services, table, index, entry.error);
    return false;
  }
  const WideString folder = ExtendedLengthPath(table.exactFolder(index));
  // The first time for a folder this gives its times as they were before the command: the point
  // for a record of the command to take them, before the rename.
  folderTimes.aboutToRename(folder);
  const NameOutcome nameRepair = RepairName(services.fs, *entry, kind, folder, row.name(), row.shortName());
  for (const std::uint32_t error : nameRepair.errors) Note(services, table, index, error);
  if (nameRepair.nameNow) table.entryRenamed(index, *nameRepair.nameNow, services.fs);
  return timesRepaired && nameRepair.renamed;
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
  for (std::size_t done = 0; done < selected.size(); ++done) {
    if (progress.stopRequested()) break;
    const std::size_t index = selected[done];
    const std::uint32_t folder = table.row(index).folder();
    if (folderInHand != folder) {
      if (folderInHand) folderTimes.done();
      folderInHand = folder;
    }
    if (FixRow(services, opener, table, index, facts, options, folderTimes)) fixed.push_back(index);
    progress.entryDone(done + 1, selected.size());
  }
  folderTimes.done();
  table.removeRows(fixed);
  return fixed;
}

}  // namespace kestrin
