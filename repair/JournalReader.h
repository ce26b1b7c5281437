// Reading a fix's journal back, refusing anything that is not one whole.
#pragma once

#include <string_view>
#include <variant>

#include "repair/JournalRecord.h"

namespace kestrin {

// The journal in `bytes` (version 1 or 2), or the first line that keeps them from being one: a
// line with a wrong checksum, number, kind or field count, a line ended by LF alone (an editor's
// save), a result of no change or a second result of one, anything after the end line, a path
// outside the header's folder or with an empty, "." or ".." part, a name holding NUL, a separator,
// or a control character where the fix writes none. Only a last line without its CR LF that is
// the start of a record, which a kill while it was written leaves, is tolerated, and left out.
std::variant<Journal, JournalProblem> ReadJournal(std::string_view bytes);

}  // namespace kestrin
