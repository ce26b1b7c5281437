#include "repair/FixCommand.h"

#include <optional>

#include "lib/ErrorText.h"
#include "lib/ExtendedPath.h"
#include "repair/FolderTimesKeeper.h"
#include "repair/NameRepair.h"
#include "repair/TimestampRepair.h"

namespace kestrin {

namespace {

void Note(const FixServices& services, ResultTable& table, std::size_t row, std::uint32_t error) {
  // The code goes as it came: one with the top bit set arrives negative, as ErrorText expects.
  table.extendNotes(row, ErrorText(static_cast<std::int32_t>(error), services.messages), services.fs);
}

// The timestamp repair (files only) and the name repair of one row; whether the row is fixed.
bool FixRow(const FixServices& services, ResultTable& table, std::size_t index, const VolumeFacts& facts,
            const FixOptions& options, FolderTimesKeeper& folderTimes) {
  bool fixed = false;
  // Folders keep their dates: the scan has warned that they cannot be fixed.
  if (!table.row(index).isFolder()) {
    const TimestampOutcome times =
        RepairTimestamps(services.fs, ExtendedLengthPath(table.exactPath(index)), options.checkLastAccess);
    fixed = times.written;
    if (times.error) Note(services, table, index, *times.error);
  }
  const ResultRow& row = table.row(index);
  const WideString folder = ExtendedLengthPath(table.exactFolder(index));
  if (ChooseNameRepair(row.name(), services.fs.toAnsi(row.name()), options.flagUnicode, facts) !=
      NameRepairKind::None) {
    // The first time for a folder this gives its times as they were before the command: the point
    // for a record of the command to take them, before the rename.
    folderTimes.aboutToRename(folder);
  }
  const NameOutcome nameRepair =
      RepairName(services.fs, services.renamePlatform, folder, row.name(), row.shortName(), options.flagUnicode, facts);
  for (const std::uint32_t error : nameRepair.errors) Note(services, table, index, error);
  if (nameRepair.nameNow) table.entryRenamed(index, *nameRepair.nameNow, services.fs);
  if (nameRepair.kind != NameRepairKind::None) fixed = nameRepair.renamed;
  return fixed;
}

}  // namespace

std::vector<std::size_t> FixSelectedRows(const FixServices& services, ResultTable& table,
                                         const std::vector<std::size_t>& selected, const VolumeFacts& facts,
                                         const FixOptions& options, CommandProgress& progress) {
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
    if (FixRow(services, table, index, facts, options, folderTimes)) fixed.push_back(index);
    progress.entryDone(done + 1, selected.size());
  }
  folderTimes.done();
  table.removeRows(fixed);
  return fixed;
}

}  // namespace kestrin
