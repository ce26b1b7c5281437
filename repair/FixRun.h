// A fix as the window and the console run it: the volume probed, the rows fixed, the journal's
// fate told, in one place for both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "platform/SystemMessages.h"
#include "repair/FixCommand.h"
#include "repair/JournalWriter.h"
#include "scan/ResultTable.h"

namespace kestrin {

struct FixRun {
  // False when the volume of the table's root no longer answers: then nothing was touched.
  bool volumeAnswered = false;
  // The rows that left, ascending.
  std::vector<std::size_t> fixed;
  // The code of the failure that kept the journal's file from being made: then nothing was changed.
  std::optional<std::uint32_t> journalNotMade;
};

// Probes the volume of the table's root and fixes the rows at `selected` (ascending) with
// `options`, every change recorded in `journal` before it is made.
FixRun RunFix(FileSystem& fs, SystemMessages& messages, JournalWriter& journal, ResultTable& table,
              const std::vector<std::size_t>& selected, const FixOptions& options, CommandProgress& progress);

}  // namespace kestrin
