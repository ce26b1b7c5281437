// The command layer on the in-memory fake and on real files through the POSIX binding, one suite
// for both: the same tree gives the same rows with the same notes, the dry run the same plans, the
// fix repairs them to the same names, a fix stopped after any entry is undone exactly, and a second undo finds nothing
// left. What only the fake can do (a call failing on demand) stays in the unit tests.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "bindings/posix/PosixFileSystem.h"
#include "bindings/posix/PosixNames.h"
#include "lib/Utf8.h"
#include "repair/Commands.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/StopsAfter.h"
#include "tests/posix/TempTree.h"

namespace kestrin {
namespace {

using testing::MakeFileTime;
using testing::StopsAfter;

// A folder to scan on one file system, and where its fix's journal goes.
class World {
 public:
  virtual ~World() = default;
  virtual FileSystem& fs() = 0;
  virtual WideString folder() const = 0;
  virtual WideString journal() const = 0;
  // A file of the folder, with its last write.
  virtual void file(const WideString& name, FileTime lastWrite) = 0;
};

class FakeWorld final : public World {
 public:
  FakeWorld() {
    fs_.addVolume(u"C:\\");
    fs_.addVolume(u"D:\\");
    fs_.addFolder(u"C:\\Data");
  }
  FileSystem& fs() override { return fs_; }
  WideString folder() const override { return u"C:\\Data"; }
  WideString journal() const override { return u"D:\\journal.txt"; }
  void file(const WideString& name, FileTime lastWrite) override {
    fs_.addFile(folder() + u"\\" + name, 1).lastWrite = lastWrite;
  }

 private:
  testing::FakeFileSystem fs_;
};

class PosixWorld final : public World {
 public:
  PosixWorld() { data_.folder("data"); }
  FileSystem& fs() override { return fs_; }
  WideString folder() const override { return posix::CorePathOf(data_.at("data")).value_or(u""); }
  WideString journal() const override { return posix::CorePathOf(data_.at("journal.txt")).value_or(u""); }
  void file(const WideString& name, FileTime lastWrite) override {
    const std::string path = data_.at("data/" + posix::NameToBytes(name).value_or(""));
    ASSERT_TRUE(data_.file(path.substr(data_.path().size() + 1)));
    // FILETIME counts 100 ns from 1601; the epoch is 11,644,473,600 s later.
    const std::int64_t ticks = static_cast<std::int64_t>(lastWrite.value) - 116'444'736'000'000'000;
    const timespec times[2] = {{ticks / 10'000'000, 0}, {ticks / 10'000'000, 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW), 0);
  }

 private:
  testing::TempTree data_;
  posix::PosixFileSystem fs_;
};

using MakeWorld = std::function<std::unique_ptr<World>()>;

class CommandsOnBoth : public ::testing::TestWithParam<std::pair<const char*, MakeWorld>> {
 protected:
  void SetUp() override { start(); }

  // A fresh world with the tree, its state and its scan.
  void start() {
    world_ = GetParam().second();
    ASSERT_FALSE(world_->folder().empty());
    // Times broken each way, names Windows cannot open or that the fix cleans, and a sound file.
    world_->file(u"old.txt", MakeFileTime(1975, 6, 1, 12));
    world_->file(u"late.txt", MakeFileTime(2099, 1, 2, 3));
    world_->file(u"CON.txt", MakeFileTime(2020, 6, 1, 12));
    world_->file(u"trail. ", MakeFileTime(2020, 6, 1, 12));
    world_->file(u"nb\u00A0sp.txt", MakeFileTime(2099, 1, 2, 3));
    world_->file(u"sound.txt", MakeFileTime(2020, 6, 1, 12));
    before_ = state();
    scan();
  }

  void scan() {
    table_ = ResultTable();
    ScanObserver quiet;
    ScanFolder(world_->fs(), world_->folder(), ScanOptions{}, table_, quiet);
  }

  // The folder's entries: name, size and last write, in name order, as the file system lists them.
  std::string state() {
    std::set<std::string> lines;
    FindData data;
    auto search = world_->fs().findFirst(SearchPattern(world_->folder() + u"\\"), data);
    if (!search) return "cannot be listed";
    do {
      if (data.name == u"." || data.name == u"..") continue;
      lines.insert(ToUtf8(data.name) + " size=" + std::to_string(data.sizeLow) +
                   " w=" + std::to_string(data.lastWrite.value));
    } while (search->next(data));
    std::string out;
    for (const std::string& line : lines) out += line + "\n";
    return out;
  }

  // Each row's name and notes.
  std::vector<std::string> rows() const {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table_.size(); ++i) {
      out.push_back(ToUtf8(table_.row(i).name()) + ": " + ScanNotes(table_.row(i).marks(), 255));
    }
    return out;
  }

  FixReport fix(CommandProgress& progress = NoProgress()) {
    std::vector<std::size_t> all(table_.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    JournalPlace place;
    place.file = world_->journal();
    return RunFixCommand(world_->fs(), messages_, table_, all, FixOptions{}, place, progress);
  }

  UndoOutcome undo(CommandProgress& progress = NoProgress()) {
    return RunUndoCommand(world_->fs(), ReadJournalToUndo(world_->fs(), world_->journal()), progress);
  }

  std::unique_ptr<World> world_;
  testing::FakeSystemMessages messages_;
  ResultTable table_;
  std::string before_;
};

TEST_P(CommandsOnBoth, TheSameRowsAreFixedToTheSameNamesAndTheUndoGivesEverythingBack) {
  std::vector<std::string> listed = rows();
  std::sort(listed.begin(), listed.end());
  EXPECT_EQ(listed, (std::vector<std::string>{
                        "CON.txt: Name is reserved for a device.",
                        "late.txt: ",
                        "nb\u00A0sp.txt: Invalid or invisible characters in name.",
                        "old.txt: ",
                        "trail. : Name ends with a blank or a dot.",
                    }));

  // The dry run plans it, changing nothing.
  const auto plans = RunDryRun(world_->fs(), table_, FixOptions{});
  ASSERT_TRUE(plans);
  std::set<std::string> planned;
  for (std::size_t i = 0; i < plans->size(); ++i) {
    planned.insert(ToUtf8(table_.row(i).name()) + ": " + (*plans)[i].action + " " + ToUtf8((*plans)[i].newName));
  }
  EXPECT_EQ(planned, (std::set<std::string>{
                         "CON.txt: rename CON_.txt",
                         "late.txt: rebuild times ",
                         "nb\u00A0sp.txt: rebuild times and rename nbsp.txt",
                         "old.txt: rebuild times ",
                         "trail. : rename trail",
                     }));
  EXPECT_EQ(state(), before_);

  const FixReport report = fix();
  EXPECT_EQ(report.ending, CommandEnding::Finished);
  EXPECT_EQ(report.done.size(), 5u);
  EXPECT_TRUE(table_.empty());
  std::set<std::string> names;
  for (std::string line; const char c : state()) {
    if (c != '\n') {
      line += c;
    } else {
      names.insert(line.substr(0, line.find(" size=")));
      line.clear();
    }
  }
  EXPECT_EQ(names, (std::set<std::string>{"CON_.txt", "late.txt", "nbsp.txt", "old.txt", "sound.txt", "trail"}));
  scan();
  EXPECT_TRUE(table_.empty()) << "a scan after the fix lists nothing";

  const UndoOutcome undone = undo();
  EXPECT_TRUE(undone.failures.empty()) << undone.failures.front().reason;
  EXPECT_EQ(undone.undone, undone.total);
  EXPECT_EQ(state(), before_);
  const UndoOutcome again = undo();
  EXPECT_TRUE(NothingWasLeftToUndo(again));
  EXPECT_EQ(state(), before_);
}

TEST_P(CommandsOnBoth, AFixStoppedAfterEachEntryIsUndoneExactly) {
  for (std::size_t k = 1; k < 5; ++k) {
    SCOPED_TRACE("stopped after " + std::to_string(k));
    if (k > 1) {
      start();
      if (HasFatalFailure()) return;
    }
    StopsAfter stop(k);
    const FixReport report = fix(stop);
    EXPECT_EQ(report.ending, CommandEnding::Stopped);
    EXPECT_EQ(report.done.size(), k);
    EXPECT_EQ(table_.size(), 5 - k);
    EXPECT_NE(state(), before_);
    const UndoOutcome undone = undo();
    EXPECT_TRUE(undone.failures.empty());
    EXPECT_EQ(state(), before_);
  }
}

INSTANTIATE_TEST_SUITE_P(
    FileSystems, CommandsOnBoth,
    ::testing::Values(std::pair<const char*, MakeWorld>{"fake", [] { return std::unique_ptr<World>(new FakeWorld); }},
                      std::pair<const char*, MakeWorld>{"posix",
                                                        [] { return std::unique_ptr<World>(new PosixWorld); }}),
    [](const auto& info) { return std::string(info.param.first); });

}  // namespace
}  // namespace kestrin
