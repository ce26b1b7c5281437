// Reading a fix's journal back, refusing anything that is not one whole.
#pragma once

#include <string_view>
#include <variant>

#include "repair/JournalRecord.h"

namespace kestrin {

// The journal in `bytes`, or the first line that keeps them from being one: a line with a wrong
// checksum, number, kind or field, a result of no change or a second result of one. Only a last
// line without its CR LF, which a kill while it was written leaves, is tolerated, and left out.
std::variant<Journal, JournalProblem> ReadJournal(std::string_view bytes);

}  // namespace kestrin
