// The dates, volumes and places that the core's tests build their trees from.
#pragma once

#include "platform/FileSystem.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin::testing {

// Listed and fixed: past the last valid year, and before the first.
inline const FileTime k2099 = MakeFileTime(2099, 1, 1);
inline const FileTime k1975 = MakeFileTime(1975, 1, 1);
// Valid: left as it is.
inline const FileTime kGood = MakeFileTime(2008, 1, 1, 12);

// A volume that keeps the case of names, and one that folds it.
inline constexpr VolumeFacts kPreserving{255, kCasePreservedNames};
inline constexpr VolumeFacts kFolding{255, 0};

// The fix's journal, on a volume of its own beside the one fixed.
inline const WideString kJournal = u"D:\\journal.txt";

}  // namespace kestrin::testing
