#include "repair/FixRun.h"

#include "scan/ValidityRules.h"

namespace kestrin {

FixRun RunFix(FileSystem& fs, SystemMessages& messages, JournalWriter& journal, ResultTable& table,
              const std::vector<std::size_t>& selected, const FixOptions& options, CommandProgress& progress) {
  FixRun run;
  const std::optional<VolumeFacts> facts = ProbeVolume(fs, table.root());
  if (!facts) return run;
  run.volumeAnswered = true;
  run.fixed = FixSelectedRows(FixServices{fs, messages, &journal}, table, selected, *facts, options, progress);
  run.journalNotMade = journal.notStarted();
  return run;
}

}  // namespace kestrin
