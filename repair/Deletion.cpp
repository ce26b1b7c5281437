/*
 * Opens each selected row's entry, marks it for deletion through that handle and gathers the
 * outcomes; rows leave the table only after the walk, so the selected indices hold until then.
 */
#include "repair/Deletion.h"

#include "repair/ListedEntry.h"
#include "scan/FailureText.h"

namespace kestrin {

std::vector<std::size_t> DeleteSelectedEntries(ResultTable& table, const std::vector<std::size_t>& selectedRows,
                                               FileSystem& fs, SystemMessages& messages, CommandProgress& progress) {
  ListedEntryOpener opener(fs, table);
  std::vector<std::size_t> deleted;
  for (std::size_t done = 0; done < selectedRows.size(); ++done) {
    const std::size_t row = selectedRows[done];
    // Rows ascend, so after one past the end every later one is too; rows already deleted are
    // still removed below.
    if (row >= table.size() || progress.stopRequested()) break;
    CallResult result = CallResult::Success();
    {
      Opened<OpenedEntry> entry = opener.open(row, EntryAccess::Change);
      if (!entry) {
        result = CallResult::Failure(entry.error);
      } else if (entry->identity().attributes & attr::kDirectory) {
        // Folders are refused as the file deletion call refuses them.
        result = CallResult::Failure(err::kAccessDenied);
      } else {
        result = entry->markForDeletion();
      }
    }  // closed here: a marked entry is gone once its handle is
    if (result) {
      deleted.push_back(row);
    } else {
      table.extendNotes(row, FailureText(result.error(), messages), fs);
    }
    progress.entryDone(done + 1, selectedRows.size());
  }
  // With rows 2, 5 and 7 selected and 5 refused, this gets 2 and 7, still ascending.
  table.removeRows(deleted);
  return deleted;
}

}  // namespace kestrin
