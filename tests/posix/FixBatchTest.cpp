// The fix's batches on real files through the POSIX binding, where names differ by case alone: the
// renames of a batch are chosen before any is made, so two case twins of one batch must never be
// given names that are one to Windows; the fix, run to its end or stopped inside the batch, is
// undone to the exact names, contents and times.
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "bindings/posix/PosixFileSystem.h"
#include "lib/Utf8.h"
#include "repair/Commands.h"
#include "repair/JournalReader.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/StopsAfter.h"
#include "tests/posix/TempTree.h"

namespace kestrin {
namespace {

using testing::StopsAfter;
using testing::TempTree;

std::string Upper(std::string text) {
  for (char& c : text) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

class FixBatch : public ::testing::Test {
 protected:
  // A file in the top folder, listed first and alone in the first batch, then three case twins in
  // a folder below it (one of them also dated 1975), listed after it: the two later twins come in
  // the second batch together.
  void SetUp() override {
    ASSERT_TRUE(tree_.folder("data"));
    ASSERT_TRUE(tree_.folder("data/t"));
    ASSERT_TRUE(tree_.file("data/a?.txt", "a"));
    ASSERT_TRUE(tree_.file("data/t/Photo.jpg", "1"));
    ASSERT_TRUE(tree_.file("data/t/photo.jpg", "2"));
    ASSERT_TRUE(tree_.file("data/t/PHOTO.jpg", "3"));
    const timespec old[2] = {{170'812'800, 0}, {170'812'800, 0}};  // 1975-06-01
    ASSERT_EQ(utimensat(AT_FDCWD, tree_.at("data/t/photo.jpg").c_str(), old, AT_SYMLINK_NOFOLLOW), 0);
    before_ = state();
    ScanObserver quiet;
    ScanFolder(fs_, posix::CorePathOf(tree_.at("data")).value_or(u""), ScanOptions{}, table_, quiet);
  }

  // Every entry below the data folder: its path, content and last write (to the 100 ns the journal
  // keeps a time in), in name order.
  std::map<std::string, std::string> state() const {
    std::map<std::string, std::string> entries;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(tree_.at("data"))) {
      struct stat st {};
      lstat(entry.path().c_str(), &st);
      std::string content;
      if (entry.is_regular_file()) std::getline(std::ifstream(entry.path()), content, '\0');
      entries[entry.path().string().substr(tree_.at("data").size())] =
          content + " w=" + std::to_string(st.st_mtim.tv_sec) + "." + std::to_string(st.st_mtim.tv_nsec / 100);
    }
    return entries;
  }

  FixReport fix(CommandProgress& progress = NoProgress()) {
    std::vector<std::size_t> all(table_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    JournalPlace place;
    place.file = posix::CorePathOf(tree_.at("journal.txt")).value_or(u"");
    return RunFixCommand(fs_, messages_, table_, all, FixOptions{}, place, progress);
  }

  void expectUndoneExactly() {
    const UndoOutcome undone =
        RunUndoCommand(fs_, ReadJournalToUndo(fs_, posix::CorePathOf(tree_.at("journal.txt")).value_or(u"")));
    for (const UndoFailure& failure : undone.failures) ADD_FAILURE() << failure.change << ": " << failure.reason;
    EXPECT_EQ(undone.undone, undone.total);
    EXPECT_EQ(state(), before_);
  }

  TempTree tree_;
  posix::PosixFileSystem fs_;
  testing::FakeSystemMessages messages_;
  ResultTable table_;
  std::map<std::string, std::string> before_;
};

TEST_F(FixBatch, CaseTwinsOfOneBatchAreGivenNamesWindowsTellsApartAndTheUndoGivesThemBack) {
  ASSERT_EQ(table_.size(), 3u);
  ASSERT_EQ(table_.row(0).name(), u"a?.txt");
  // The dry run plans what the fix then does: the later twin is planned none of the names the
  // earlier is.
  const auto plans = RunDryRun(fs_, table_, FixOptions{});
  ASSERT_TRUE(plans);
  std::set<std::string> planned;
  for (const PlannedFix& plan : *plans) {
    planned.insert(Upper(ToUtf8(plan.newName)));
    EXPECT_EQ(plan.action.find("fails"), std::string::npos) << plan.action;
  }
  EXPECT_EQ(planned, (std::set<std::string>{"A_.TXT", "PHOTO (2).JPG", "PHOTO (3).JPG"}));
  const FixReport report = fix();
  EXPECT_EQ(report.done.size(), 3u);
  // Each twin keeps its content and the case of its name; the two renamed get 2 and 3.
  std::set<std::string> twins;
  for (const auto& [path, what] : state()) {
    if (!path.starts_with("/t/")) continue;
    const std::string name = path.substr(3);
    twins.insert(Upper(name));
    const std::string number = name.find(" (") != std::string::npos ? name.substr(name.find(" ("), 4) : "";
    std::string own = name;
    if (!number.empty()) own.erase(own.find(number), number.size());
    const std::string content = before_.count("/t/" + own) ? before_.at("/t/" + own).substr(0, 1) : "?";
    EXPECT_EQ(what.substr(0, 1), content) << name;
  }
  EXPECT_EQ(twins, (std::set<std::string>{"PHOTO.JPG", "PHOTO (2).JPG", "PHOTO (3).JPG"}));
  EXPECT_TRUE(state().count("/a_.txt"));
  expectUndoneExactly();
}

// Stopped after the first twin's rename, the second twin's rename is announced and not made: the
// undo reads it as not made.
TEST_F(FixBatch, AFixStoppedInsideABatchOfRenamesIsUndoneExactly) {
  ASSERT_EQ(table_.size(), 3u);
  StopsAfter stop(2);
  const FixReport report = fix(stop);
  EXPECT_EQ(report.ending, CommandEnding::Stopped);
  EXPECT_EQ(report.done.size(), 2u);
  EXPECT_NE(state(), before_);
  expectUndoneExactly();
}

// The folder of the entries a batch opened is moved elsewhere (by another program) before their
// renames: each rename would not be the one its journal record names, so none is made, and the
// records' results say so.
TEST_F(FixBatch, EntriesWhoseFolderMovedAfterTheyWereOpenedAreNotRenamedThere) {
  ASSERT_EQ(table_.size(), 3u);
  // Told after each row is prepared: the third is the last of the second batch, the twins'.
  class MovesTheFolder final : public CommandProgress {
   public:
    explicit MovesTheFolder(const TempTree& tree) : tree_(tree) {}
    void stillWorking() override {
      if (++prepared_ == 3) moved_ = rename(tree_.at("data/t").c_str(), tree_.at("data/moved").c_str()) == 0;
    }
    bool moved() const { return moved_; }

   private:
    const TempTree& tree_;
    int prepared_ = 0;
    bool moved_ = false;
  } mover(tree_);
  const FixReport report = fix(mover);
  ASSERT_TRUE(mover.moved());
  EXPECT_EQ(report.done.size(), 1u) << "the first batch's row alone";
  std::set<std::string> names;
  for (const auto& [path, what] : state()) names.insert(path);
  EXPECT_EQ(names,
            (std::set<std::string>{"/a_.txt", "/moved", "/moved/PHOTO.jpg", "/moved/Photo.jpg", "/moved/photo.jpg"}));
  std::string bytes;
  ASSERT_TRUE(fs_.readFile(posix::CorePathOf(tree_.at("journal.txt")).value_or(u""), 1 << 20, bytes));
  const auto journal = ReadJournal(bytes);
  ASSERT_TRUE(std::holds_alternative<Journal>(journal));
  int failed = 0;
  for (const JournalChange& change : std::get<Journal>(journal).changes) {
    if (change.kind == JournalChange::Kind::Rename && change.result == JournalChange::Result::Failed) ++failed;
  }
  EXPECT_EQ(failed, 2);
}

}  // namespace
}  // namespace kestrin
