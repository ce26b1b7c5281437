// The fix command with each of its file-system calls failing in turn: whatever fails, no entry is
// lost or renamed over another, the failure is in its row's Notes, and the table still addresses
// every entry that it lists.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "lib/ErrorText.h"
#include "repair/FixCommand.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/TestStamps.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;
using Op = FakeFileSystem::Op;

using testing::k1975;
using testing::k2099;

void CollectIds(const FakeFileSystem::Entry& entry, std::multiset<std::uint64_t>& ids) {
  for (const auto& child : entry.children) {
    ids.insert(child->id);
    CollectIds(*child, ids);
  }
}

const FakeFileSystem::Entry* FindById(const FakeFileSystem::Entry& entry, std::uint64_t id) {
  for (const auto& child : entry.children) {
    if (child->id == id) return child.get();
    if (const auto* found = FindById(*child, id)) return found;
  }
  return nullptr;
}

// A small table of mixed rows: a file with broken times, a folder to clean and one to move to its
// short name, each with a broken file below it, and a broken file that is not selected.
struct MixedTable {
  MixedTable() {
    fs.addVolume(u"C:\\");
    auto& old = fs.addFile(u"C:\\Data\\OLD.TXT", 1);
    old.lastWrite = old.creation = old.lastAccess = k1975;
    fs.addFolder(u"C:\\Data\\BAD\u00A0DIR");
    fs.addFolder(u"C:\\Data\\" + W("日本")).shortName = u"6E2C~1";
    fs.addFile(u"C:\\Data\\KEEP.TXT", 2).lastWrite = k2099;
    fs.addFile(u"C:\\Data\\GOOD.TXT", 3);
    fs.addFile(u"C:\\Data\\BAD\u00A0DIR\\IN.TXT", 4).lastWrite = k2099;
    fs.addFile(u"C:\\Data\\" + W("日本") + u"\\X.TXT", 5).lastWrite = k2099;
    ScanObserver quiet;
    ScanFolder(fs, u"C:\\Data", ScanOptions{true, true, true}, table, quiet);
    for (std::size_t row = 0; row < table.size(); ++row) rowIds.push_back(fs.find(table.exactPath(row))->id);
    // The volume is probed before the command starts: a failed probe is the window's to show.
    fs.volumeInformation(u"C:\\", facts);
  }

  std::vector<std::size_t> fix(const std::vector<std::size_t>& selected) {
    return FixSelectedRows(FixServices{fs, messages}, table, selected, facts, FixOptions{true, true});
  }
  const FakeFileSystem::Entry& root() { return *fs.find(u"C:\\"); }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  VolumeFacts facts;
  std::vector<std::uint64_t> rowIds;  // the entry each row addressed after the scan
};

TEST(FixFaultInjection, EveryCallOfTheCommandFailingInTurn) {
  MixedTable probe;
  ASSERT_EQ(probe.table.size(), 6u);
  const std::vector<std::string> expectedRows = {"OLD.TXT",
                                                 "BAD\xA0"
                                                 "DIR",
                                                 "??",
                                                 "KEEP.TXT",
                                                 "BAD\xA0"
                                                 "DIR\\IN.TXT",
                                                 "??\\X.TXT"};
  for (std::size_t row = 0; row < probe.table.size(); ++row) {
    ASSERT_EQ(probe.table.text(row, Column::Subfolder, probe.fs) + probe.table.text(row, Column::Filename, probe.fs),
              expectedRows[row]);
  }
  const std::vector<std::size_t> selected = {0, 1, 2, 4, 5};  // all but KEEP.TXT
  const int before = probe.fs.fallibleCalls();
  ASSERT_EQ(probe.fix(selected), selected) << "without a failure every selected row is fixed";
  const int calls = probe.fs.fallibleCalls() - before;
  // For each file's times: the open, its final path and its folder's (once a folder), the read,
  // the write and the read-back; for each rename: the open (the times' own where the row has both)
  // and its final path, that final path again just before the rename, then one move to clean, two
  // to move to the short name and the final path that shows the name it took; and three to keep
  // the times of the folder both renames are in.
  EXPECT_EQ(calls, 31);
  // Which calls keep the folder's times: their failure is no row's.
  auto keepsFolderTimes = [&](int call) {
    const auto& [op, path] = probe.fs.callLog()[static_cast<std::size_t>(before + call - 1)];
    return op == Op::OpenFolder || ((op == Op::GetTimes || op == Op::SetTimes) && path == u"C:\\Data");
  };
  // Which calls read back the times a write left: the write succeeded, and the row shows what it
  // wrote where the volume cannot tell what it kept.
  auto readsBack = [&](int call) {
    const auto& log = probe.fs.callLog();
    const auto at = static_cast<std::size_t>(before + call - 1);
    return log[at].first == Op::GetTimes && log[at - 1].first == Op::SetTimes && log[at - 1].second == log[at].second;
  };
  const FileTime dataBefore = probe.fs.find(u"C:\\Data")->lastWrite;
  EXPECT_EQ(dataBefore, MixedTable().fs.find(u"C:\\Data")->lastWrite) << "the folder keeps its times";

  // 1117 is a failure like any other; 183 says a name is taken, which the move through a temporary
  // name answers by trying another name.
  for (const std::uint32_t error : {1117u, err::kAlreadyExists}) {
    for (int call = 1; call <= calls; ++call) {
      SCOPED_TRACE("error " + std::to_string(error) + ", call " + std::to_string(call));
      MixedTable t;
      std::multiset<std::uint64_t> idsBefore;
      CollectIds(t.root(), idsBefore);
      t.fs.failCall(t.fs.fallibleCalls() + call, error);
      const std::vector<std::size_t> fixed = t.fix(selected);

      // No entry lost, none renamed over another.
      std::multiset<std::uint64_t> idsAfter;
      CollectIds(t.root(), idsAfter);
      EXPECT_EQ(idsAfter, idsBefore);

      // The rows that stayed address the entries they addressed before, and show them.
      std::vector<std::size_t> kept;
      for (std::size_t row = 0; row < t.rowIds.size(); ++row) {
        if (!std::binary_search(fixed.begin(), fixed.end(), row)) kept.push_back(row);
      }
      ASSERT_EQ(kept.size(), t.table.size());
      const std::string errorText = ErrorText(static_cast<std::int32_t>(error), t.messages);
      int noted = 0;
      for (std::size_t now = 0; now < kept.size(); ++now) {
        const auto* entry = t.fs.find(t.table.exactPath(now));
        ASSERT_TRUE(entry) << "row " << kept[now] << " addresses nothing";
        EXPECT_EQ(entry->id, t.rowIds[kept[now]]);
        EXPECT_EQ(t.table.text(now, Column::Filename, t.fs), t.fs.toAnsi(entry->name));
        const std::string notes = t.table.text(now, Column::Notes, t.fs);
        if (kept[now] == 3) {
          EXPECT_EQ(notes, "") << "the unselected row is not touched";
          EXPECT_EQ(entry->lastWrite, k2099);
          continue;
        }
        // A final path that cannot be had leaves the entry, or the name a move gave it, unconfirmed:
        // the row says so instead.
        EXPECT_TRUE(notes.find(errorText) != std::string::npos || notes.find(kNotConfirmedText) != std::string::npos ||
                    notes.find(kNameNotConfirmedText) != std::string::npos)
            << "a selected row stayed without its failure: " << notes;
        ++noted;
      }
      if (readsBack(call)) {
        EXPECT_EQ(fixed, selected) << "a read-back is no row's failure";
      } else if (keepsFolderTimes(call)) {
        EXPECT_EQ(fixed, selected) << "the folder's times are no row's failure";
        EXPECT_NE(t.fs.find(u"C:\\Data")->lastWrite, dataBefore) << "dated by the renames";
      } else {
        EXPECT_EQ(t.fs.find(u"C:\\Data")->lastWrite, dataBefore);
        if (error == 1117) {
          EXPECT_EQ(noted, 1) << "exactly the row whose call failed stays";
        }
      }
      EXPECT_LE(noted, 1);

      // The rows that left were fixed: names repaired, times rebuilt.
      for (const std::size_t row : fixed) {
        const auto* entry = FindById(t.root(), t.rowIds[row]);
        ASSERT_TRUE(entry);
        if (entry->isFolder()) {
          EXPECT_TRUE(entry->name == u"BADDIR" || entry->name == u"6E2C~1") << t.fs.toAnsi(entry->name);
        } else {
          EXPECT_NE(entry->lastWrite, k2099);
          EXPECT_NE(entry->lastWrite, k1975);
        }
      }
      EXPECT_EQ(t.fs.openHandles(), 0);
    }
  }
}

}  // namespace
}  // namespace kestrin
