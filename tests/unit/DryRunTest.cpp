// The dry run: for each listed row, what the fix would do and the name it would try, with the
// renames that must fail named; and nothing opened for writing or moved.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "repair/DryRun.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/TreeSnapshot.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;
using testing::TreeSnapshot;
using testing::W;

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
  const struct {
    WideString name;
    std::string action;
    WideString newName;
  } expected[] = {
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

}  // namespace
}  // namespace kestrin
