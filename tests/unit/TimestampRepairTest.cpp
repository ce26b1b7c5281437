// The timestamp repair: which stamps are rebuilt from which, and the calls that open, read and
// write them.
#include <gtest/gtest.h>

#include <ostream>

#include "repair/TimestampRepair.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {

static void PrintTo(const StampTriple& t, std::ostream* out) {
  *out << "creation ";
  PrintTo(t.creation, out);
  *out << ", last access ";
  PrintTo(t.lastAccess, out);
  *out << ", last write ";
  PrintTo(t.lastWrite, out);
}

namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;

// The fake clock reads 2026-12-15 10:00:00.000 unless a test sets it.
const SystemTime kNow{2026, 12, 2, 15, 10, 0, 0, 0};

const FileTime kWrite = MakeFileTime(2010, 1, 1, 8);
const FileTime kCreation = MakeFileTime(2005, 1, 1, 9);
const FileTime kAccess = MakeFileTime(2011, 1, 1, 10);
const FileTime kBadWrite = MakeFileTime(2099, 1, 1);      // a later year
const FileTime kBadCreation = MakeFileTime(1975, 3, 5);   // before 1980
const FileTime kBadAccess = MakeFileTime(1970, 1, 1);     // before 1980
const FileTime kUnconvertible{0x8000'0000'0000'0000ull};  // FileTimeToSystemTime refuses it

TEST(RebuiltStamps, EveryCombinationOfValidStamps) {
  const FileTime now = MakeFileTime(2026, 12, 15, 10);
  struct Case {
    const char* what;
    FileTime write, creation, access;
    std::optional<StampTriple> expected;  // creation, last access, last write
  };
  const Case cases[] = {
      {"all valid: nothing is written", kWrite, kCreation, kAccess, std::nullopt},
      {"last access invalid: the later of the two", kWrite, kCreation, kBadAccess,
       StampTriple{kCreation, kWrite, kWrite}},
      {"creation invalid", kWrite, kBadCreation, kAccess, StampTriple{kWrite, kAccess, kWrite}},
      {"creation and last access invalid", kWrite, kBadCreation, kBadAccess, StampTriple{kWrite, kWrite, kWrite}},
      {"last write invalid", kBadWrite, kCreation, kAccess, StampTriple{kCreation, kAccess, kCreation}},
      {"last write and last access invalid", kBadWrite, kCreation, kBadAccess,
       StampTriple{kCreation, kCreation, kCreation}},
      {"last write and creation invalid", kBadWrite, kBadCreation, kAccess, StampTriple{kAccess, kAccess, kAccess}},
      {"none valid: the current local time", kBadWrite, kBadCreation, kBadAccess, StampTriple{now, now, now}},
      {"a stamp that does not convert is invalid", kUnconvertible, kCreation, kAccess,
       StampTriple{kCreation, kAccess, kCreation}},
      {"later this year is still valid", MakeFileTime(2026, 12, 31, 23), kCreation, kAccess, std::nullopt},
  };
  FakeFileSystem fs;
  for (const Case& c : cases) {
    EXPECT_EQ(RebuiltStamps(fs, StampTriple{c.creation, c.access, c.write}, true, kNow), c.expected) << c.what;
  }
}

TEST(RebuiltStamps, MissingLastAccessTakesTheLaterToTheMillisecondAndCreationOnATie) {
  FakeFileSystem fs;
  const FileTime early = MakeFileTime(2001, 2, 3, 4, 5, 6, 7);
  const FileTime late = MakeFileTime(2001, 2, 3, 4, 5, 6, 8);
  const FileTime lateAndABit{late.value + 5'000};  // half a millisecond on: the same millisecond
  struct Case {
    FileTime write, creation, expectedAccess;
  };
  const Case cases[] = {
      {late, early, late},        // the last write is later
      {early, late, late},        // the creation is later
      {late, late, late},         // equal
      {lateAndABit, late, late},  // equal to the millisecond: the creation time
      {late, lateAndABit, lateAndABit},
  };
  for (const Case& c : cases) {
    const auto rebuilt = RebuiltStamps(fs, StampTriple{c.creation, kBadAccess, c.write}, true, kNow);
    ASSERT_TRUE(rebuilt);
    EXPECT_EQ(rebuilt->lastAccess, c.expectedAccess);
    EXPECT_EQ(rebuilt->lastWrite, c.write);
    EXPECT_EQ(rebuilt->creation, c.creation);
  }
}

TEST(RebuiltStamps, WithTheLastAccessCheckOffAConvertibleLastAccessIsValid) {
  FakeFileSystem fs;
  const FileTime accessed1975 = MakeFileTime(1975, 6, 15, 10, 20, 30);
  // It counts as valid, so it stays; yet it lends its time to nothing, being no plausible date:
  // the last write and the creation take the clock's time, as with no valid time at all.
  FileTime now;
  ASSERT_TRUE(fs.systemTimeToFileTime(kNow, now));
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kBadCreation, accessed1975, kBadWrite}, false, kNow),
            (StampTriple{now, accessed1975, now}));
  // A plausible one lends its time as with the check on.
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kBadCreation, kAccess, kBadWrite}, false, kNow),
            (StampTriple{kAccess, kAccess, kAccess}));
  // Nothing else wrong: nothing to write.
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kCreation, accessed1975, kWrite}, false, kNow), std::nullopt);
  // One that does not convert is invalid all the same.
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kCreation, kUnconvertible, kWrite}, false, kNow),
            (StampTriple{kCreation, kWrite, kWrite}));
}

TEST(RebuiltStamps, TheCurrentTimeIsStoredAsTheLocalClocksFieldsToTheMillisecond) {
  FakeFileSystem fs;
  const SystemTime now{2024, 7, 3, 4, 9, 8, 7, 654};
  const FileTime expected = MakeFileTime(2024, 7, 4, 9, 8, 7, 654);
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kBadCreation, kBadAccess, kBadWrite}, true, now),
            (StampTriple{expected, expected, expected}));
  // The clock's year is the latest valid one: 2025 is a later year here.
  EXPECT_EQ(RebuiltStamps(fs, StampTriple{kCreation, kAccess, MakeFileTime(2025, 1, 1)}, true, now),
            (StampTriple{kCreation, kAccess, kCreation}));
}

// A file listed for its last-write time in 2099.
struct OneFile {
  OneFile() {
    fs.addVolume(u"C:\\");
    file = &fs.addFile(u"C:\\Data\\file.txt");
    file->lastWrite = kBadWrite;
    file->creation = kCreation;
    file->lastAccess = kAccess;
  }
  FakeFileSystem fs;
  FakeFileSystem::Entry* file = nullptr;
  const WideString path = u"\\\\?\\C:\\Data\\file.txt";
};

// The entry opened as the fix opens it for its times, then repaired through that handle.
TimestampOutcome OpenAndRepair(FakeFileSystem& fs, WideView path) {
  Opened<OpenedEntry> file = fs.openEntry(path, EntryAccess::Times);
  if (!file) return {false, file.error, std::nullopt};
  return RepairTimestamps(fs, *file, true);
}

TEST(RepairTimestamps, WritesTheRebuiltTimesAndClosesTheFile) {
  OneFile w;
  const TimestampOutcome outcome = OpenAndRepair(w.fs, w.path);
  EXPECT_TRUE(outcome.written);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(w.file->lastWrite, kCreation);
  EXPECT_EQ(w.file->creation, kCreation);
  EXPECT_EQ(w.file->lastAccess, kAccess);
  EXPECT_EQ(w.fs.openHandles(), 0);
}

TEST(RepairTimestamps, AFileWithValidTimesGetsNothingWritten) {
  OneFile w;
  w.file->lastWrite = kWrite;
  w.fs.failOn(FakeFileSystem::Op::SetTimes, u"", err::kAccessDenied);  // a write would show as a failure
  const TimestampOutcome outcome = OpenAndRepair(w.fs, w.path);
  EXPECT_FALSE(outcome.written);
  EXPECT_FALSE(outcome.error);
  EXPECT_EQ(w.fs.openHandles(), 0);
}

TEST(RepairTimestamps, EachFailedCallGivesItsOwnCodeAndWritesNothing) {
  struct Case {
    FakeFileSystem::Op op;
    std::uint32_t error;
  };
  for (const Case& c :
       {Case{FakeFileSystem::Op::Open, err::kSharingViolation}, Case{FakeFileSystem::Op::GetTimes, 1117},
        Case{FakeFileSystem::Op::SetTimes, err::kAccessDenied}}) {
    OneFile w;
    w.fs.failOn(c.op, w.path, c.error);
    const TimestampOutcome outcome = OpenAndRepair(w.fs, w.path);
    EXPECT_FALSE(outcome.written);
    EXPECT_EQ(outcome.error, c.error);
    EXPECT_EQ(w.file->lastWrite, kBadWrite);
    EXPECT_EQ(w.fs.openHandles(), 0) << "the handle is closed on every way out";
  }
  OneFile w;
  EXPECT_EQ(OpenAndRepair(w.fs, u"\\\\?\\C:\\Data\\missing.txt").error, err::kFileNotFound);
}

}  // namespace
}  // namespace kestrin
