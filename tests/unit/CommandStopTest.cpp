// Long commands stopped part of the way: a scan, fix or delete stopped after entry k leaves the
// table, the selection and the disk as if it had been given only its first k entries.
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "lib/CountText.h"
#include "repair/Deletion.h"
#include "repair/FixCommand.h"
#include "repair/SelectedRows.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;
using Op = FakeFileSystem::Op;

// Asks the command to stop once `limit` entries are done, and records what it was told.
class StopAfter final : public ScanObserver {
 public:
  explicit StopAfter(std::size_t limit) : limit_(limit) {}
  bool stopRequested() override {
    ++asked;
    return done_ >= limit_;
  }
  void entryDone(std::size_t done, std::size_t total) override {
    reports.emplace_back(done, total);
    done_ = done;
  }
  // A scan has no total: it counts its rows.
  void rowAdded(std::size_t index) override { done_ = index + 1; }

  std::vector<std::pair<std::size_t, std::size_t>> reports;
  int asked = 0;

 private:
  std::size_t limit_;
  std::size_t done_ = 0;
};

// A folder C:\Data whose scan lists, in this order: a name repair, a file whose times cannot be
// written, files dated 2099 and a folder (which neither the fix nor the delete can take).
struct StopWorld {
  StopWorld() {
    fs.addVolume(u"C:\\");
    messages.setMessage(5, "Access is denied.\r\n");
    broken("C:\\Data\\a\tb.txt");
    broken("C:\\Data\\c.txt");
    fs.failOn(Op::SetTimes, u"\\\\?\\C:\\Data\\c.txt", 5);
    fs.failOn(Op::Delete, u"\\\\?\\C:\\Data\\c.txt", 5);
    broken("C:\\Data\\d.txt");
    fs.addFolder(u"C:\\Data\\F").lastWrite = MakeFileTime(2099, 1, 1);
    broken("C:\\Data\\F\\e.txt");
    broken("C:\\Data\\F\\g.txt");
    broken("C:\\Data\\h.txt");
    ScanObserver quiet;
    EXPECT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  }
  void broken(const char* path) { fs.addFile(W(path)).lastWrite = MakeFileTime(2099, 1, 1); }

  std::vector<std::size_t> fix(const std::vector<std::size_t>& rows, CommandProgress& progress) {
    VolumeFacts facts;
    EXPECT_TRUE(fs.volumeInformation(u"C:\\", facts));
    return FixSelectedRows(FixServices{fs, messages}, table, rows, facts, FixOptions{}, progress);
  }
  std::vector<std::size_t> remove(const std::vector<std::size_t>& rows, CommandProgress& progress) {
    return DeleteSelectedEntries(table, rows, fs, messages, progress);
  }

  // Every cell of every row.
  std::vector<std::string> rows() {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < table.size(); ++i) {
      std::string line;
      for (int c = 0; c < kColumnCount; ++c) line += table.text(i, static_cast<Column>(c), fs) + "|";
      out.push_back(line);
    }
    return out;
  }
  // Every entry on disk with its last-write time.
  std::vector<std::string> disk() {
    std::vector<std::string> out;
    fs.forEachEntry([&](FakeFileSystem::Entry& entry) {
      out.push_back(std::string(entry.name.begin(), entry.name.end()) + " " + std::to_string(entry.lastWrite.value));
    });
    return out;
  }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
};

const std::vector<std::size_t> kSelected{0, 1, 2, 3, 4, 6};  // all but h.txt

std::vector<std::size_t> FirstOf(const std::vector<std::size_t>& rows, std::size_t k) {
  return {rows.begin(), rows.begin() + static_cast<std::ptrdiff_t>(std::min(k, rows.size()))};
}

template <class Command>
void ExpectStopsLikeAShorterSelection(Command command) {
  for (std::size_t k = 0; k <= kSelected.size(); ++k) {
    SCOPED_TRACE("stopped after " + std::to_string(k));
    StopWorld stopped;
    StopAfter stop(k);
    const std::vector<std::size_t> removed = command(stopped, kSelected, stop);

    StopWorld shorter;
    const std::vector<std::size_t> removedShorter = command(shorter, FirstOf(kSelected, k), NoProgress());

    EXPECT_EQ(removed, removedShorter);
    EXPECT_EQ(stopped.rows(), shorter.rows());
    EXPECT_EQ(stopped.disk(), shorter.disk());
    // The rows not reached stay selected where they now stand.
    EXPECT_EQ(KeptSelection(kSelected, removed), KeptSelection(kSelected, removedShorter));
    // One report a row done, counting up to where it stopped, each against the whole selection.
    ASSERT_EQ(stop.reports.size(), k);
    for (std::size_t i = 0; i < k; ++i) EXPECT_EQ(stop.reports[i], std::make_pair(i + 1, kSelected.size()));
  }
}

TEST(CommandStopTest, FixStoppedAfterEachRowIsTheFixOfTheRowsBefore) {
  ExpectStopsLikeAShorterSelection([](StopWorld& world, const std::vector<std::size_t>& rows,
                                      CommandProgress& progress) { return world.fix(rows, progress); });
  // The stop is real: the whole selection fixes more than its first three rows.
  StopWorld whole, part;
  StopAfter stop(3);
  EXPECT_GT(whole.fix(kSelected, NoProgress()).size(), part.fix(kSelected, stop).size());
}

TEST(CommandStopTest, DeleteStoppedAfterEachRowIsTheDeleteOfTheRowsBefore) {
  ExpectStopsLikeAShorterSelection([](StopWorld& world, const std::vector<std::size_t>& rows,
                                      CommandProgress& progress) { return world.remove(rows, progress); });
  StopWorld whole, part;
  StopAfter stop(2);
  EXPECT_GT(whole.remove(kSelected, NoProgress()).size(), part.remove(kSelected, stop).size());
}

TEST(CommandStopTest, ScanStoppedKeepsTheStartOfTheFullReportInOrder) {
  StopWorld full;
  const std::vector<std::string> all = full.rows();
  ASSERT_EQ(all.size(), 7u);
  for (std::size_t k = 1; k < all.size(); ++k) {
    SCOPED_TRACE("stopped after row " + std::to_string(k));
    StopWorld world;
    StopAfter stop(k);
    EXPECT_EQ(ScanFolder(world.fs, u"C:\\Data", ScanOptions{}, world.table, stop), ScanOutcome::Stopped);
    EXPECT_EQ(world.rows(), std::vector<std::string>(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(k)));
  }
}

TEST(CommandStopTest, ScanStoppedBeforeAnyRowIsStoppedNotClean) {
  // An empty list after a stop says nothing about the folder: never "no problems".
  StopWorld world;
  StopAfter stop(0);
  EXPECT_EQ(ScanFolder(world.fs, u"C:\\Data", ScanOptions{}, world.table, stop), ScanOutcome::Stopped);
  EXPECT_TRUE(world.table.empty());
  EXPECT_EQ(stop.asked, 1);
}

TEST(CommandStopTest, ScanThatIsNeverStoppedEndsAsBefore) {
  StopWorld world;
  StopAfter never(1000);
  EXPECT_EQ(ScanFolder(world.fs, u"C:\\Data", ScanOptions{}, world.table, never), ScanOutcome::ProblemsListed);
  EXPECT_EQ(world.table.size(), 7u);
  EXPECT_GE(never.asked, 7);
}

TEST(CountTextTest, GroupsOfThree) {
  const std::pair<std::size_t, const char*> cases[] = {
      {0, "0"},        {7, "7"},          {999, "999"},        {1000, "1,000"},
      {1234, "1,234"}, {10000, "10,000"}, {123456, "123,456"}, {1000000, "1,000,000"}};
  for (const auto& [count, text] : cases) EXPECT_EQ(CountText(count), text) << count;
}

}  // namespace
}  // namespace kestrin
