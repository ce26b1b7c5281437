// The delete command's walk over the selected rows, apart from the window that confirms it.
#pragma once

#include <cstddef>
#include <vector>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"
#include "scan/ResultTable.h"

namespace kestrin {

// Deletes the entry of each row in `selectedRows` (ascending row indices of `table`), one after the
// other from the top: the entry is opened by the row's exact path in its extended-length form, as
// itself, and marked for deletion through that handle once it shows it is the entry the row lists.
// A row whose entry was deleted leaves the table; a row whose deletion failed or was refused stays,
// and the text of the failure is added to its Notes. Folder rows are refused with the code the file
// deletion call gives them, no attribute is changed first, and nothing goes to a recycle bin. Rows
// that are not selected are never touched.
//
// Gives the rows that left the table, ascending, as indices from before the removal; the table
// has been compacted in one pass. `progress` hears of each row done and may stop the walk before
// the next one: the rows not reached stay, their entries untouched.
std::vector<std::size_t> DeleteSelectedEntries(ResultTable& table, const std::vector<std::size_t>& selectedRows,
                                               FileSystem& fs, SystemMessages& messages,
                                               CommandProgress& progress = NoProgress());

}  // namespace kestrin
