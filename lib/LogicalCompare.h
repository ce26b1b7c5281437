// Names compared as Explorer orders them: runs of digits by their value ("file2" before "file10"),
// letters without regard to case.
#pragma once

#include "platform/FileSystem.h"

namespace kestrin {

// Negative, zero or positive as `a` sorts before, with or after `b`. Letters are compared by their
// lowercase form (the Latin, Greek and Cyrillic letters that have one), every other character by
// its code. Texts that differ only in case or in the leading zeros of a number sort by the fewer
// leading zeros first and then by their code units, so that only equal texts compare equal.
int LogicalCompare(WideView a, WideView b);

}  // namespace kestrin
