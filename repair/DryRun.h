// What the fix would do to each row, found out without changing anything: no open for writing,
// no time set, no rename.
#pragma once

#include <string>
#include <vector>

#include "platform/FileSystem.h"
#include "repair/FixCommand.h"
#include "scan/ResultTable.h"

namespace kestrin {

struct PlannedFix {
  // "rebuild times", "rename", "rebuild times and rename" or "nothing", and where the rename can
  // be seen to fail already, "; rename fails: " and why (UTF-8).
  std::string action;
  WideString newName;  // the name the name repair would try; empty when the name stays
};

// The plan for every row of `table`, in its order, from the times and names the scan read and the
// folder listings (a new name that is taken). `facts` are the scanned volume's.
std::vector<PlannedFix> PlanFix(FileSystem& fs, const ResultTable& table, const VolumeFacts& facts,
                                const FixOptions& options);

}  // namespace kestrin
