// The dry run: for each listed row, what the fix would do and the name it would try, with the
// renames that must fail named; and nothing opened for writing or moved.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "repair/DryRun.h"
#include "repair/FixRecorder.h"
#include "repair/JournalReader.h"
#include "repair/JournalWriter.h"
#include "repair/Undo.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/TestStamps.h"
#include "tests/fakes/TreeSnapshot.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;
using testing::TreeSnapshot;
using testing::W;

// What the dry run plans for the row of an entry: its action and new name.
struct PlannedCase {
  WideString name;
  std::string action;
  WideString newName;
};

TEST(DryRun, PlansEveryRowAndChangesNothing) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\", VolumeFacts{255, 0});  // folds case
  const FileTime k2099 = MakeFileTime(2099, 1, 1);
  fs.addFile(u"C:\\Data\\OLD.TXT").lastWrite = k2099;
  auto& both = fs.addFile(u"C:\\Data\\BAD\u00A0OLD.TXT");
  both.lastWrite = k2099;
  fs.addFile(u"C:\\Data\\TAKEN\u00A0.TXT");
  fs.addFile(u"C:\\Data\\TAKEN.TXT");
  fs.addFile(u"C:\\Data\\\u00A0");
  fs.addFile(u"C:\\Data\\" + W("東京.jpg")).shortName = u"6771~1.JPG";
  fs.addFile(u"C:\\Data\\" + W("北京.jpg"));  // no short name
  fs.addFile(u"C:\\Data\\lower.txt");
  fs.addFolder(u"C:\\Data\\SUB\u00A0");
  const std::string before = TreeSnapshot(fs, u"C:\\Data");

  ResultTable table;
  ScanObserver quiet;
  ASSERT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{true, true, true}, table, quiet), ScanOutcome::ProblemsListed);
  VolumeFacts facts;
  ASSERT_TRUE(fs.volumeInformation(u"C:\\", facts));
  const int changingBefore = fs.changingCalls();
  const std::vector<PlannedFix> plans = PlanFix(fs, table, facts, FixOptions{true, true});
  EXPECT_EQ(fs.changingCalls(), changingBefore) << "nothing opened for writing, nothing moved";
  EXPECT_EQ(TreeSnapshot(fs, u"C:\\Data"), before);

  ASSERT_EQ(plans.size(), table.size());
  const PlannedCase expected[] = {
      {u"OLD.TXT", "rebuild times", u""},
      {u"BAD\u00A0OLD.TXT", "rebuild times and rename", u"BADOLD.TXT"},
      {u"TAKEN\u00A0.TXT", "rename; rename fails: the new name is taken", u"TAKEN.TXT"},
      {u"\u00A0", "rename; rename fails: the cleaned name is empty", u""},
      {W("東京.jpg"), "rename", u"6771~1.JPG"},
      {W("北京.jpg"), "nothing: the entry has no short name to move to", u""},
      {u"lower.txt", "rename", u"LOWER.TXT"},
      {u"SUB\u00A0", "rename", u"SUB"},
  };
  ASSERT_EQ(table.size(), std::size(expected));
  for (const auto& e : expected) {
    bool found = false;
    for (std::size_t row = 0; row < table.size(); ++row) {
      if (table.row(row).name() != e.name) continue;
      found = true;
      EXPECT_EQ(plans[row].action, e.action) << ToUtf8(e.name);
      EXPECT_TRUE(plans[row].newName == e.newName) << ToUtf8(e.name) << " -> " << ToUtf8(plans[row].newName);
    }
    EXPECT_TRUE(found) << ToUtf8(e.name);
  }
}

// What the fix tells its journal of each rename: the last rename of each entry, by its old name,
// and whether it was made.
class RenameLog final : public FixRecorder {
 public:
  struct Rename {
    WideString newName;
    bool made = false;
  };
  ChangeId intendTimes(WideView, const EntryIdentity&, const StampTriple&, const StampTriple&) override {
    return next_++;
  }
  ChangeId intendRename(RenameStep step, WideView, WideView oldName, WideView newName, const EntryIdentity&) override {
    // The names of this table are cleaned or made openable, each in one rename.
    EXPECT_TRUE(step == RenameStep::Clean || step == RenameStep::Openable);
    changes_[next_] = WideString(oldName);
    renames[WideString(oldName)] = Rename{WideString(newName), false};
    return next_++;
  }
  void folderTimes(WideView, const StampTriple&) override {}
  void result(ChangeId, CallResult) override {}
  void renamed(ChangeId change, std::uint64_t) override {
    if (const auto it = changes_.find(change); it != changes_.end()) renames[it->second].made = true;
  }
  void ended(bool) override {}
  CallResult commit() override { return CallResult::Success(); }

  std::map<WideString, Rename> renames;

 private:
  ChangeId next_ = 1;
  std::map<ChangeId, WideString> changes_;
};

// The dry run says what the fix then does: for each row the new name it plans is the one the fix's
// journal records, and a rename it plans as failing is one the fix cannot make. Renames of one
// folder meet each other's names: two names cleaned or trimmed to one, a name freed before.
TEST(DryRun, PlansTheRenamesTheFixRecords) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  const PlannedCase cases[] = {
      {u"y\u00A0.txt", "rename", u"y.txt"},
      {u"y\u00A0\u00A0.txt", "rename; rename fails: the new name is taken", u"y.txt"},
      {u"b ", "rename", u"b"},
      {u"b.", "rename; rename fails: the new name is taken", u"b"},
      {u"B\u00A0", "rename; rename fails: the new name is taken", u"B"},
      {u"CON.txt", "rename", u"CON_.txt"},
      {u"CON\u00A0.txt", "rename; rename fails: the new name is taken", u"CON_.txt"},
      {u"taken\u00A0", "rename; rename fails: the new name is taken", u"taken"},
      {u"fine\u00A0", "rename", u"fine"},
  };
  for (const auto& c : cases) fs.addFile(u"C:\\Data\\" + c.name);
  fs.addFile(u"C:\\Data\\taken");

  ResultTable table;
  ScanObserver quiet;
  ASSERT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{true, false, true}, table, quiet), ScanOutcome::ProblemsListed);
  ASSERT_EQ(table.size(), std::size(cases));
  VolumeFacts facts;
  ASSERT_TRUE(fs.volumeInformation(u"C:\\", facts));
  const std::vector<PlannedFix> plans = PlanFix(fs, table, facts, FixOptions{false, true});

  std::map<WideString, PlannedFix> planned;
  for (std::size_t row = 0; row < table.size(); ++row) planned[WideString(table.row(row).name())] = plans[row];
  testing::FakeSystemMessages messages;
  RenameLog journal;
  std::vector<std::size_t> all(table.size());
  for (std::size_t row = 0; row < all.size(); ++row) all[row] = row;
  FixSelectedRows(FixServices{fs, messages, &journal}, table, all, facts, FixOptions{false, true});

  for (const auto& c : cases) {
    SCOPED_TRACE(ToUtf8(c.name));
    const PlannedFix& plan = planned[c.name];
    EXPECT_EQ(plan.action, c.action);
    EXPECT_TRUE(plan.newName == c.newName) << ToUtf8(plan.newName);
    const auto recorded = journal.renames.find(c.name);
    ASSERT_NE(recorded, journal.renames.end()) << "the fix recorded no rename";
    EXPECT_TRUE(recorded->second.newName == plan.newName) << ToUtf8(recorded->second.newName);
    EXPECT_EQ(recorded->second.made, plan.action.find("fails") == std::string::npos);
  }
}

// The dry run says which changes an undo will not be able to take back, as the fix's journal then
// counts them: a name holding a control character on a Windows volume (a volume of names made by
// another system makes it again) and an old time of 0, which no system sets.
TEST(DryRun, SaysWhatTheUndoCannotTakeBackAsTheJournalOfTheFixCountsIt) {
  for (const bool foreign : {false, true}) {
    SCOPED_TRACE(foreign ? "names made by another system" : "a Windows volume");
    FakeFileSystem fs;
    fs.addVolume(u"C:\\", VolumeFacts{255, kCasePreservedNames | 0x1, foreign});
    fs.addVolume(u"D:\\");
    fs.addFile(
        u"C:\\Data\\A\x01"
        u"B.TXT");
    fs.addFile(u"C:\\Data\\ZERO.TXT").lastWrite = FileTime{0};
    fs.addFile(u"C:\\Data\\LATE.TXT").lastWrite = MakeFileTime(2099, 1, 1);
    ResultTable table;
    ScanObserver quiet;
    ASSERT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{true, false, true}, table, quiet), ScanOutcome::ProblemsListed);
    VolumeFacts facts;
    ASSERT_TRUE(fs.volumeInformation(u"C:\\", facts));
    const std::vector<PlannedFix> plans = PlanFix(fs, table, facts, FixOptions{false, true});
    const std::map<WideString, std::string> expected = {
        {u"A\x01"
         u"B.TXT",
         foreign ? "rename" : std::string("rename; cannot be undone: ") + kOldNameNotMade},
        {u"ZERO.TXT", std::string("rebuild times; cannot be undone: ") + kTimeCannotBeSetBack},
        {u"LATE.TXT", "rebuild times"},
    };
    ASSERT_EQ(table.size(), expected.size());
    std::size_t saidNotUndoable = 0;
    for (std::size_t row = 0; row < table.size(); ++row) {
      const auto it = expected.find(WideString(table.row(row).name()));
      ASSERT_NE(it, expected.end()) << ToUtf8(table.row(row).name());
      EXPECT_EQ(plans[row].action, it->second);
      if (plans[row].action.find("cannot be undone") != std::string::npos) ++saidNotUndoable;
    }
    if (foreign) continue;  // the journal's count is of what a Windows volume refuses
    testing::FakeSystemMessages messages;
    {
      JournalWriter writer(fs, testing::kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
      FixSelectedRows(FixServices{fs, messages, &writer}, table, {0, 1, 2}, facts, FixOptions{false, true});
    }
    const auto journal = ReadJournal(fs.find(testing::kJournal)->content);
    ASSERT_TRUE(std::holds_alternative<Journal>(journal));
    EXPECT_EQ(ChangesNotUndoable(std::get<Journal>(journal)), saidNotUndoable);
  }
}

}  // namespace
}  // namespace kestrin
