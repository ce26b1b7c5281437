// The undo of a fix from its journal: each kind of change taken back, what changed since left alone
// and reported, nothing replaced, a torn last record, a second undo, and a fix stopped after each of
// its file-system calls in turn, then undone, back to the exact state before.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "lib/Csv.h"
#include "repair/FixCommand.h"
#include "repair/JournalReader.h"
#include "repair/JournalWriter.h"
#include "repair/Undo.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"
#include "tests/fakes/StopsAfter.h"
#include "tests/fakes/TestStamps.h"
#include "tests/fakes/TreeSnapshot.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using Op = FakeFileSystem::Op;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::StopsAfter;
using testing::TreeSnapshot;
using testing::W;

using testing::k1975;
using testing::k2099;
using testing::kGood;
using testing::kJournal;
using testing::kPreserving;
const WideString kData = u"C:\\Data";

// Scans the data folder, in which one entry is listed, and fixes that row with the journal.
void FixTheOneRow(FakeFileSystem& fs) {
  ScanObserver quiet;
  ResultTable table;
  ScanFolder(fs, kData, ScanOptions{true, false, true}, table, quiet);
  ASSERT_EQ(table.size(), 1u);
  VolumeFacts facts;
  fs.volumeInformation(u"C:\\", facts);
  FakeSystemMessages messages;
  JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
  ASSERT_EQ(FixSelectedRows(FixServices{fs, messages, &writer}, table, {0}, facts, FixOptions{false, true}).size(), 1u);
}

// A tree with one change of every kind, scanned, fixed with a journal, and undone.
struct Fixture {
  explicit Fixture(VolumeFacts volume = {255, kCasePreservedNames}) {
    fs.addVolume(u"C:\\", volume);
    fs.addVolume(u"D:\\");
    auto& old = fs.addFile(u"C:\\Data\\OLD.TXT", 1);
    old.lastWrite = k2099;
    old.creation = kGood;
    auto& ancient = fs.addFile(u"C:\\Data\\ANCIENT.TXT", 2);
    ancient.lastWrite = ancient.creation = ancient.lastAccess = k1975;
    fs.addFile(u"C:\\Data\\NO\u00A0BREAK.TXT", 3).content = "nbsp";
    fs.addFile(u"C:\\Data\\DIR\u00A0X\\IN.TXT", 4).lastWrite = k2099;
    fs.addFolder(u"C:\\Data\\" + W("日本")).shortName = u"6E2C~1";
    fs.addFile(u"C:\\Data\\" + W("日本") + u"\\X.TXT", 5).lastWrite = k2099;
    fs.addFile(u"C:\\Data\\" + W("東京.jpg"), 6).shortName = u"6771~1.JPG";
    // Its short name taken by another entry: the move to it fails and the entry goes back.
    fs.addFile(u"C:\\Data\\" + W("大阪.txt"), 7).shortName = u"5927~1.TXT";
    fs.addFile(u"C:\\Data\\5927~1.TXT", 8);
    fs.forEachEntry([](FakeFileSystem::Entry& e) {
      if (e.isFolder()) e.lastWrite = MakeFileTime(2011, 2, 3);
    });
    before = TreeSnapshot(fs, kData);
  }

  void scan(bool flagUnicode = true) {
    ScanObserver quiet;
    table = ResultTable();
    ScanFolder(fs, kData, ScanOptions{true, flagUnicode, true}, table, quiet);
    fs.volumeInformation(u"C:\\", facts);
    unicode = flagUnicode;
  }
  std::vector<std::size_t> fix() {
    std::vector<std::size_t> all(table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
    return FixSelectedRows(FixServices{fs, messages, &writer}, table, all, facts, FixOptions{unicode, true});
  }
  UndoOutcome undo() {
    auto outcome = UndoJournalFile(fs, kJournal);
    if (const auto* refused = std::get_if<UndoRefusal>(&outcome)) {
      ADD_FAILURE() << "refused: line " << refused->problem.line << ": " << refused->problem.reason;
      return {};
    }
    return std::get<UndoOutcome>(outcome);
  }
  std::string now() { return TreeSnapshot(fs, kData); }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  VolumeFacts facts;
  bool unicode = true;
  std::string before;
};

TEST(Undo, TakesBackEveryKindOfChangeToTheExactStateBefore) {
  Fixture t;
  t.scan();
  ASSERT_EQ(t.table.size(), 9u);
  ASSERT_EQ(t.fix().size(), 8u);
  ASSERT_NE(t.now(), t.before);
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\6771~1.JPG"));
  const UndoOutcome undone = t.undo();
  EXPECT_TRUE(undone.failures.empty());
  // Four files' times, two names cleaned, two moves to a short name of two steps each, and the
  // move aside and back of the entry whose short name was taken.
  EXPECT_EQ(undone.total, 12u);
  EXPECT_EQ(undone.undone, 12u);
  // Names, times (the folders' own included), contents and identities as before.
  EXPECT_EQ(t.now(), t.before);
}

// Where Windows gives the entries moved to their short names their own names back (tunnelling),
// the journal records both moves as made: the undo finds the entries where they were before the
// fix and changes nothing of their names.
TEST(Undo, AFixWhoseShortNamesWereGivenBackIsUndoneToTheExactStateBefore) {
  Fixture t;
  t.fs.setTunnelling(true);
  t.scan();
  ASSERT_EQ(t.table.size(), 9u);
  ASSERT_EQ(t.fix().size(), 6u) << "the two entries moved to their short names stay listed";
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\" + W("東京.jpg")));
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\" + W("日本") + u"\\X.TXT"));
  const UndoOutcome undone = t.undo();
  for (const UndoFailure& failure : undone.failures) {
    ADD_FAILURE() << ToUtf8(failure.path) << ": " << failure.change << ": " << failure.reason;
  }
  EXPECT_EQ(undone.total, 12u);
  EXPECT_EQ(undone.undone, 12u);
  EXPECT_EQ(t.now(), t.before);
}

TEST(Undo, TakesBackCapitalsOnAVolumeThatFoldsCase) {
  Fixture t(VolumeFacts{255, 0});
  t.fs.addFile(u"C:\\Data\\lower.txt", 9);
  t.before = t.now();
  t.scan(false);
  t.fix();
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\LOWER.TXT"));
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\LOWER.TXT")->name == u"LOWER.TXT");
  const UndoOutcome undone = t.undo();
  EXPECT_TRUE(undone.failures.empty());
  EXPECT_EQ(undone.undone, undone.total);
  EXPECT_EQ(t.now(), t.before);
}

TEST(Undo, AFolderRenamedBeforeARenameInItGetsItsOwnTimesBack) {
  // The folder's own times are recorded under its new name: the undo sets them back when, going
  // back, the folder has that name again, before its own rename is undone.
  Fixture t;
  t.fs.addFile(u"C:\\Data\\SUB\u00A0\\IN\u00A0.TXT", 10);
  t.fs.find(u"C:\\Data\\SUB\u00A0")->lastWrite = MakeFileTime(2012, 5, 5);
  t.before = t.now();
  t.scan();
  t.fix();
  ASSERT_TRUE(t.fs.find(u"C:\\Data\\SUB\\IN.TXT"));
  const UndoOutcome undone = t.undo();
  EXPECT_TRUE(undone.failures.empty());
  EXPECT_EQ(t.now(), t.before);
  // Again: the rename in the folder, addressed under the folder's new name, is seen undone in the
  // folder's old one.
  const UndoOutcome again = t.undo();
  EXPECT_TRUE(again.failures.empty());
  EXPECT_EQ(again.undone, again.total);
  EXPECT_EQ(t.now(), t.before);
}

// Stopped after a few changes, the undo leaves the rest as the fix left them; the next undo of the
// same journal takes back the rest, and the tree is as before the fix.
TEST(Undo, StoppedPartWayAndRunAgainTakesBackTheRest) {
  struct StopAfter final : CommandProgress {
    explicit StopAfter(std::size_t n) : limit(n) {}
    bool stopRequested() override { return seen >= limit; }
    void entryDone(std::size_t, std::size_t) override { ++seen; }
    std::size_t limit;
    std::size_t seen = 0;
  };
  for (const std::size_t limit : {std::size_t{1}, std::size_t{4}, std::size_t{9}}) {
    Fixture t;
    t.scan();
    t.fix();
    StopAfter stop(limit);
    const auto first = UndoJournalFile(t.fs, kJournal, stop);
    ASSERT_TRUE(std::holds_alternative<UndoOutcome>(first)) << limit;
    const UndoOutcome& partial = std::get<UndoOutcome>(first);
    EXPECT_TRUE(partial.stopped) << limit;
    EXPECT_LT(partial.undone, partial.total) << limit;
    EXPECT_NE(t.now(), t.before) << limit;
    const UndoOutcome rest = t.undo();
    EXPECT_TRUE(rest.failures.empty()) << limit;
    EXPECT_EQ(rest.undone, rest.total) << limit;
    EXPECT_EQ(t.now(), t.before) << limit;
  }
}

TEST(Undo, ASecondUndoChangesNothing) {
  Fixture t;
  t.scan();
  t.fix();
  t.undo();
  ASSERT_EQ(t.now(), t.before);
  const std::size_t callsBefore = t.fs.callLog().size();
  const UndoOutcome again = t.undo();
  EXPECT_TRUE(again.failures.empty());
  EXPECT_EQ(again.undone, again.total);
  EXPECT_EQ(t.now(), t.before);
  // The times are read back and the names looked for; nothing is written or moved.
  for (std::size_t i = callsBefore; i < t.fs.callLog().size(); ++i) {
    const Op op = t.fs.callLog()[i].first;
    EXPECT_TRUE(op != Op::SetTimes && op != Op::Move && op != Op::Delete) << ToUtf8(t.fs.callLog()[i].second);
  }
}

TEST(Undo, AnEntryChangedSinceTheFixIsLeftAloneAndReported) {
  Fixture t;
  t.scan();
  t.fix();
  // The user writes to a fixed file, and renames the cleaned one.
  t.fs.find(u"C:\\Data\\OLD.TXT")->lastWrite = MakeFileTime(2026, 12, 5);
  FakeFileSystem::Entry* cleaned = t.fs.find(u"C:\\Data\\NOBREAK.TXT");
  ASSERT_TRUE(cleaned);
  cleaned->name = u"MINE.TXT";
  const UndoOutcome undone = t.undo();
  ASSERT_EQ(undone.failures.size(), 2u);
  EXPECT_EQ(undone.undone, undone.total - 2);
  for (const UndoFailure& failure : undone.failures) {
    if (failure.change == "times") {
      EXPECT_TRUE(failure.path == u"\\\\?\\C:\\Data\\OLD.TXT");
      EXPECT_EQ(failure.reason, kTimesChangedSince);
    } else {
      EXPECT_EQ(failure.change,
                "rename to NOBREAK.TXT from NO\xC2\xA0"
                "BREAK.TXT");
      EXPECT_EQ(failure.reason, kEntryGone);
    }
  }
  EXPECT_EQ(t.fs.find(u"C:\\Data\\OLD.TXT")->lastWrite, MakeFileTime(2026, 12, 5));
  EXPECT_TRUE(t.fs.find(u"C:\\Data\\MINE.TXT"));
  // The rest is back.
  EXPECT_TRUE(t.fs.find(u"C:\\Data\\" + W("東京.jpg")));
  EXPECT_EQ(t.fs.find(u"C:\\Data\\ANCIENT.TXT")->lastWrite, k1975);
}

// A FAT volume keeps a last write to two seconds and a last access as its date alone: the times
// read back fall short of those the fix wrote, and the undo takes them back all the same. Times
// changed since by a program, further off, are still refused (above).
TEST(Undo, TimesAsAFatVolumeKeptThemAreTakenBack) {
  Fixture t;
  std::map<std::uint64_t, FileTime> written;
  t.fs.forEachEntry([&](FakeFileSystem::Entry& e) { written[e.id] = e.lastWrite; });
  t.scan();
  t.fix();
  int kept = 0;
  t.fs.forEachEntry([&](FakeFileSystem::Entry& e) {
    if (e.isFolder() || e.lastWrite == written[e.id]) return;
    e.lastWrite.value -= 19'000'000;                  // 1.9 s
    e.lastAccess.value -= 23ull * 3600 * 10'000'000;  // 23 hours
    ++kept;
  });
  ASSERT_GE(kept, 3);
  const UndoOutcome undone = t.undo();
  EXPECT_TRUE(undone.failures.empty()) << undone.failures.size() << " failures, the first: "
                                       << (undone.failures.empty() ? "" : undone.failures[0].reason);
  EXPECT_EQ(t.now(), t.before);
}

// A time of 0 (1 January 1601, a common broken stamp) is rebuilt by the fix, but Windows takes 0 as
// "leave it": the undo cannot write it back, says so, and sets back what it can.
TEST(Undo, AnOldTimeOfZeroIsReportedNotCountedAsUndone) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  fs.addVolume(u"D:\\");  // the journal's
  auto& zero = fs.addFile(u"C:\\Data\\ZERO.TXT", 1);
  zero.lastWrite = FileTime{0};
  zero.creation = kGood;
  zero.lastAccess = k1975;
  ASSERT_NO_FATAL_FAILURE(FixTheOneRow(fs));
  ASSERT_EQ(fs.find(u"C:\\Data\\ZERO.TXT")->lastWrite, kGood);
  ASSERT_NE(fs.find(u"C:\\Data\\ZERO.TXT")->lastAccess, k1975);
  // Said before the undo starts: the times, of the entry at this path.
  const auto journal = ReadJournal(fs.find(kJournal)->content);
  ASSERT_TRUE(std::holds_alternative<Journal>(journal));
  const std::vector<ChangeNotUndoable> named = ChangesNotUndoableOf(std::get<Journal>(journal));
  ASSERT_EQ(named.size(), 1u);
  EXPECT_TRUE(named[0].change->path.ends_with(u"C:\\Data\\ZERO.TXT"));
  EXPECT_STREQ(named[0].reason, kTimeCannotBeSetBack);

  const auto outcome = UndoJournalFile(fs, kJournal);
  ASSERT_TRUE(std::holds_alternative<UndoOutcome>(outcome));
  const UndoOutcome& undone = std::get<UndoOutcome>(outcome);
  EXPECT_EQ(undone.undone, undone.total - 1);
  ASSERT_EQ(undone.failures.size(), 1u);
  EXPECT_EQ(undone.failures[0].change, "times");
  EXPECT_EQ(undone.failures[0].reason, kTimeCannotBeSetBack);
  // The last access is back; the last write stays as the fix wrote it.
  EXPECT_EQ(fs.find(u"C:\\Data\\ZERO.TXT")->lastAccess, k1975);
  EXPECT_EQ(fs.find(u"C:\\Data\\ZERO.TXT")->lastWrite, kGood);

  // A second undo says the same and changes nothing.
  const auto again = UndoJournalFile(fs, kJournal);
  ASSERT_TRUE(std::holds_alternative<UndoOutcome>(again));
  ASSERT_EQ(std::get<UndoOutcome>(again).failures.size(), 1u);
  EXPECT_EQ(std::get<UndoOutcome>(again).failures[0].reason, kTimeCannotBeSetBack);
  EXPECT_EQ(fs.find(u"C:\\Data\\ZERO.TXT")->lastAccess, k1975);
  EXPECT_EQ(fs.find(u"C:\\Data\\ZERO.TXT")->lastWrite, kGood);
}

// Entries put in the place of fixed ones, with the very times and names the fix left: the undo
// acts only on the entries the fix changed.
TEST(Undo, AnEntryReplacedSinceTheFixIsLeftAloneAndReported) {
  Fixture t;
  t.scan();
  t.fix();
  const auto replace = [&](const WideString& path) {
    const FakeFileSystem::Entry& old = *t.fs.find(path);
    const FileTime creation = old.creation, lastAccess = old.lastAccess, lastWrite = old.lastWrite;
    const WideString name = old.name;
    std::erase_if(t.fs.find(kData)->children, [&](const auto& child) { return child->name == name; });
    auto& other = t.fs.addFile(path, 42);
    other.creation = creation;
    other.lastAccess = lastAccess;
    other.lastWrite = lastWrite;
    other.content = "another";
    return TreeSnapshot(t.fs, path);
  };
  const std::string timesOther = replace(u"C:\\Data\\OLD.TXT");
  const std::string renameOther = replace(u"C:\\Data\\NOBREAK.TXT");
  const UndoOutcome undone = t.undo();
  ASSERT_EQ(undone.failures.size(), 2u);
  for (const UndoFailure& failure : undone.failures) EXPECT_EQ(failure.reason, kAnotherEntry) << failure.change;
  EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data\\OLD.TXT"), timesOther);
  EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data\\NOBREAK.TXT"), renameOther);
  EXPECT_FALSE(t.fs.find(u"C:\\Data\\NO\u00A0BREAK.TXT"));
  EXPECT_EQ(t.fs.find(u"C:\\Data\\ANCIENT.TXT")->lastWrite, k1975) << "the rest is undone";
}

TEST(Undo, AnOldNameTakenSinceIsReportedAndNothingIsReplaced) {
  Fixture t;
  t.scan();
  t.fix();
  auto& newcomer = t.fs.addFile(u"C:\\Data\\" + W("東京.jpg"), 99);
  newcomer.content = "new";
  const std::uint64_t newcomerId = newcomer.id;
  const UndoOutcome undone = t.undo();
  ASSERT_EQ(undone.failures.size(), 1u);
  EXPECT_EQ(undone.failures[0].reason, kOldNameTaken);
  EXPECT_EQ(undone.failures[0].change.rfind("rename to kestrin-fix-", 0), 0u) << undone.failures[0].change;
  // The newcomer keeps its name; the fixed entry stays where the undo could take it: under the
  // temporary name, which the report names.
  EXPECT_EQ(t.fs.find(u"C:\\Data\\" + W("東京.jpg"))->id, newcomerId);
  EXPECT_TRUE(t.fs.find(undone.failures[0].path));
}

// A fix killed right after a rename leaves the rename's record with no result; when the old name
// has been taken since, the entry's file ID tells that the rename was made, and the undo says that
// it cannot be taken back instead of counting it undone.
TEST(Undo, ARenameKilledBeforeItsResultWithItsOldNameTakenSinceIsReported) {
  const WideString cleaned = u"C:\\Data\\NOBREAK.TXT", original = u"C:\\Data\\NO\u00A0BREAK.TXT";
  for (int call = 0;; ++call) {
    ASSERT_LT(call, 200) << "the fix never got as far as the rename";
    Fixture t;
    t.scan();
    t.fs.stopAfter(t.fs.fallibleCalls() + call, 1117);
    t.fix();
    t.fs.resume();
    // The first stop that finds the rename made: the rename was the last call that succeeded, so
    // its result was never written.
    if (!t.fs.find(cleaned)) continue;
    ASSERT_FALSE(t.fs.find(original));
    auto& newcomer = t.fs.addFile(original, 99);
    newcomer.content = "new";
    const UndoOutcome undone = t.undo();
    const auto failure = std::find_if(undone.failures.begin(), undone.failures.end(),
                                      [&](const UndoFailure& f) { return f.path.ends_with(u"\\NOBREAK.TXT"); });
    ASSERT_NE(failure, undone.failures.end()) << "counted undone: " << undone.undone << " of " << undone.total << ", "
                                              << undone.failures.size() << " failures";
    EXPECT_EQ(failure->reason, kOldNameTaken);
    EXPECT_EQ(t.fs.find(original)->content, "new");
    EXPECT_EQ(t.fs.find(cleaned)->content, "nbsp");
    return;
  }
}

TEST(Undo, ATornLastRecordDoesNotStopIt) {
  Fixture t;
  t.scan();
  t.fix();
  std::string& bytes = t.fs.find(kJournal)->content;
  // The last result cut in the middle, as a kill while writing it leaves it.
  bytes.resize(bytes.size() - 5);
  const UndoOutcome undone = t.undo();
  EXPECT_TRUE(undone.failures.empty());
  EXPECT_EQ(t.now(), t.before);
}

TEST(Undo, RefusesAJournalDamagedInTheMiddleBeforeChangingAnything) {
  Fixture t;
  t.scan();
  t.fix();
  const std::string after = t.now();
  std::string& bytes = t.fs.find(kJournal)->content;
  const auto third = bytes.find("\r\n", bytes.find("\r\n", bytes.find("\r\n") + 2) + 2);
  bytes.erase(bytes.find("\r\n") + 2, third - bytes.find("\r\n"));  // the second and third lines gone
  const auto outcome = UndoJournalFile(t.fs, kJournal);
  const auto* refused = std::get_if<UndoRefusal>(&outcome);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->problem.line, 2u);
  EXPECT_EQ(t.now(), after);
  // A file that cannot be read is refused with its code.
  const auto missing = UndoJournalFile(t.fs, u"D:\\none.txt");
  ASSERT_TRUE(std::holds_alternative<UndoRefusal>(missing));
  EXPECT_EQ(std::get<UndoRefusal>(missing).error, err::kFileNotFound);
}

// The fixture's fix stopped after each of its calls in turn, with Windows' name tunnelling on or off,
// then undone.
void ExpectEachStoppedFixUndone(bool tunnelling) {
  Fixture probe;
  probe.fs.setTunnelling(tunnelling);
  probe.scan();
  const int start = probe.fs.fallibleCalls();
  probe.fix();
  const int calls = probe.fs.fallibleCalls() - start;
  ASSERT_GT(calls, 30);
  for (int call = 0; call <= calls; ++call) {
    SCOPED_TRACE("stopped after call " + std::to_string(call) + " of " + std::to_string(calls));
    Fixture t;
    t.fs.setTunnelling(tunnelling);
    t.scan();
    t.fs.stopAfter(t.fs.fallibleCalls() + call, 1117);
    t.fix();
    t.fs.resume();
    if (!t.fs.find(kJournal)) {
      EXPECT_EQ(t.now(), t.before) << "no journal, so nothing may have changed";
      continue;
    }
    const UndoOutcome undone = t.undo();
    for (const UndoFailure& failure : undone.failures) {
      ADD_FAILURE() << ToUtf8(failure.path) << ": " << failure.change << ": " << failure.reason << " "
                    << failure.error.value_or(0);
    }
    EXPECT_EQ(undone.undone, undone.total);
    EXPECT_EQ(t.now(), t.before);
    EXPECT_EQ(t.fs.openHandles(), 0);
  }
}

TEST(Undo, AFixStoppedAfterEachOfItsCallsInTurnIsUndoneToTheExactStateBefore) { ExpectEachStoppedFixUndone(false); }

TEST(Undo, AFixStoppedAfterEachOfItsCallsInTurnWithNamesGivenBackIsUndoneToTheExactStateBefore) {
  ExpectEachStoppedFixUndone(true);
}

// One folder of entries that are renamed, re-dated, or both, as the fix's batches of 1, 2, 4 and
// 8 rows take them: each batch's renames are announced with its times before any is made. Two
// names clean to one (the second is noted as taken), and a folder renamed with a file in it
// re-dated and renamed after it.
struct RenamingBatches {
  RenamingBatches() {
    fs.addVolume(u"C:\\", kPreserving);
    fs.addVolume(u"D:\\");
    const std::pair<const char16_t*, FileTime> files[] = {
        {u"a\u00A0.txt", k1975},       {u"b\u00A0.txt", kGood}, {u"c.txt", k2099},       {u"d\u00A0.txt", k2099},
        {u"e\u00A0\u00A0.txt", kGood}, {u"e\u00A0.txt", k1975}, {u"f\u00A0.txt", kGood}, {u"g\u00A0.txt", k1975},
    };
    std::uint64_t size = 1;
    for (const auto& [name, lastWrite] : files) {
      FakeFileSystem::Entry& file = fs.addFile(u"C:\\Data\\" + WideString(name), size);
      file.content = std::string(size++, 'x');
      file.lastWrite = lastWrite;
    }
    fs.addFile(u"C:\\Data\\s\u00A0\\in\u00A0.txt", 20).lastWrite = k1975;
    fs.forEachEntry([](FakeFileSystem::Entry& e) {
      if (e.isFolder()) e.lastWrite = MakeFileTime(2011, 2, 3);
    });
    before = TreeSnapshot(fs, kData);
    ScanObserver quiet;
    ScanFolder(fs, kData, ScanOptions{true, false, true}, table, quiet);
    fs.volumeInformation(u"C:\\", facts);
  }
  std::vector<std::size_t> fix(CommandProgress& progress = NoProgress()) {
    std::vector<std::size_t> all(table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
    return FixSelectedRows(FixServices{fs, messages, &writer}, table, all, facts, FixOptions{false, true}, progress);
  }
  // The undo, which must take back everything it finds made and give back the tree as it was.
  void expectUndoneExactly() {
    if (!fs.find(kJournal)) {
      EXPECT_EQ(TreeSnapshot(fs, kData), before) << "no journal, so nothing may have changed";
      return;
    }
    auto read = UndoJournalFile(fs, kJournal);
    ASSERT_TRUE(std::holds_alternative<UndoOutcome>(read));
    const UndoOutcome& undone = std::get<UndoOutcome>(read);
    for (const UndoFailure& failure : undone.failures) {
      ADD_FAILURE() << ToUtf8(failure.path) << ": " << failure.change << ": " << failure.reason << " "
                    << failure.error.value_or(0);
    }
    EXPECT_EQ(undone.undone, undone.total);
    EXPECT_EQ(TreeSnapshot(fs, kData), before);
    EXPECT_EQ(fs.openHandles(), 0);
  }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  VolumeFacts facts;
  std::string before;
};

// The fix announces a batch's renames and times in one flushed write, then makes them: killed
// after any of its calls (the commit, the first rename of a batch, the middle of one), stopped
// after any row, or run to its end, it is undone to the exact state before.
TEST(Undo, ABatchOfRenamesKilledOrStoppedAnywhereIsUndoneExactly) {
  RenamingBatches probe;
  ASSERT_EQ(probe.table.size(), 10u);
  const int start = probe.fs.fallibleCalls();
  EXPECT_EQ(probe.fix().size(), 9u) << "all but the second name cleaned to \"e.txt\"";
  EXPECT_TRUE(probe.fs.find(u"C:\\Data\\s\\in.txt"));
  probe.expectUndoneExactly();
  const int calls = probe.fs.fallibleCalls() - start;
  for (int call = 0; call <= calls; ++call) {
    SCOPED_TRACE("killed after call " + std::to_string(call) + " of " + std::to_string(calls));
    RenamingBatches t;
    t.fs.stopAfter(t.fs.fallibleCalls() + call, 1117);
    t.fix();
    t.fs.resume();
    t.expectUndoneExactly();
  }
  for (std::size_t rows = 1; rows < 10; ++rows) {
    SCOPED_TRACE("stopped after row " + std::to_string(rows));
    RenamingBatches t;
    StopsAfter stop(rows);
    EXPECT_LE(t.fix(stop).size(), rows);
    t.expectUndoneExactly();
  }
}

// A FAT volume keeps the times a fix writes coarser than written; an entry re-dated and then
// renamed in the same batch shows them so, and is still the entry the fix left.
TEST(Undo, AnEntryReDatedAndRenamedIsTakenBackWithTheTimesAsTheVolumeKeptThem) {
  RenamingBatches t;
  std::map<std::uint64_t, FileTime> written;
  t.fs.forEachEntry([&](FakeFileSystem::Entry& e) { written[e.id] = e.lastWrite; });
  t.fix();
  int kept = 0;
  t.fs.forEachEntry([&](FakeFileSystem::Entry& e) {
    if (e.isFolder() || e.lastWrite == written[e.id]) return;
    e.lastWrite.value -= 19'000'000;  // 1.9 s
    ++kept;
  });
  ASSERT_GE(kept, 5);
  t.expectUndoneExactly();
}

// The fixture's tree without the entries' file IDs, for volumes that change them.
std::string WithoutIds(const std::string& snapshot) {
  std::string out;
  for (std::size_t start = 0; start < snapshot.size();) {
    const auto end = snapshot.find('\n', start);
    const std::string line = snapshot.substr(start, end - start);
    out += line.substr(0, line.rfind(" id=")) + "\n";
    start = end + 1;
  }
  return out;
}

void ExpectNoFailures(const UndoOutcome& outcome) {
  for (const UndoFailure& failure : outcome.failures) {
    ADD_FAILURE() << ToUtf8(failure.path) << ": " << failure.change << ": " << failure.reason << " "
                  << failure.error.value_or(0);
  }
  EXPECT_EQ(outcome.undone, outcome.total);
}

// Moves the fake's entry at `from` to `to` (another volume too) as the user would, keeping what it
// is: its ID, times, size and content.
FakeFileSystem::Entry& MoveEntry(FakeFileSystem& fs, const WideString& from, const WideString& to) {
  const FakeFileSystem::Entry old = [&] {
    const FakeFileSystem::Entry& e = *fs.find(from);
    FakeFileSystem::Entry copy;
    copy.attributes = e.attributes, copy.creation = e.creation, copy.lastAccess = e.lastAccess;
    copy.lastWrite = e.lastWrite, copy.sizeLow = e.sizeLow, copy.content = e.content, copy.id = e.id;
    return copy;
  }();
  const WideString name = from.substr(from.rfind(u'\\') + 1);
  std::erase_if(fs.find(from.substr(0, from.rfind(u'\\')))->children,
                [&](const auto& child) { return child->name == name; });
  FakeFileSystem::Entry& moved = fs.addFile(to, old.sizeLow);
  moved.attributes = old.attributes, moved.creation = old.creation, moved.lastAccess = old.lastAccess;
  moved.lastWrite = old.lastWrite, moved.content = old.content, moved.id = old.id;
  return moved;
}

// The user moves a fixed file away and leaves a link in its place: whether the platform opens the
// link as itself or (as Wine does) its target, the undo moves nothing through it.
TEST(Undo, ALinkLeftWhereAFixedEntryWasIsNeverFollowed) {
  for (const bool linksOpenAsTargets : {false, true}) {
    SCOPED_TRACE(linksOpenAsTargets ? "links open as their targets" : "links open as themselves");
    Fixture t;
    t.scan();
    t.fix();
    MoveEntry(t.fs, u"C:\\Data\\NOBREAK.TXT", u"D:\\Elsewhere\\NOBREAK.TXT");
    t.fs.addFileLink(u"C:\\Data\\NOBREAK.TXT", u"D:\\Elsewhere\\NOBREAK.TXT");
    t.fs.setLinksOpenAsTargets(linksOpenAsTargets);
    const std::string elsewhere = TreeSnapshot(t.fs, u"D:\\Elsewhere");
    const UndoOutcome undone = t.undo();
    ASSERT_EQ(undone.failures.size(), 1u);
    EXPECT_EQ(undone.failures[0].reason, linksOpenAsTargets ? kReachedThroughLink : kAnotherEntry);
    EXPECT_EQ(undone.undone, undone.total - 1);
    EXPECT_EQ(TreeSnapshot(t.fs, u"D:\\Elsewhere"), elsewhere);
    EXPECT_FALSE(t.fs.find(u"C:\\Data\\NO\u00A0BREAK.TXT"));
    EXPECT_TRUE(t.fs.find(u"C:\\Data\\NOBREAK.TXT")->linkTarget == u"D:\\Elsewhere\\NOBREAK.TXT");
  }
}

// Linux (and Wine with it) gives a freed inode number to the next new file: a new file under a
// fixed name may have the fixed entry's ID. What else the journal recorded of the entry tells.
TEST(Undo, ANewFileUnderAFixedNameWithItsFreedIdIsLeftAlone) {
  struct Case {
    const char* what;
    std::function<void(FakeFileSystem::Entry&)> differ;
  };
  const Case cases[] = {
      {"another size", [](FakeFileSystem::Entry& e) { e.sizeLow += 1; }},
      {"another last write", [](FakeFileSystem::Entry& e) { e.lastWrite = MakeFileTime(2026, 12, 6); }},
      {"another creation", [](FakeFileSystem::Entry& e) { e.creation = MakeFileTime(2026, 12, 6); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    t.scan();
    t.fix();
    for (const WideString path : {u"C:\\Data\\NOBREAK.TXT", u"C:\\Data\\OLD.TXT"}) {
      FakeFileSystem::Entry& made = MoveEntry(t.fs, path, path);  // deleted and made anew: the same ID
      made.content = "the user's";
      c.differ(made);
    }
    const std::string mine = TreeSnapshot(t.fs, u"C:\\Data\\NOBREAK.TXT");
    const UndoOutcome undone = t.undo();
    std::size_t another = 0;
    for (const UndoFailure& failure : undone.failures) {
      if (failure.reason == kAnotherEntry) ++another;
    }
    // The rename is refused; the times too, where the size tells (or the times the fix wrote).
    EXPECT_GE(another, 1u);
    EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data\\NOBREAK.TXT"), mine);
    EXPECT_FALSE(t.fs.find(u"C:\\Data\\NO\u00A0BREAK.TXT"));
    EXPECT_EQ(t.fs.find(u"C:\\Data\\ANCIENT.TXT")->lastWrite, k1975) << "the rest is undone";
  }
}

// On FAT an entry's ID is the place of its record in its folder: a longer name moves it. The fix
// records the ID after each rename, and the undo follows its own renames' IDs too.
TEST(Undo, IdsThatChangeOnALongerRenameAreFollowedAndASecondUndoChangesNothing) {
  Fixture t;
  t.fs.setIdsChangeOnLongerRename(true);
  t.scan();
  ASSERT_EQ(t.fix().size(), 8u);
  ExpectNoFailures(t.undo());
  EXPECT_EQ(WithoutIds(t.now()), WithoutIds(t.before));
  ExpectNoFailures(t.undo());
  EXPECT_EQ(WithoutIds(t.now()), WithoutIds(t.before));
}

// A name holding a control character is cleaned by the fix; no volume lets it be made again. The
// undo says so, leaves the entry under its clean name, and sets its times back there.
TEST(Undo, AnOldNameTheVolumeRefusesIsReportedAndTheTimesAreSetBackWhereTheEntryIs) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  fs.addVolume(u"D:\\");
  auto& file = fs.addFile(
      u"C:\\Data\\A\x01"
      u"B.TXT",
      5);
  file.lastWrite = k2099;
  file.creation = kGood;
  ASSERT_NO_FATAL_FAILURE(FixTheOneRow(fs));
  ASSERT_TRUE(fs.find(u"C:\\Data\\AB.TXT"));
  const auto journal = ReadJournal(fs.find(kJournal)->content);
  ASSERT_TRUE(std::holds_alternative<Journal>(journal));
  EXPECT_EQ(ChangesNotUndoable(std::get<Journal>(journal)), 1u) << "the rename, said before the undo starts";
  const std::vector<ChangeNotUndoable> named = ChangesNotUndoableOf(std::get<Journal>(journal));
  ASSERT_EQ(named.size(), 1u);
  EXPECT_EQ(named[0].change->kind, JournalChange::Kind::Rename);
  EXPECT_TRUE(named[0].change->newName == u"AB.TXT") << "the entry the question names, as the fix left it";
  EXPECT_STREQ(named[0].reason, kOldNameRefused);

  fs.setRefusesControlCharacters(true);
  const auto outcome = UndoJournalFile(fs, kJournal);
  ASSERT_TRUE(std::holds_alternative<UndoOutcome>(outcome));
  const UndoOutcome& undone = std::get<UndoOutcome>(outcome);
  ASSERT_EQ(undone.failures.size(), 1u);
  EXPECT_EQ(undone.failures[0].reason, kOldNameRefused);
  EXPECT_EQ(undone.undone, undone.total - 1);
  const FakeFileSystem::Entry* now = fs.find(u"C:\\Data\\AB.TXT");
  ASSERT_TRUE(now);
  EXPECT_EQ(now->lastWrite, k2099) << "the times are back, under the name the entry keeps";

  // Run again, it changes nothing and says the same: only the name is not back.
  const std::string after = TreeSnapshot(fs, u"C:\\Data\\AB.TXT");
  const auto again = UndoJournalFile(fs, kJournal);
  ASSERT_TRUE(std::holds_alternative<UndoOutcome>(again));
  const UndoOutcome& second = std::get<UndoOutcome>(again);
  ASSERT_EQ(second.failures.size(), 1u) << second.failures.front().reason;
  EXPECT_EQ(second.failures[0].reason, kOldNameRefused);
  EXPECT_EQ(second.undone, second.total - 1);
  EXPECT_EQ(TreeSnapshot(fs, u"C:\\Data\\AB.TXT"), after);
}

// The undo with each of its file-system calls failing in turn (the opens, reading and setting
// times, the moves, the folders' own times, the final paths that tell a link): it never counts as
// undone what it did not give back, and run again it gets back to the exact state before.
TEST(Undo, EachOfItsCallsFailingInTurnIsReportedAndARunAgainGetsBackToTheStateBefore) {
  Fixture probe;
  probe.scan();
  probe.fix();
  const int start = probe.fs.fallibleCalls();
  probe.undo();
  const int calls = probe.fs.fallibleCalls() - start;
  ASSERT_GT(calls, 20);
  std::set<Op> failed;
  for (int call = 1; call <= calls; ++call) {
    SCOPED_TRACE("call " + std::to_string(call) + " of " + std::to_string(calls) + " failing");
    Fixture t;
    t.scan();
    t.fix();
    const int first = t.fs.fallibleCalls();
    t.fs.failCall(first + call, 1117);
    const auto outcome = UndoJournalFile(t.fs, kJournal);
    failed.insert(t.fs.callLog()[static_cast<std::size_t>(first + call - 1)].first);
    if (const auto* refused = std::get_if<UndoRefusal>(&outcome)) {
      EXPECT_EQ(refused->error, 1117u) << "only the journal's read refuses it";
    } else if (const UndoOutcome& undone = std::get<UndoOutcome>(outcome); undone.failures.empty()) {
      EXPECT_EQ(t.now(), t.before) << "all said undone, so all must be";
    } else {
      EXPECT_LT(undone.undone + undone.failures.size(), undone.total + 2);
    }
    ExpectNoFailures(t.undo());
    EXPECT_EQ(t.now(), t.before);
    EXPECT_EQ(t.fs.openHandles(), 0);
  }
  for (const Op op :
       {Op::Read, Op::Open, Op::GetTimes, Op::SetTimes, Op::Move, Op::OpenFolder, Op::FinalPath, Op::FindEntry}) {
    EXPECT_TRUE(failed.count(op)) << "no call of kind " << static_cast<int>(op) << " failed";
  }
}

// How far the times read back may be from those the fix wrote, each time apart: short of the
// volume's grain (2 s for a last write, a day for a last access, as FAT keeps them) they are the
// fix's and go back; at the grain they were changed since, and stay.
TEST(Undo, TheToleranceOfEachTimeAtItsEdges) {
  constexpr std::int64_t kSecond = 10'000'000;
  constexpr std::int64_t kDay = 24 * 3600 * kSecond;
  const struct {
    const char* what;
    std::int64_t lastWrite;
    std::int64_t lastAccess;
    bool undone;
  } cases[] = {
      {"as written", 0, 0, true},
      {"last write 2 s less a tick early", -(2 * kSecond - 1), 0, true},
      {"last write 2 s less a tick late", 2 * kSecond - 1, 0, true},
      {"last write 2 s early", -2 * kSecond, 0, false},
      {"last write 2 s late", 2 * kSecond, 0, false},
      {"last access a day less a tick early", 0, -(kDay - 1), true},
      {"last access a day less a tick late", 0, kDay - 1, true},
      {"last access a day early", 0, -kDay, false},
      {"last access a day late", 0, kDay, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Fixture t;
    t.scan();
    t.fix();
    FakeFileSystem::Entry& old = *t.fs.find(u"C:\\Data\\OLD.TXT");
    old.lastWrite.value += static_cast<std::uint64_t>(c.lastWrite);
    old.lastAccess.value += static_cast<std::uint64_t>(c.lastAccess);
    const FileTime touched = old.lastWrite;
    const UndoOutcome undone = t.undo();
    std::size_t failures = 0;
    for (const UndoFailure& failure : undone.failures) {
      EXPECT_TRUE(failure.path == u"\\\\?\\C:\\Data\\OLD.TXT");
      EXPECT_EQ(failure.reason, kTimesChangedSince);
      ++failures;
    }
    EXPECT_EQ(failures, c.undone ? 0u : 1u);
    EXPECT_EQ(t.fs.find(u"C:\\Data\\OLD.TXT")->lastWrite, c.undone ? k2099 : touched);
  }
}

// A short-name move inside a folder the fix renamed: a second undo finds it undone in the folder's
// old path and says so, "Undid 3 of 3" again.
TEST(Undo, ASecondUndoAfterFolderRenamesCountsThemUndone) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  fs.addVolume(u"D:\\");
  fs.addFile(u"C:\\Data\\DIR\u00A0Y\\" + W("写真.jpg"), 3).shortName = u"5199~1.JPG";
  const std::string before = TreeSnapshot(fs, kData);
  ScanObserver quiet;
  ResultTable table;
  ScanFolder(fs, kData, ScanOptions{true, true, true}, table, quiet);
  ASSERT_EQ(table.size(), 2u);
  VolumeFacts facts;
  fs.volumeInformation(u"C:\\", facts);
  FakeSystemMessages messages;
  {
    JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
    ASSERT_EQ(FixSelectedRows(FixServices{fs, messages, &writer}, table, {0, 1}, facts, FixOptions{true, true}).size(),
              2u);
  }
  for (int run = 1; run <= 2; ++run) {
    SCOPED_TRACE("undo " + std::to_string(run));
    const auto outcome = UndoJournalFile(fs, kJournal);
    ASSERT_TRUE(std::holds_alternative<UndoOutcome>(outcome));
    ExpectNoFailures(std::get<UndoOutcome>(outcome));
    EXPECT_EQ(std::get<UndoOutcome>(outcome).total, 3u);
    EXPECT_EQ(TreeSnapshot(fs, kData), before);
  }
}

// A journal edited to name a change without a file ID, on a volume that keeps IDs, is refused at
// that line before anything changes; so is one naming another folder than its own.
TEST(Undo, ARecordThatCannotBeConfirmedIsRefusedBeforeAnythingChanges) {
  struct Case {
    const char* what;
    const char16_t* path;
    const char* id;
  };
  const Case cases[] = {
      {"ID 0", u"\\\\?\\C:\\Data\\A.TXT", "0"},
      {"another folder", u"\\\\?\\C:\\Other\\A.TXT", nullptr},
      {"a way out", u"\\\\?\\C:\\Data\\..\\Other\\A.TXT", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FakeFileSystem fs;
    fs.addVolume(u"C:\\");
    fs.addVolume(u"D:\\");
    const auto& a = fs.addFile(u"C:\\Data\\A.TXT", 1);
    const auto& b = fs.addFile(u"C:\\Data\\B.TXT", 1);
    const auto& other = fs.addFile(u"C:\\Other\\A.TXT", 1);
    const std::string id = c.id ? c.id : std::to_string(other.id);
    const auto t = [](const FakeFileSystem::Entry& e) {
      return std::vector<std::string>{std::to_string(e.creation.value), std::to_string(e.lastAccess.value),
                                      std::to_string(e.lastWrite.value)};
    };
    std::vector<std::string> times{"times", JournalField(c.path), id, "1", "1", "2", "3"};
    for (const auto& field : t(c.id ? a : other)) times.push_back(field);
    std::string bytes = JournalLine(1, {"kestrin-journal", "2", "2026-12-03 02:00:00", "C:\\Data\\"});
    // A sound change first: the refusal comes before it is undone.
    std::vector<std::string> sound{
        "times", JournalField(u"\\\\?\\C:\\Data\\B.TXT"), std::to_string(b.id), "1", "1", "2", "3"};
    for (const auto& field : t(b)) sound.push_back(field);
    bytes += JournalLine(2, sound) + JournalLine(3, times) + JournalLine(4, {"done", "2"}) +
             JournalLine(5, {"done", "3"}) + JournalLine(6, {"end", "finished"});
    fs.addFile(kJournal).content = bytes;
    const std::string data = TreeSnapshot(fs, kData);
    const std::string outside = TreeSnapshot(fs, u"C:\\Other");
    const auto outcome = UndoJournalFile(fs, kJournal);
    ASSERT_TRUE(std::holds_alternative<UndoRefusal>(outcome));
    EXPECT_EQ(std::get<UndoRefusal>(outcome).problem.line, 3u) << std::get<UndoRefusal>(outcome).problem.reason;
    EXPECT_EQ(TreeSnapshot(fs, kData), data);
    EXPECT_EQ(TreeSnapshot(fs, u"C:\\Other"), outside);
  }
}

// A journal cut short (a fix killed, a copy that stopped) is undone as far as it goes, and the
// outcome says it was cut, so that it is never taken for a whole one.
TEST(Undo, AJournalWithoutItsEndLineIsUndoneAndSaysSo) {
  Fixture t;
  t.scan();
  t.fix();
  const std::string whole = t.fs.find(kJournal)->content;
  EXPECT_FALSE(t.undo().cutShort);
  Fixture cut;
  cut.scan();
  cut.fix();
  std::string& bytes = cut.fs.find(kJournal)->content;
  // Cut in the middle of a middle line: what comes before it is read and undone.
  const std::size_t middle = bytes.find("\r\n", bytes.size() / 2) + 7;
  bytes.resize(middle);
  const UndoOutcome undone = cut.undo();
  EXPECT_TRUE(undone.cutShort);
  EXPECT_TRUE(undone.failures.empty());
  EXPECT_GT(undone.undone, 0u);
  EXPECT_LT(undone.total, UndoableChanges(std::get<Journal>(ReadJournal(whole))));
}

}  // namespace
}  // namespace kestrin
