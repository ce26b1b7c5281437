#include "repair/Deletion.h"

#include <cstdint>

#include "lib/ErrorText.h"
#include "lib/ExtendedPath.h"

namespace kestrin {

std::vector<std::size_t> DeleteSelectedEntries(ResultTable& table, const std::vector<std::size_t>& selectedRows,
                                               FileSystem& fs, SystemMessages& messages, CommandProgress& progress) {
  std::vector<std::size_t> deleted;
  for (std::size_t done = 0; done < selectedRows.size(); ++done) {
    const std::size_t row = selectedRows[done];
    if (row >= table.size() || progress.stopRequested()) break;
    // The exact path, not the row's ANSI texts: a name with characters outside the code page, or a
    // path past 260 characters, addresses its entry only this way.
    const CallResult result = fs.deleteFile(ExtendedLengthPath(table.exactPath(row)));
    if (result) {
      deleted.push_back(row);
    } else {
      // GetLastError values pass to ErrorText as they come: one with the top bit set arrives negative.
      table.extendNotes(row, ErrorText(static_cast<std::int32_t>(result.error()), messages), fs);
    }
    progress.entryDone(done + 1, selectedRows.size());
  }
  table.removeRows(deleted);
  return deleted;
}

}  // namespace kestrin
