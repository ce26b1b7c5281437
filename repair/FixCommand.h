// "Fix Selected Files": the timestamp repair and then the name repair of each selected row.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/CommandProgress.h"
#include "lib/RenameEntry.h"
#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"
#include "scan/ResultTable.h"

namespace kestrin {

// The two options the fix reads, as they stand at the click.
struct FixOptions {
  bool flagUnicode = false;     // "Flag Unicode Filenames as Invalid"
  bool checkLastAccess = true;  // "Check Last Access Date"
};

// What the fix reaches the system through. The rename platform outlives the command.
struct FixServices {
  FileSystem& fs;
  SystemMessages& messages;
  RenamePlatform& renamePlatform;
};

// Fixes the rows at `selected` (ascending indices of `table`) on the volume whose facts the caller
// has just probed: each file's times are rebuilt and written, then each entry's name is repaired.
// A row is fixed when its times were written, unless a name repair applied, whose outcome then
// decides. A failed call extends its row's Notes with the error text of its code. The fixed rows
// leave the table in one pass; they are returned as indices from before the command. Rows that
// were not selected are not touched. The folders the command renames entries in keep their own
// times (FolderTimesKeeper). `progress` hears of each row done and may stop the command before the
// next one: the rows not reached stay in the table as they were.
std::vector<std::size_t> FixSelectedRows(const FixServices& services, ResultTable& table,
                                         const std::vector<std::size_t>& selected, const VolumeFacts& facts,
                                         const FixOptions& options, CommandProgress& progress = NoProgress());

}  // namespace kestrin
