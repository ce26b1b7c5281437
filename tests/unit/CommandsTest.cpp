// The command layer that both front ends render: what each command's report says when it runs to
// its end, when it is stopped after each entry, and when one of its calls fails; and that what it
// reports is what happened on disk.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "repair/Commands.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/StopsAfter.h"
#include "tests/fakes/TestStamps.h"
#include "tests/fakes/TreeSnapshot.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::StopsAfter;
using testing::TreeSnapshot;
using Op = FakeFileSystem::Op;

// Runs the fix, delete, undo and dry-run commands on an in-memory file system and compares their
// reports with the table and the tree left behind. CommandWorld supplies a folder already scanned;
// a test then arranges a failure or a stop and calls a command. Rows dealt with leave the shared
// table, so the row numbers in a report are those from before the call. An undo needs a fix first,
// because the fix's report names the journal that ReadJournalToUndo loads. Snapshots of the tree
// show whether anything changed or came back.
const WideString kCommandData = u"C:\\Data";
const WideString kLocalAppData = u"C:\\Users\\u\\AppData\\Local";

// Four files dated 2099 (one with a name to clean as well) and a sound one, scanned.
struct CommandWorld {
  CommandWorld() {
    fs.addVolume(u"C:\\");
    fs.addVolume(u"D:\\");
    fs.addFolder(kLocalAppData);
    fs.setLocalAppData(kLocalAppData);
    // The registered text ends with a full stop and a line break; reports show it as "Access is
    // denied (0x00000005)", with both dropped and the code added as eight hex digits.
    messages.setMessage(5, "Access is denied.\r\n");
    for (const char16_t* name : {u"a.txt", u"b\u00A0.txt", u"c.txt", u"d.txt"}) {
      fs.addFile(kCommandData + u"\\" + name).lastWrite = testing::k2099;
    }
    fs.addFile(kCommandData + u"\\sound.txt");
    ScanObserver quiet;
    // A fatal gtest assertion contains a return that a constructor does not allow, so a failed
    // scan is recorded here and the test runs on.
    EXPECT_EQ(ScanFolder(fs, kCommandData, ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
    // Later additions must stay outside C:\Data, as D:\j.txt does below, or the comparison with
    // this baseline fails.
    before = TreeSnapshot(fs, kCommandData);
  }
  std::vector<std::size_t> all() const {
    std::vector<std::size_t> rows(table.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
  }
  // An empty place lets the journal go under the local application data folder. all() is evaluated
  // before the command starts, so it covers the rows still listed at that moment.
  FixReport fix(const JournalPlace& place = {}, CommandProgress& progress = NoProgress()) {
    return RunFixCommand(fs, messages, table, all(), FixOptions{}, place, progress);
  }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  std::string before;
};

TEST(Commands, AFixThatRunsToItsEndReportsItsRowsAndItsJournal) {
  CommandWorld world;
  const FixReport report = world.fix();
  EXPECT_EQ(report.ending, CommandEnding::Finished);
  EXPECT_EQ(report.asked, 4u);
  EXPECT_EQ(report.done, (std::vector<std::size_t>{0, 1, 2, 3}));
  EXPECT_TRUE(world.table.empty());
  ASSERT_TRUE(report.journal);
  EXPECT_EQ(report.journal->rfind(kLocalAppData + u"\\Kestrin\\Journal\\fix-", 0), 0u);
  // Four times and one rename announced; the undo's question then counts what the undo counts.
  EXPECT_EQ(report.journalChanges, 5u);
  const JournalToUndo journal = ReadJournalToUndo(world.fs, *report.journal);
  ASSERT_EQ(journal.refusal(), nullptr);
  const UndoOutcome undone = RunUndoCommand(world.fs, journal);
  EXPECT_EQ(journal.changes(), undone.total);
  EXPECT_EQ(undone.undone, undone.total);
  // undone equals total after both runs, because a change found already taken back counts as
  // undone. This call is what tells a run that changed something from one that did not.
  EXPECT_FALSE(NothingWasLeftToUndo(undone));
  EXPECT_EQ(TreeSnapshot(world.fs, kCommandData), world.before);
  // Undone again: everything is found undone and nothing changed, which the front ends say.
  const UndoOutcome again = RunUndoCommand(world.fs, journal);
  EXPECT_EQ(again.undone, again.total);
  EXPECT_TRUE(NothingWasLeftToUndo(again));
  EXPECT_EQ(TreeSnapshot(world.fs, kCommandData), world.before);
}

TEST(Commands, EachCommandStoppedAfterEntryKSaysItStoppedAndCountsOnlyWhatItDid) {
  // k stays below the four rows, so a stop leaves at least one row unhandled; k = 0 stops before
  // the first entry.
  for (std::size_t k = 0; k < 4; ++k) {
    SCOPED_TRACE("stopped after " + std::to_string(k));
    {
      CommandWorld world;
      StopsAfter stop(k);
      const FixReport report = world.fix({}, stop);
      EXPECT_EQ(report.ending, CommandEnding::Stopped);
      EXPECT_EQ(report.asked, 4u);
      EXPECT_EQ(report.done.size(), k);
      EXPECT_EQ(world.table.size(), 4 - k);
      // A journal only where a change was made.
      EXPECT_EQ(report.journal.has_value(), k > 0);
    }
    {
      CommandWorld world;
      StopsAfter stop(k);
      const RowsReport report = RunDeleteCommand(world.fs, world.messages, world.table, world.all(), stop);
      EXPECT_EQ(report.ending, CommandEnding::Stopped);
      EXPECT_EQ(report.done.size(), k);
      EXPECT_EQ(world.table.size(), 4 - k);
    }
    {
      CommandWorld world;
      const FixReport fixed = world.fix();
      ASSERT_TRUE(fixed.journal);
      const JournalToUndo journal = ReadJournalToUndo(world.fs, *fixed.journal);
      StopsAfter stop(k);
      const UndoOutcome part = RunUndoCommand(world.fs, journal, stop);
      EXPECT_TRUE(part.stopped);
      EXPECT_EQ(part.undone, k);
      EXPECT_EQ(part.total, journal.changes());
      // Run again, the undo takes back the rest: the tree is as before the fix, the folder's own
      // times included.
      const UndoOutcome rest = RunUndoCommand(world.fs, ReadJournalToUndo(world.fs, *fixed.journal));
      EXPECT_EQ(rest.undone, rest.total);
      // The right side is true only if the first undo had covered the whole journal; otherwise
      // this second run must have had something to change.
      EXPECT_EQ(NothingWasLeftToUndo(rest), k == part.total) << "something was left unless all was undone";
      EXPECT_EQ(TreeSnapshot(world.fs, kCommandData), world.before);
    }
  }
}

TEST(Commands, AFixWithNoPlaceForItsJournalOrNoFolderChangesNothingAndSaysWhy) {
  // arrange spoils one precondition after the scan has filled the table. An empty problem means
  // that the text is not compared, though a NoJournal ending must still give some text.
  struct Case {
    const char* what;
    std::function<void(CommandWorld&)> arrange;
    JournalPlace place;
    CommandEnding ending;
    std::string problem;
  };
  const Case cases[] = {
      {"no local application data",
       [](CommandWorld& w) { w.fs.setLocalAppData(std::nullopt); },
       {},
       CommandEnding::NoJournal,
       ""},
      {"the journal's file cannot be made",
       [](CommandWorld& w) { w.fs.failOn(Op::Create, u"", 5); },
       {},
       CommandEnding::NoJournal,
       "Access is denied (0x00000005)"},
      {"the named journal is there already",
       [](CommandWorld& w) { w.fs.addFile(u"D:\\j.txt"); },
       {u"D:\\j.txt"},
       CommandEnding::NoJournal,
       "D:\\j.txt is there already: a journal is never written over"},
      {"the volume no longer answers",
       [](CommandWorld& w) { w.fs.failOn(Op::Volume, u"", 21); },
       {},
       CommandEnding::FolderGone,
       ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CommandWorld world;
    c.arrange(world);
    const FixReport report = world.fix(c.place);
    EXPECT_EQ(report.ending, c.ending);
    EXPECT_TRUE(report.done.empty());
    // Where D:\j.txt existed beforehand, the report must not offer it as this fix's journal, since
    // an undo would then start from a foreign file.
    EXPECT_FALSE(report.journal);
    EXPECT_EQ(world.table.size(), 4u);
    EXPECT_EQ(TreeSnapshot(world.fs, kCommandData), world.before);
    if (c.ending == CommandEnding::NoJournal) {
      EXPECT_FALSE(report.problem.empty());
    }
    if (!c.problem.empty()) {
      EXPECT_EQ(report.problem, c.problem);
    }
  }
}

TEST(Commands, ACallThatFailsForOneRowKeepsThatRowAndTheReportSaysSo) {
  const WideString c = u"\\\\?\\C:\\Data\\c.txt";
  {
    CommandWorld world;
    world.fs.failOn(Op::SetTimes, c, 5);
    const FixReport report = world.fix();
    // Finished says that the walk reached its end, not that each row succeeded. c.txt is row 2, so
    // done skips that number, and in the shortened table it has become row 0.
    EXPECT_EQ(report.ending, CommandEnding::Finished);
    EXPECT_EQ(report.done, (std::vector<std::size_t>{0, 1, 3}));
    ASSERT_EQ(world.table.size(), 1u);
    EXPECT_EQ(world.table.text(0, Column::Filename, world.fs), "c.txt");
  }
  {
    CommandWorld world;
    world.fs.failOn(Op::Delete, c, 5);
    const RowsReport report = RunDeleteCommand(world.fs, world.messages, world.table, world.all());
    EXPECT_EQ(report.ending, CommandEnding::Finished);
    EXPECT_EQ(report.done, (std::vector<std::size_t>{0, 1, 3}));
    EXPECT_NE(world.fs.find(kCommandData + u"\\c.txt"), nullptr);
  }
  {
    CommandWorld world;
    world.fs.failOn(Op::Volume, u"", 21);
    // The result converts to false when the volume cannot be queried: there are no plans at all,
    // rather than a failure noted per row.
    EXPECT_FALSE(RunDryRun(world.fs, world.table, FixOptions{}));
  }
}

TEST(Commands, AJournalThatCannotBeUndoneIsRefusedWithOneTextForBothFrontEnds) {
  CommandWorld world;
  const FixReport fixed = world.fix();
  ASSERT_TRUE(fixed.journal);
  const std::string name = ToUtf8(*fixed.journal);
  // The state to hold on to is the tree after the fix, not world.before: a refused undo must leave
  // the fixes in place.
  const std::string fixedTree = TreeSnapshot(world.fs, kCommandData);

  world.fs.failOn(Op::Read, *fixed.journal, 5);
  const JournalToUndo unreadable = ReadJournalToUndo(world.fs, *fixed.journal);
  ASSERT_NE(unreadable.refusal(), nullptr);
  EXPECT_EQ(unreadable.changes(), 0u);
  EXPECT_EQ(UndoRefusalText(world.fs, world.messages, unreadable, name),
            "Could not read " + name + ": Access is denied (0x00000005)");

  world.fs.addFile(u"D:\\not-a-journal.txt").content = "hello\r\n";
  const JournalToUndo damaged = ReadJournalToUndo(world.fs, u"D:\\not-a-journal.txt");
  ASSERT_NE(damaged.refusal(), nullptr);
  EXPECT_EQ(UndoRefusalText(world.fs, world.messages, damaged, ToUtf8(damaged.path))
                .rfind("Not undone: D:\\not-a-journal.txt, line 1: ", 0),
            0u);
  // Refused before anything changed.
  EXPECT_EQ(RunUndoCommand(world.fs, damaged).total, 0u);
  EXPECT_EQ(TreeSnapshot(world.fs, kCommandData), fixedTree);
}

TEST(Commands, AFolderWithInvalidDatesIsReDatedAsAFileIsAndItsUndoGivesThemBack) {
  // A folder dated 2099 whose name is cleaned too, holding a file to rename, in a folder of 1975.
  struct Case {
    const char* what;
    bool renameInside;
  };
  for (const Case& c : {Case{"dates alone", false}, Case{"with a rename inside it", true}}) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    FakeSystemMessages messages;
    fs.addVolume(u"C:\\");
    fs.addVolume(u"D:\\");
    fs.addFolder(kCommandData).lastWrite = testing::k1975;
    auto& folder = fs.addFolder(kCommandData + u"\\Old\u00A0Dir");
    folder.lastWrite = testing::k2099;
    // The write time of 2099 has to be replaced; the valid creation time is the source, so the
    // expected result is kGood and does not depend on when the test runs.
    folder.creation = testing::kGood;
    // nul is a reserved device name on Windows, so nul.txt gets a rename of its own inside a
    // folder that is itself renamed and re-dated; keep.txt needs nothing. On Windows a rename
    // inside a folder can move that folder's write time, which the checks on lastWrite below would
    // show.
    fs.addFile(kCommandData + u"\\Old\u00A0Dir\\" + (c.renameInside ? u"nul.txt" : u"keep.txt"));
    const std::string before = TreeSnapshot(fs, kCommandData);
    ResultTable table;
    ScanObserver quiet;
    ASSERT_EQ(ScanFolder(fs, kCommandData, ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
    std::vector<std::size_t> all(table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;

    const auto plans = RunDryRun(fs, table, FixOptions{});
    ASSERT_TRUE(plans);
    EXPECT_EQ((*plans)[0].action, "rebuild times and rename");

    // No local application data folder is set here, so the place is named; it lies on D:, outside
    // the tree compared at the end.
    const FixReport report = RunFixCommand(fs, messages, table, all, FixOptions{}, JournalPlace{u"D:\\j.txt"});
    EXPECT_EQ(report.ending, CommandEnding::Finished);
    // The inner check for an empty table guards text(0, ...), which needs a row 0; if a row
    // stayed, its Notes explain the failure.
    EXPECT_TRUE(table.empty()) << (table.empty() ? "" : table.text(0, Column::Notes, fs));
    const auto* fixed = fs.find(kCommandData + u"\\OldDir");
    ASSERT_NE(fixed, nullptr);
    EXPECT_EQ(fixed->lastWrite, testing::kGood);  // the valid creation lends its time
    EXPECT_EQ(fixed->creation, testing::kGood);
    // The folder that holds it keeps its own dates: the fix sets them back after the rename.
    EXPECT_EQ(fs.find(kCommandData)->lastWrite, testing::k1975);

    ASSERT_TRUE(report.journal);
    const UndoOutcome undone = RunUndoCommand(fs, ReadJournalToUndo(fs, *report.journal));
    EXPECT_EQ(undone.undone, undone.total);
    for (const UndoFailure& failure : undone.failures) ADD_FAILURE() << failure.change << ": " << failure.reason;
    EXPECT_EQ(TreeSnapshot(fs, kCommandData), before);
  }
}

}  // namespace
}  // namespace kestrin
