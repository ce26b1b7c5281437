// "Fix Selected Files": the timestamp repair and then the name repair of each selected row.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"
#include "repair/FixRecorder.h"
#include "scan/ResultTable.h"

namespace kestrin {

// The two options the fix reads, as they stand at the click.
struct FixOptions {
  bool flagUnicode = false;     // "Flag Unicode Filenames as Invalid"
  bool checkLastAccess = true;  // "Check Last Access Date"
};

// What the fix reaches the system through. The recorder, when there is one, is told of every change
// before it is made and of its result after.
struct FixServices {
  FileSystem& fs;
  SystemMessages& messages;
  FixRecorder* recorder = nullptr;
};

// Fixes the rows at `selected` (ascending indices of `table`) on the volume whose facts the caller
// has just probed: each file's times are rebuilt and written, then each entry's name is repaired,
// each through a handle that shows the entry is the one the row lists (else nothing is done to it
// and its Notes say so). A row is fixed only when everything it was listed for is repaired: its
// stamps written (a folder's never are), and its name repaired where it was listed for its name.
// A failed call extends its row's Notes with the error text of its code; a row that stays shows
// the name its entry has now. The fixed rows leave the table in one pass; they are returned as
// indices from before the command. Rows that were not selected are not touched. The folders the
// command renames entries in keep their own times (FolderTimesKeeper).
// `progress` hears of each row done and may stop the command before the next one: the rows not
// reached stay in the table as they were. The rows go in batches: the entries of a batch are
// opened and read, their new times and new names chosen and all of it committed to the recorder at
// once, then each row is finished in turn (its times written, its name repaired) through the
// handles the batch opened. Two rows of a batch are never given one new name in one folder. The
// moves to a short name are the exception: each of their steps is committed on its own.
std::vector<std::size_t> FixSelectedRows(const FixServices& services, ResultTable& table,
                                         const std::vector<std::size_t>& selected, const VolumeFacts& facts,
                                         const FixOptions& options, CommandProgress& progress = NoProgress());

}  // namespace kestrin
