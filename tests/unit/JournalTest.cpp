// The journal's text: fields that keep any name exactly, the records a fix writes, and a reader
// that takes a whole journal (or one with a torn last line) and refuses anything else, naming the
// line, before an undo changes anything.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <set>
#include <string>
#include <variant>
#include <vector>

#include "lib/ErrorText.h"
#include "repair/FixCommand.h"
#include "repair/FixRun.h"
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
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::TreeSnapshot;
using testing::W;
using Kind = JournalChange::Kind;
using Result = JournalChange::Result;

using testing::k2099;
using testing::kGood;
using testing::kJournal;

TEST(JournalField, KeepsEveryNameExactlyAndOnOneLine) {
  const WideString lone = WideString(u"a") + char16_t{0xD800} + u"b";
  const struct {
    WideString text;
    std::string field;
  } cases[] = {
      {u"plain.txt", "plain.txt"},
      {u"tab\there", "tab%09here"},
      {u"cr\rlf\n", "cr%0Dlf%0A"},
      {u"50%", "50%25"},
      {u"del\x7F", "del%7F"},
      {u"no\u00A0break",
       "no\xC2\xA0"
       "break"},
      {W("東京.txt"), "東京.txt"},
      {W("😀"), "\xF0\x9F\x98\x80"},
      {lone, "a%uD800b"},
      {u"C:\\Data\\x", "C:\\Data\\x"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JournalField(c.text), c.field);
    const auto back = JournalText(c.field);
    ASSERT_TRUE(back) << c.field;
    EXPECT_TRUE(*back == c.text) << c.field;
  }
  // Texts that no field is: raw control bytes, bad escapes, broken or overlong UTF-8, a surrogate
  // coded in UTF-8, an escaped byte that needs none.
  for (const std::string bad : {"a\tb", "a\rb", "%", "%4", "%zz", "%41", "%u12", "%u0041", "\xC3", "\xC0\xAF",
                                "\xED\xA0\x80", "\xFF", "\xF8\x88\x80\x80\x80"}) {
    EXPECT_FALSE(JournalText(bad)) << bad;
  }
}

TEST(JournalField, EveryRenameStepReadsBackAsItself) {
  std::set<std::string_view> texts;
  for (int value = 0; value <= static_cast<int>(RenameStep::Back); ++value) {
    const auto step = static_cast<RenameStep>(value);
    EXPECT_EQ(RenameStepFromText(RenameStepText(step)), step) << RenameStepText(step);
    texts.insert(RenameStepText(step));
  }
  EXPECT_EQ(texts.size(), static_cast<std::size_t>(RenameStep::Back) + 1) << "two steps with one text";
  EXPECT_FALSE(RenameStepFromText("rename"));
}

// A tree for the fix: a file with broken times, a file to clean, a folder to clean holding a
// file with broken times, and a CJK file to move to its short name.
struct FixedTree {
  FixedTree() {
    fs.addVolume(u"C:\\");
    fs.addVolume(u"D:\\");
    auto& old = fs.addFile(u"C:\\Data\\OLD.TXT", 1);
    old.lastWrite = k2099;
    old.creation = kGood;
    fs.addFile(u"C:\\Data\\NO\u00A0BREAK.TXT", 2);
    fs.addFile(u"C:\\Data\\DIR\u00A0X\\IN.TXT", 3).lastWrite = k2099;
    fs.addFile(u"C:\\Data\\" + W("東京.jpg"), 4).shortName = u"6E2C~1.JPG";
    fs.find(u"C:\\Data")->lastWrite = MakeFileTime(2010, 3, 3);
  }

  void scan() {
    ScanObserver quiet;
    ScanFolder(fs, u"C:\\Data", ScanOptions{true, true, true}, table, quiet);
    fs.volumeInformation(u"C:\\", facts);
  }
  std::vector<std::size_t> fix() {
    std::vector<std::size_t> all(table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    return FixSelectedRows(FixServices{fs, messages, &writer}, table, all, facts, FixOptions{true, true});
  }
  std::string journalBytes() {
    const auto* file = fs.find(kJournal);
    return file ? file->content : std::string();
  }
  Journal journal() {
    auto read = ReadJournal(journalBytes());
    EXPECT_TRUE(std::holds_alternative<Journal>(read));
    return std::holds_alternative<Journal>(read) ? std::get<Journal>(read) : Journal{};
  }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  VolumeFacts facts;
  JournalWriter writer{fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2, 13, 45, 2, 0}};
};

TEST(JournalWriter, RecordsEachKindOfChangeBeforeItIsMadeAndItsResultAfter) {
  FixedTree t;
  const FileTime folderTime = t.fs.find(u"C:\\Data")->lastWrite;
  t.scan();
  ASSERT_EQ(t.table.size(), 5u);
  ASSERT_EQ(t.fix().size(), 5u);
  const Journal journal = t.journal();
  EXPECT_FALSE(journal.tornEnd);
  EXPECT_EQ(journal.started, "2026-12-02 13:45:02");
  EXPECT_TRUE(journal.root == u"C:\\Data\\");

  // The times of both files, with the exact raw values read and written.
  std::vector<const JournalChange*> times, renames, folders;
  for (const JournalChange& change : journal.changes) {
    (change.kind == Kind::Times ? times : change.kind == Kind::Rename ? renames : folders).push_back(&change);
  }
  ASSERT_EQ(times.size(), 2u);
  EXPECT_TRUE(times[0]->path == u"\\\\?\\C:\\Data\\OLD.TXT");
  EXPECT_EQ(times[0]->before, (StampTriple{kGood, MakeFileTime(2005, 6, 1, 12), k2099}));
  EXPECT_EQ(times[0]->after, (StampTriple{kGood, MakeFileTime(2005, 6, 1, 12), kGood}));
  EXPECT_EQ(times[0]->result, Result::Done);

  // Clean, clean of the folder, and the short-name move as two steps through a temporary name that
  // keeps the extension.
  ASSERT_EQ(renames.size(), 4u);
  const auto renameOf = [&](RenameStep step) -> const JournalChange* {
    for (const auto* r : renames) {
      if (r->step == step) return r;
    }
    return nullptr;
  };
  const auto* toTemporary = renameOf(RenameStep::ToTemporary);
  const auto* toShort = renameOf(RenameStep::ToShortName);
  ASSERT_TRUE(toTemporary && toShort);
  EXPECT_TRUE(toTemporary->oldName == W("東京.jpg"));
  EXPECT_TRUE(toTemporary->newName.starts_with(u"kestrin-fix-") && toTemporary->newName.ends_with(u".jpg"));
  EXPECT_TRUE(toShort->oldName == toTemporary->newName);
  EXPECT_TRUE(toShort->newName == u"6E2C~1.JPG");
  EXPECT_TRUE(toShort->path == u"\\\\?\\C:\\Data\\");
  EXPECT_LT(toTemporary->line, toShort->line);
  for (const auto* r : renames) EXPECT_EQ(r->result, Result::Done);

  // The folder's own times, as they were before its first rename, recorded ahead of it.
  ASSERT_EQ(folders.size(), 1u);
  EXPECT_TRUE(folders[0]->path == u"\\\\?\\C:\\Data\\");
  EXPECT_EQ(folders[0]->before.lastWrite, folderTime);
  EXPECT_LT(folders[0]->line, renames.front()->line);
}

TEST(JournalWriter, EndsTheJournalWithHowTheFixEnded) {
  for (const bool stop : {false, true}) {
    SCOPED_TRACE(stop ? "stopped" : "finished");
    FixedTree t;
    t.scan();
    std::vector<std::size_t> all(t.table.size());
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
    testing::StopsAfter progress(stop ? 1 : all.size() + 1);
    FixSelectedRows(FixServices{t.fs, t.messages, &t.writer}, t.table, all, t.facts, FixOptions{true, true}, progress);
    const Journal journal = t.journal();
    EXPECT_EQ(journal.version, 2u);
    EXPECT_EQ(journal.end, stop ? Journal::End::Stopped : Journal::End::Finished);
    const std::string last = t.journalBytes().substr(t.journalBytes().rfind("\r\n", t.journalBytes().size() - 3) + 2);
    EXPECT_NE(last.find(stop ? "\tend\tstopped\t" : "\tend\tfinished\t"), std::string::npos) << last;
  }
}

TEST(JournalWriter, RecordsWhatTellsTheEntryApartAndItsIdAfterEachRename) {
  FixedTree t;
  // As on FAT: a longer name moves the entry's record, and so its ID.
  t.fs.setIdsChangeOnLongerRename(true);
  const std::uint64_t tokyoId = t.fs.find(u"C:\\Data\\" + W("東京.jpg"))->id;
  t.scan();
  t.fix();
  const Journal journal = t.journal();
  const JournalChange* toTemporary = nullptr;
  const JournalChange* toShort = nullptr;
  for (const JournalChange& change : journal.changes) {
    if (change.kind == Kind::Times) {
      EXPECT_TRUE(change.size.has_value());
      EXPECT_FALSE(change.creation || change.lastWrite) << "a times line's are those of its old times";
    }
    if (change.kind != Kind::Rename) continue;
    EXPECT_TRUE(change.size && change.creation && change.lastWrite);
    EXPECT_TRUE(change.fileIdAfter.has_value()) << "a rename made tells the ID after it";
    if (change.step == RenameStep::ToTemporary) toTemporary = &change;
    if (change.step == RenameStep::ToShortName) toShort = &change;
  }
  ASSERT_TRUE(toTemporary && toShort);
  EXPECT_EQ(toTemporary->fileId, tokyoId);
  EXPECT_EQ(*toTemporary->size, 4u);
  // The temporary name is longer: a new ID, which the next step announces and keeps (shorter).
  EXPECT_NE(*toTemporary->fileIdAfter, tokyoId);
  EXPECT_EQ(toShort->fileId, *toTemporary->fileIdAfter);
  EXPECT_EQ(*toShort->fileIdAfter, toShort->fileId);
  EXPECT_EQ(t.fs.find(u"C:\\Data\\6E2C~1.JPG")->id, *toShort->fileIdAfter);
}

TEST(JournalReader, ReadsAVersion1JournalWithTheChecksItAllows) {
  std::string bytes = JournalLine(1, {"kestrin-journal", "1", "2026-01-01 00:00:00", "C:\\Data\\"});
  bytes += JournalLine(2, {"times", "\\\\?\\C:\\Data\\A.TXT", "7", "1", "2", "3", "4", "5", "6"});
  bytes += JournalLine(3, {"done", "2"});
  bytes += JournalLine(4, {"rename", "clean", "\\\\?\\C:\\Data\\", "B%01.TXT", "B.TXT", "8"});
  bytes += JournalLine(5, {"done", "4"});
  const auto read = ReadJournal(bytes);
  ASSERT_TRUE(std::holds_alternative<Journal>(read));
  const Journal& journal = std::get<Journal>(read);
  EXPECT_EQ(journal.version, 1u);
  EXPECT_FALSE(journal.end) << "version 1 has no end line";
  ASSERT_EQ(journal.changes.size(), 2u);
  EXPECT_EQ(journal.changes[0].fileId, 7u);
  EXPECT_FALSE(journal.changes[0].size);
  EXPECT_EQ(journal.changes[0].before, (StampTriple{FileTime{1}, FileTime{2}, FileTime{3}}));
  EXPECT_EQ(journal.changes[1].result, Result::Done);
  EXPECT_FALSE(journal.changes[1].fileIdAfter);
  EXPECT_FALSE(journal.changes[1].creation);
  // Version 2's lines are not version 1's.
  const auto withEnd = ReadJournal(bytes + JournalLine(6, {"end", "finished"}));
  ASSERT_TRUE(std::holds_alternative<JournalProblem>(withEnd));
  EXPECT_EQ(std::get<JournalProblem>(withEnd).line, 6u);
}

TEST(JournalWriter, AFailedChangeIsRecordedAsFailedWithItsCode) {
  FixedTree t;
  t.fs.failOn(FakeFileSystem::Op::SetTimes, u"\\\\?\\C:\\Data\\OLD.TXT", 1117);
  t.scan();
  t.fix();
  const Journal journal = t.journal();
  ASSERT_FALSE(journal.changes.empty());
  const JournalChange& first = journal.changes.front();
  EXPECT_TRUE(first.path == u"\\\\?\\C:\\Data\\OLD.TXT");
  EXPECT_EQ(first.result, Result::Failed);
  EXPECT_EQ(first.error, 1117u);
}

TEST(JournalWriter, WithoutItsRecordNothingIsChanged) {
  for (const auto op : {FakeFileSystem::Op::Create, FakeFileSystem::Op::Append, FakeFileSystem::Op::Flush}) {
    FixedTree t;
    t.fs.failOn(op, kJournal, err::kAccessDenied);
    const std::string before = TreeSnapshot(t.fs, u"C:\\Data");
    t.scan();
    EXPECT_TRUE(t.fix().empty());
    EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data"), before);
    EXPECT_EQ(t.table.size(), 5u) << "each row stays, with the failure in its Notes";
    // Only a journal that could not be made at all means that the fix never began.
    EXPECT_EQ(t.writer.notStarted(),
              op == FakeFileSystem::Op::Create ? std::optional(err::kAccessDenied) : std::nullopt);
    const std::string denied = ErrorText(static_cast<std::int32_t>(err::kAccessDenied), t.messages);
    for (std::size_t row = 0; row < t.table.size(); ++row) {
      EXPECT_NE(t.table.text(row, Column::Notes, t.fs).find(denied), std::string::npos) << row;
    }
  }
}

// The fix as both front ends run it: the volume asked first, the journal's fate told after.
TEST(RunFix, TellsAVolumeGoneAndAJournalNotMadeWithNothingChanged) {
  struct Case {
    const char* what;
    std::optional<FakeFileSystem::Op> failing;
    bool volumeAnswered;
    std::optional<std::uint32_t> journalNotMade;
    std::size_t fixed;
  };
  const Case cases[] = {
      {"all well", std::nullopt, true, std::nullopt, 5},
      {"the volume gone", FakeFileSystem::Op::Volume, false, std::nullopt, 0},
      {"the journal not made", FakeFileSystem::Op::Create, true, err::kAccessDenied, 0},
      // A device as the journal (NUL): made, but no record of it ever reaches a disk.
      {"no record of the journal flushed", FakeFileSystem::Op::Flush, true, err::kAccessDenied, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    FixedTree t;
    t.scan();
    ASSERT_EQ(t.table.size(), 5u);
    const std::string before = TreeSnapshot(t.fs, u"C:\\Data");
    if (c.failing)
      t.fs.failOn(*c.failing, *c.failing == FakeFileSystem::Op::Volume ? u"C:\\" : kJournal, err::kAccessDenied);
    const FixRun run =
        RunFix(t.fs, t.messages, t.writer, t.table, {0, 1, 2, 3, 4}, FixOptions{true, true}, NoProgress());
    EXPECT_EQ(run.volumeAnswered, c.volumeAnswered);
    EXPECT_EQ(run.journalNotMade, c.journalNotMade);
    EXPECT_EQ(run.fixed.size(), c.fixed);
    if (c.fixed == 0) {
      EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data"), before);
    }
  }
}

TEST(JournalWriter, AFixThatChangesNothingLeavesNoJournal) {
  // A name too long for its volume is listed, and the fix has nothing to do to it.
  FakeFileSystem fs;
  fs.addVolume(u"C:\\", VolumeFacts{8, kCasePreservedNames});
  fs.addVolume(u"D:\\");
  fs.addFile(u"C:\\Data\\LONGNAME1.TXT");
  ResultTable table;
  ScanObserver quiet;
  ASSERT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  FakeSystemMessages messages;
  JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026});
  EXPECT_TRUE(FixSelectedRows(FixServices{fs, messages, &writer}, table, {0}, VolumeFacts{8, 2}, FixOptions{}).empty());
  EXPECT_FALSE(fs.find(kJournal));
  EXPECT_EQ(writer.changes(), 0u);
}

// Each row of the batch has its times re-dated, and one in two its name cleaned too: the renames
// are announced with the times.
TEST(JournalWriter, TheTimesAndRenamesOfABatchOfRowsGoOutInOneWriteAndOneFlush) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  fs.addVolume(u"D:\\");
  constexpr int kFiles = 600;
  for (int i = 0; i < kFiles; ++i) {
    fs.addFile(u"C:\\Data\\F" + W(std::to_string(i)) + (i % 2 ? u"\u00A0.TXT" : u".TXT")).lastWrite = k2099;
  }
  ResultTable table;
  ScanObserver quiet;
  ScanFolder(fs, u"C:\\Data", ScanOptions{}, table, quiet);
  ASSERT_EQ(table.size(), static_cast<std::size_t>(kFiles));
  VolumeFacts facts;
  ASSERT_TRUE(fs.volumeInformation(u"C:\\", facts));
  FakeSystemMessages messages;
  JournalWriter writer(fs, kJournal, u"C:\\Data\\", SystemTime{2026, 12, 3, 2});
  std::vector<std::size_t> all(table.size());
  for (std::size_t i = 0; i < all.size(); ++i) all[i] = i;
  EXPECT_EQ(FixSelectedRows(FixServices{fs, messages, &writer}, table, all, facts, FixOptions{}).size(), all.size());
  // Batches of 1, 2, 4, ... 256 rows (511), one of the 89 left, and the last results: one write
  // and one flush each, however many rows.
  EXPECT_EQ(fs.flushCalls(), 11);
  EXPECT_EQ(fs.appendCalls(), 11);
  EXPECT_EQ(writer.changes(), static_cast<std::size_t>(kFiles + kFiles / 2));
  // Each row's entry opened once, for its times and its name.
  EXPECT_EQ(fs.changingCalls(), kFiles + 1) << "and the journal's file made";
}

TEST(JournalWriter, ANameTakenIsNumberedWhenAskedAndNeverWrittenOver) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  fs.addFile(u"C:\\J\\fix.txt").content = "someone else's";
  fs.addFile(u"C:\\J\\fix (2).txt").content = "and another";
  fs.addFile(u"C:\\Data\\A.TXT");
  JournalWriter numbered(fs, u"C:\\J\\fix.txt", u"C:\\Data\\", SystemTime{2026}, true);
  numbered.intendRename(RenameStep::Clean, u"\\\\?\\C:\\Data\\", u"A.TXT", u"B.TXT", EntryIdentity{7, 0, 0, {}, {}});
  EXPECT_TRUE(numbered.commit());
  EXPECT_TRUE(numbered.madePath() == u"C:\\J\\fix (3).txt");
  EXPECT_EQ(fs.find(u"C:\\J\\fix.txt")->content, "someone else's");

  JournalWriter exact(fs, u"C:\\J\\fix.txt", u"C:\\Data\\", SystemTime{2026});
  exact.intendRename(RenameStep::Clean, u"\\\\?\\C:\\Data\\", u"A.TXT", u"B.TXT", EntryIdentity{7, 0, 0, {}, {}});
  const CallResult refused = exact.commit();
  EXPECT_FALSE(refused);
  EXPECT_EQ(refused.error(), err::kFileExists);
  EXPECT_FALSE(exact.commit()) << "a writer that failed stays failed";
  EXPECT_EQ(fs.find(u"C:\\J\\fix.txt")->content, "someone else's");
}

TEST(JournalWriter, TheDefaultPlaceIsTheLocalAppDataFolderAndANameOfTheTime) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  std::uint32_t error = 0;
  EXPECT_FALSE(DefaultJournalPath(fs, SystemTime{2026, 12, 3, 16, 9, 5, 7}, error));
  fs.addFolder(u"C:\\Users\\u\\AppData\\Local");
  fs.setLocalAppData(u"C:\\Users\\u\\AppData\\Local");
  const auto path = DefaultJournalPath(fs, SystemTime{2026, 12, 3, 16, 9, 5, 7}, error);
  ASSERT_TRUE(path);
  EXPECT_TRUE(*path == u"C:\\Users\\u\\AppData\\Local\\Kestrin\\Journal\\fix-2026-12-16-090507.txt") << ToUtf8(*path);
  const auto* folder = fs.find(u"C:\\Users\\u\\AppData\\Local\\Kestrin\\Journal");
  ASSERT_TRUE(folder);
  EXPECT_TRUE(folder->isFolder());
}

// The journal of a fix of FixedTree, whole.
std::string RealJournal() {
  FixedTree t;
  t.scan();
  t.fix();
  return t.journalBytes();
}

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < bytes.size();) {
    const auto end = bytes.find("\r\n", start);
    lines.push_back(bytes.substr(start, end + 2 - start));
    start = end + 2;
  }
  return lines;
}

std::string Joined(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& line : lines) out += line;
  return out;
}

TEST(JournalReader, RefusesWhatIsNotAWholeJournalNamingTheLine) {
  const std::string real = RealJournal();
  const std::vector<std::string> lines = Lines(real);
  ASSERT_GE(lines.size(), 10u);
  const auto problemOf = [](const std::string& bytes) -> JournalProblem {
    auto read = ReadJournal(bytes);
    if (auto* problem = std::get_if<JournalProblem>(&read)) return *problem;
    ADD_FAILURE() << "taken as a journal:\n" << bytes;
    return {};
  };
  // Another program's file, an empty one, a journal of another version.
  EXPECT_EQ(problemOf("Name,Size\r\nA,1\r\n").line, 1u);
  EXPECT_EQ(problemOf("").line, 1u);
  EXPECT_EQ(problemOf(JournalLine(1, {"kestrin-journal", "3", "2026-01-01 00:00:00", "C:\\"})).line, 1u);

  // A missing line, two lines swapped, a line doubled.
  auto missing = lines;
  missing.erase(missing.begin() + 4);
  EXPECT_EQ(problemOf(Joined(missing)).line, 5u);
  auto swapped = lines;
  std::swap(swapped[3], swapped[4]);
  EXPECT_EQ(problemOf(Joined(swapped)).line, 4u);
  auto doubled = lines;
  doubled.insert(doubled.begin() + 6, lines[6]);
  EXPECT_EQ(problemOf(Joined(doubled)).line, 8u);

  // A result of no change, a second result of a change: well formed, checksums right, in the place
  // of the end line.
  const std::string open = Joined(std::vector<std::string>(lines.begin(), lines.end() - 1));
  std::string orphan = open + JournalLine(lines.size(), {"done", "1"});
  EXPECT_EQ(problemOf(orphan).line, lines.size());
  std::size_t doneLine = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].find("\tdone\t") != std::string::npos) doneLine = i;
  }
  const std::string ofWhat = Lines(real)[doneLine].substr(Lines(real)[doneLine].find("\tdone\t") + 6);
  std::string twice = open + JournalLine(lines.size(), {"done", ofWhat.substr(0, ofWhat.find('\t'))});
  EXPECT_EQ(problemOf(twice).line, lines.size());

  // A record of an unknown kind, with a right checksum.
  EXPECT_EQ(problemOf(open + JournalLine(lines.size(), {"delete", "\\\\?\\C:\\x"})).line, lines.size());
}

TEST(JournalReader, EveryChangedFieldOfEveryLineIsRefusedAtThatLine) {
  const std::vector<std::string> lines = Lines(RealJournal());
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    for (std::size_t at = 0; at < line.size() - 2; ++at) {
      if (at != 0 && line[at - 1] != '\t') continue;
      // The field's first byte changed to another printable one.
      auto changed = lines;
      changed[i][at] = line[at] == '7' ? '8' : '7';
      auto read = ReadJournal(Joined(changed));
      const auto* problem = std::get_if<JournalProblem>(&read);
      ASSERT_TRUE(problem) << "line " << i + 1 << " byte " << at;
      EXPECT_EQ(problem->line, i + 1);
    }
  }
}

TEST(JournalReader, ATornLastLineIsLeftOutAndEveryTruncationReadsAsTheJournalSoFar) {
  const std::string real = RealJournal();
  const auto whole = ReadJournal(real);
  ASSERT_TRUE(std::holds_alternative<Journal>(whole));
  const Journal& full = std::get<Journal>(whole);
  for (std::size_t size = 1; size < real.size(); ++size) {
    const auto read = ReadJournal(real.substr(0, size));
    ASSERT_TRUE(std::holds_alternative<Journal>(read)) << "cut at " << size;
    const Journal& cut = std::get<Journal>(read);
    EXPECT_EQ(cut.tornEnd, size < 2 || real.compare(size - 2, 2, "\r\n") != 0) << size;
    ASSERT_LE(cut.changes.size(), full.changes.size());
    for (std::size_t i = 0; i < cut.changes.size(); ++i) {
      EXPECT_EQ(cut.changes[i].line, full.changes[i].line);
      EXPECT_TRUE(cut.changes[i].path == full.changes[i].path);
      // A result not yet written is unknown, never made up.
      if (cut.changes[i].result != Result::Unknown) {
        EXPECT_EQ(cut.changes[i].result, full.changes[i].result);
      }
    }
  }
}

TEST(JournalReader, FuzzedInputIsRefusedAndTheUndoOfItChangesNothing) {
  FixedTree t;
  t.scan();
  t.fix();
  const std::string real = t.journalBytes();
  const std::string after = TreeSnapshot(t.fs, u"C:\\Data");
  std::mt19937 random(20261216);
  const auto undoOf = [&](const std::string& bytes) {
    t.fs.find(kJournal)->content = bytes;
    const auto outcome = UndoJournalFile(t.fs, kJournal);
    EXPECT_TRUE(std::holds_alternative<UndoRefusal>(outcome));
    EXPECT_EQ(TreeSnapshot(t.fs, u"C:\\Data"), after);
  };
  // Random bytes, random printable lines, and the real journal with one byte changed in a
  // complete line (the last line's CR LF stays, so no change can pass for a torn end).
  for (int round = 0; round < 300; ++round) {
    std::string noise(random() % 400 + 1, '\0');
    for (char& c : noise) c = static_cast<char>(random() % 256);
    if (round % 2) {
      for (char& c : noise) c = static_cast<char>(' ' + random() % 95);
      noise = "1\tkestrin-journal\t" + noise + "\r\n";
    }
    undoOf(noise);
    std::string flipped = real;
    const std::size_t at = random() % (real.size() - 2);
    flipped[at] = static_cast<char>(flipped[at] ^ (1 << (random() % 8)));
    undoOf(flipped);
  }
}

// A whole version 2 journal, written by hand: its lines' fields (the checksums are made).
std::vector<std::vector<std::string>> SoundLines() {
  return {
      {"kestrin-journal", "2", "2026-12-03 02:00:00", "C:\\Data\\"},
      {"times", "\\\\?\\C:\\Data\\A.TXT", "7", "1", "10", "11", "12", "20", "21", "22"},
      {"done", "2"},
      {"folder-times", "\\\\?\\C:\\Data\\", "30", "31", "32"},
      {"rename", "clean", "\\\\?\\C:\\Data\\", "B%01.TXT", "B.TXT", "8", "1", "40", "41"},
      {"renamed", "5", "8"},
      {"end", "finished"},
  };
}

std::string Written(const std::vector<std::vector<std::string>>& lines) {
  std::string bytes;
  for (std::size_t i = 0; i < lines.size(); ++i) bytes += JournalLine(i + 1, lines[i]);
  return bytes;
}

// Past the checksum: each field a fix never writes, in a line whose checksum is right, is refused
// at its line, and a journal that differs from a sound one in nothing else is read.
TEST(JournalReader, RefusesEachFieldNoFixWritesAtItsLine) {
  ASSERT_TRUE(std::holds_alternative<Journal>(ReadJournal(Written(SoundLines()))));
  struct Case {
    const char* what;
    std::size_t line;
    std::size_t field;  // from the kind, 0
    std::string value;
  };
  const Case cases[] = {
      {"a new name ..", 5, 4, ".."},
      {"a new name .", 5, 4, "."},
      {"an old name holding \\", 5, 3, "a\\b"},
      {"a new name holding /", 5, 4, "a/b"},
      {"an empty old name", 5, 3, ""},
      {"a name holding NUL", 5, 3, "a%00b"},
      {"a new name holding a control character", 5, 4, "B%01X.TXT"},
      {"a rename's folder without its backslash", 5, 2, "\\\\?\\C:\\Data"},
      {"a rename's folder outside the journal's", 5, 2, "\\\\?\\C:\\Other\\"},
      {"a folder-times folder without its backslash", 4, 1, "\\\\?\\C:\\Data"},
      {"a times path not in the extended form", 2, 1, "C:\\Data\\A.TXT"},
      {"a times path outside the journal's folder", 2, 1, "\\\\?\\C:\\Other\\A.TXT"},
      {"a times path out through ..", 2, 1, "\\\\?\\C:\\Data\\..\\Other\\A.TXT"},
      {"a times path with an empty part", 2, 1, "\\\\?\\C:\\Data\\\\A.TXT"},
      {"a times path that is the folder", 2, 1, "\\\\?\\C:\\Data\\"},
      {"a times path in another case", 2, 1, "\\\\?\\C:\\DATA\\A.TXT"},
      {"an ID with a sign", 2, 2, "-7"},
      {"an ID with a leading zero", 2, 2, "07"},
      {"an ID too large", 2, 2, "18446744073709551616"},
      {"an ID that is no number", 5, 5, "x"},
      {"a size that is no number", 5, 6, ""},
      {"a creation that is no number", 5, 7, "1e3"},
      {"an ID after that is no number", 6, 2, "eight"},
      {"a result of a line that is none", 3, 1, "9"},
      {"an end of neither kind", 7, 1, "maybe"},
      {"a bad escape in the root", 1, 3, "C:\\Data%zz\\"},
      {"a root without its backslash", 1, 3, "C:\\Data"},
      {"a root in the extended form", 1, 3, "\\\\?\\C:\\Data\\"},
      {"a root out through ..", 1, 3, "C:\\Data\\..\\"},
      {"another version", 1, 1, "3"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    auto lines = SoundLines();
    lines[c.line - 1][c.field] = c.value;
    const auto read = ReadJournal(Written(lines));
    ASSERT_TRUE(std::holds_alternative<JournalProblem>(read));
    EXPECT_EQ(std::get<JournalProblem>(read).line, c.line) << std::get<JournalProblem>(read).reason;
  }

  // Lines of the wrong shape: a field more or fewer, a result that is not its change's kind's.
  const struct {
    const char* what;
    std::size_t line;
    std::vector<std::string> fields;
  } shapes[] = {
      {"a times line of version 1", 2, {"times", "\\\\?\\C:\\Data\\A.TXT", "7", "10", "11", "12", "20", "21", "22"}},
      {"a rename line of version 1", 5, {"rename", "clean", "\\\\?\\C:\\Data\\", "B%01.TXT", "B.TXT", "8"}},
      {"a done line with a field more", 3, {"done", "2", "7"}},
      {"a folder-times line with a time fewer", 4, {"folder-times", "\\\\?\\C:\\Data\\", "30", "31"}},
      {"an end line without how", 7, {"end"}},
      {"a rename's result without its ID after", 6, {"done", "5"}},
      {"a times change told as renamed", 3, {"renamed", "2", "7"}},
      {"an error code too large", 3, {"failed", "2", "4294967296"}},
      {"an error code that is no number", 3, {"failed", "2", "denied"}},
  };
  for (const auto& c : shapes) {
    SCOPED_TRACE(c.what);
    auto lines = SoundLines();
    lines[c.line - 1] = c.fields;
    const auto read = ReadJournal(Written(lines));
    ASSERT_TRUE(std::holds_alternative<JournalProblem>(read));
    EXPECT_EQ(std::get<JournalProblem>(read).line, c.line) << std::get<JournalProblem>(read).reason;
  }

  // The way back to a name's own may hold a control character: the fix's short-name move gives
  // such a name back when its move to the short name fails.
  auto back = SoundLines();
  back[4][1] = "back";
  back[4][3] = "kestrin-fix-0.tmp";
  back[4][4] = "B%01.TXT";
  EXPECT_TRUE(std::holds_alternative<Journal>(ReadJournal(Written(back))));

  // A backslash inside a name, as a binding of foreign names shows it (kForeignBackslash), is a
  // character of the name, not a separator: read in names, folders and paths alike.
  auto foreign = SoundLines();
  foreign[1][1] = "\\\\?\\C:\\Data\\a%uDC5Cb\\A.TXT";
  foreign[4][2] = "\\\\?\\C:\\Data\\a%uDC5Cb\\";
  foreign[4][3] = "x%uDC5Cy";
  const auto read = ReadJournal(Written(foreign));
  ASSERT_TRUE(std::holds_alternative<Journal>(read));
  const Journal& journal = std::get<Journal>(read);
  EXPECT_TRUE(journal.changes[0].path == WideString(u"\\\\?\\C:\\Data\\a") + kForeignBackslash + u"b\\A.TXT");
  const auto rename = std::find_if(journal.changes.begin(), journal.changes.end(),
                                   [](const JournalChange& c) { return c.kind == JournalChange::Kind::Rename; });
  ASSERT_NE(rename, journal.changes.end());
  EXPECT_TRUE(rename->oldName == WideString(u"x") + kForeignBackslash + u"y");
}

// What an editor, a copy or a kill leaves of a journal: LF line ends, bytes after the end, a line
// cut short in the middle. Only the last is read (as far as it goes, without its end).
TEST(JournalReader, TellsACutJournalAndRefusesOneChangedSinceAtItsLine) {
  const std::string sound = Written(SoundLines());
  const std::vector<std::string> lines = Lines(sound);
  const auto lf = [](std::string text) {
    for (std::size_t at; (at = text.find("\r\n")) != std::string::npos;) text.erase(at, 1);
    return text;
  };
  const struct {
    const char* what;
    std::string bytes;
    std::size_t line;  // 0: read
  } cases[] = {
      {"LF line ends throughout (an editor's save)", lf(sound), 1},
      {"LF at the end of line 4 alone", lines[0] + lines[1] + lines[2] + lf(lines[3]) + lines[4], 4},
      {"a CR inside a line", lines[0] + lines[1] + "3\tdone\t2\r\t" + lines[2].substr(lines[2].rfind('\t') + 1), 3},
      {"a line after the end", sound + JournalLine(8, {"done", "2"}), 8},
      {"text after the end", sound + "more\r\n", 8},
      {"bytes after the end, without a line end", sound + std::string(64, '\0'), 8},
      {"a torn start after the end", sound + "8\tdo", 8},
      {"bytes that start no record after a cut", Joined({lines[0], lines[1]}) + std::string(3, '\0'), 3},
      {"a record of no kind cut short", Joined({lines[0], lines[1]}) + "3\tdelete\t\\\\?\\C:", 3},
      {"a number that is not the line's", Joined({lines[0], lines[1]}) + "4\tdone", 3},
      {"a whole line without its CR LF, its checksum wrong", Joined({lines[0], lines[1]}) + "3\tdone\t2\t00000000", 3},
      {"a cut in a middle line", sound.substr(0, sound.find(lines[4]) + 20), 0},
      {"a cut between CR and LF", sound.substr(0, sound.find(lines[4]) + lines[4].size() - 1), 0},
      {"whole", sound, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const auto read = ReadJournal(c.bytes);
    if (c.line == 0) {
      ASSERT_TRUE(std::holds_alternative<Journal>(read)) << std::get<JournalProblem>(read).reason;
      const Journal& journal = std::get<Journal>(read);
      EXPECT_EQ(journal.end.has_value(), c.bytes == sound) << "only the whole journal has its end";
      EXPECT_EQ(journal.tornEnd, c.bytes != sound);
    } else {
      ASSERT_TRUE(std::holds_alternative<JournalProblem>(read));
      EXPECT_EQ(std::get<JournalProblem>(read).line, c.line) << std::get<JournalProblem>(read).reason;
    }
  }
}

}  // namespace
}  // namespace kestrin
