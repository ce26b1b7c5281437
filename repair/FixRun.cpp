#include "repair/FixRun.h"

#include <optional>

#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

// Hands everything on to the journal, and notes whether any commit went through: a journal none
// of whose records reached its file (a device such as NUL, whose flush fails) is no journal.
class CommitWatch final : public FixRecorder {
 public:
  explicit CommitWatch(FixRecorder& journal) : journal_(journal) {}
  ChangeId intendTimes(WideView path, const EntryIdentity& entry, const StampTriple& before,
                       const StampTriple& after) override {
    return journal_.intendTimes(path, entry, before, after);
  }
  ChangeId intendRename(RenameStep step, WideView folder, WideView oldName, WideView newName,
                        const EntryIdentity& entry) override {
    return journal_.intendRename(step, folder, oldName, newName, entry);
  }
  void folderTimes(WideView folder, const StampTriple& times) override { journal_.folderTimes(folder, times); }
  void result(ChangeId change, CallResult outcome) override { journal_.result(change, outcome); }
  void renamed(ChangeId change, std::uint64_t fileIdAfter) override { journal_.renamed(change, fileIdAfter); }
  void ended(bool stopped) override { journal_.ended(stopped); }
  CallResult commit() override {
    const CallResult committed = journal_.commit();
    if (committed) {
      anyCommitted_ = true;
    } else if (!firstFailure_) {
      firstFailure_ = committed.error();
    }
    return committed;
  }
  // The code of the first failed commit, when no commit went through.
  std::optional<std::uint32_t> neverCommitted() const { return anyCommitted_ ? std::nullopt : firstFailure_; }

 private:
  FixRecorder& journal_;
  bool anyCommitted_ = false;
  std::optional<std::uint32_t> firstFailure_;
};

}  // namespace

FixRun RunFix(FileSystem& fs, SystemMessages& messages, JournalWriter& journal, ResultTable& table,
              const std::vector<std::size_t>& selected, const FixOptions& options, CommandProgress& progress) {
  FixRun run;
  const std::optional<VolumeFacts> facts = ProbeVolume(fs, table.root());
  if (!facts) return run;
  run.volumeAnswered = true;
  CommitWatch watch(journal);
  run.fixed = FixSelectedRows(FixServices{fs, messages, &watch}, table, selected, *facts, options, progress);
  run.journalNotMade = journal.notStarted();
  // Nothing was changed without a record that reached the journal's file: no journal was kept.
  if (!run.journalNotMade) run.journalNotMade = watch.neverCommitted();
  return run;
}

}  // namespace kestrin
