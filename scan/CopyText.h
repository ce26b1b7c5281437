// The text that the window's Copy puts on the clipboard: the chosen rows as tab-separated lines.
#pragma once

#include <cstddef>
#include <vector>

#include "scan/ResultTable.h"

namespace kestrin {

// A line of the ten titles (the nine columns and "Path"), then one line per row of `tableRows`, in
// that order: the nine texts as the list shows them and the exact path, tabs between the fields,
// CR LF after each line. A tab, CR or LF inside a field becomes a blank, so that every row stays
// one line of ten fields when pasted into a spreadsheet or an editor.
WideString CopyText(const ResultTable& table, const std::vector<std::size_t>& tableRows, FileSystem& fs);

}  // namespace kestrin
