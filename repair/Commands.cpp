#include "repair/Commands.h"

#include <algorithm>

#include "lib/Utf8.h"
#include "repair/Deletion.h"
#include "repair/FixRun.h"
#include "repair/JournalReader.h"
#include "repair/JournalWriter.h"
#include "scan/FailureText.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

// Passes everything on, and remembers whether a stop was asked for: the command then ends after
// the entry in hand, and its report says it was stopped.
class StopWatch final : public CommandProgress {
 public:
  explicit StopWatch(CommandProgress& inner) : inner_(inner) {}
  bool stopRequested() override {
    if (inner_.stopRequested()) stopped_ = true;
    return stopped_;
  }
  void stillWorking() override { inner_.stillWorking(); }
  void entryDone(std::size_t done, std::size_t total) override { inner_.entryDone(done, total); }
  bool stopped() const { return stopped_; }

 private:
  CommandProgress& inner_;
  bool stopped_ = false;
};

// The journal's file for a fix begun at `started`: the one the user named, which must not be there
// yet, or a new name in the journal folder. Nothing, with `problem` set, when there is none.
std::optional<WideString> JournalFile(FileSystem& fs, SystemMessages& messages, const JournalPlace& place,
                                      const SystemTime& started, std::string& problem) {
  if (place.file) {
    const auto path = fs.fullPath(*place.file);
    if (!path) {
      problem = "the journal's name is not a usable path";
    } else if (fs.findEntry(*path)) {
      problem = ToUtf8(*path) + " is there already: a journal is never written over";
    } else {
      return path;
    }
    return std::nullopt;
  }
  std::uint32_t error = 0;
  auto path = DefaultJournalPath(fs, started, error);
  if (!path) problem = ErrorTextUtf8(fs, messages, error);
  return path;
}

}  // namespace

std::string ErrorTextUtf8(FileSystem& fs, SystemMessages& messages, std::uint32_t error) {
  return ToUtf8(fs.fromAnsi(FailureText(error, messages)));
}

FixReport RunFixCommand(FileSystem& fs, SystemMessages& messages, ResultTable& table,
                        const std::vector<std::size_t>& selected, const FixOptions& options, const JournalPlace& place,
                        CommandProgress& progress) {
  FixReport report;
  report.asked = selected.size();
  // Nothing is changed without a record: with no place for the journal, nothing is fixed.
  const SystemTime started = fs.localTime();
  const auto path = JournalFile(fs, messages, place, started, report.problem);
  if (!path) {
    report.ending = CommandEnding::NoJournal;
    return report;
  }
  JournalWriter journal(fs, *path, table.root(), started, !place.file);
  StopWatch watch(progress);
  FixRun run = RunFix(fs, messages, journal, table, selected, options, watch);
  report.journal = journal.madePath();
  report.journalChanges = journal.changes();
  if (!run.volumeAnswered) {
    report.ending = CommandEnding::FolderGone;
  } else if (run.journalNotMade) {
    // The journal's file is made with the first change: when it cannot be, nothing was changed.
    report.ending = CommandEnding::NoJournal;
    report.problem = ErrorTextUtf8(fs, messages, *run.journalNotMade);
  } else if (watch.stopped()) {
    report.ending = CommandEnding::Stopped;
  }
  report.done = std::move(run.fixed);
  return report;
}

std::optional<std::vector<PlannedFix>> RunDryRun(FileSystem& fs, const ResultTable& table, const FixOptions& options) {
  const auto facts = ProbeVolume(fs, table.root());
  if (!facts) return std::nullopt;
  return PlanFix(fs, table, *facts, options);
}

RowsReport RunDeleteCommand(FileSystem& fs, SystemMessages& messages, ResultTable& table,
                            const std::vector<std::size_t>& selected, CommandProgress& progress) {
  RowsReport report;
  report.asked = selected.size();
  StopWatch watch(progress);
  report.done = DeleteSelectedEntries(table, selected, fs, messages, watch);
  if (watch.stopped()) report.ending = CommandEnding::Stopped;
  return report;
}

std::size_t JournalToUndo::changes() const {
  const auto* journal = std::get_if<Journal>(&read);
  return journal ? UndoableChanges(*journal) : 0;
}

JournalToUndo ReadJournalToUndo(FileSystem& fs, WideView path) {
  const auto full = fs.fullPath(path);
  JournalToUndo out{full ? *full : WideString(path), UndoRefusal{}};
  std::string bytes;
  if (const CallResult read = fs.readFile(out.path, kJournalSizeLimit, bytes); !read) {
    out.read = UndoRefusal{read.error(), {}};
    return out;
  }
  auto journal = ReadJournal(bytes);
  if (auto* problem = std::get_if<JournalProblem>(&journal)) {
    out.read = UndoRefusal{std::nullopt, std::move(*problem)};
  } else if (auto onDisk = CheckJournalOnDisk(fs, std::get<Journal>(journal))) {
    // A record the disk shows cannot be confirmed: refused before the question is asked.
    out.read = UndoRefusal{std::nullopt, std::move(*onDisk)};
  } else {
    out.read = std::move(std::get<Journal>(journal));
  }
  return out;
}

std::string UndoRefusalText(FileSystem& fs, SystemMessages& messages, const JournalToUndo& journal,
                            const std::string& shownPath) {
  const UndoRefusal* refusal = journal.refusal();
  if (!refusal) return {};
  if (refusal->error) return "Could not read " + shownPath + ": " + ErrorTextUtf8(fs, messages, *refusal->error);
  return "Not undone: " + shownPath + ", line " + std::to_string(refusal->problem.line) + ": " +
         refusal->problem.reason;
}

UndoOutcome RunUndoCommand(FileSystem& fs, const JournalToUndo& journal, CommandProgress& progress) {
  const auto* sound = std::get_if<Journal>(&journal.read);
  if (!sound) return {};
  return UndoJournal(fs, *sound, progress);
}

bool NothingWasLeftToUndo(const UndoOutcome& outcome) {
  return outcome.total > 0 && outcome.undone == outcome.total && !outcome.changedAnything && outcome.failures.empty() &&
         !outcome.stopped;
}

}  // namespace kestrin
