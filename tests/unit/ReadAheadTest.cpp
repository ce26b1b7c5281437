// The walk with several folder reads in flight: the same rows, unread folders and folder order as
// one read at a time, whatever the tree and however the reads answer; a stop that ends every read;
// and a read-ahead that holds no more than its limits.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "scan/FolderScan.h"
#include "scan/ReadAhead.h"
#include "scan/ReportCsv.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;
using testing::W;

// Everything the scan tells a front end, in order; the stop is asked of `stopAt`.
class Transcript final : public ScanObserver {
 public:
  void folderStarted(const ResultFolder& folder) override {
    events.push_back("folder " + folder.ansi);
    ++foldersStarted;
  }
  void folderNotRead(const WideString& path, std::uint32_t error) override {
    events.push_back("not read " + std::string(path.begin(), path.end()) + " " + std::to_string(error));
  }
  void rowAdded(std::size_t index) override { events.push_back("row " + std::to_string(index)); }
  bool stopRequested() override { return stopAt && stopAt(); }

  std::vector<std::string> events;
  std::atomic<std::size_t> foldersStarted{0};
  std::function<bool()> stopAt;
};

// A file whose last write is in 2099, so that every folder holding one adds a row.
void BrokenFile(FakeFileSystem& fs, const WideString& path) { fs.addFile(path).lastWrite = MakeFileTime(2099, 1, 1); }

// A folder with a broken file and a fine one in it.
void FolderWithRow(FakeFileSystem& fs, const WideString& path) {
  fs.addFolder(path);
  BrokenFile(fs, path + u"\\broken.txt");
  fs.addFile(path + u"\\fine.txt");
}

// Every folder `fanout` wide down to `depth`, each with a row; its names tell where it is.
void Bushy(FakeFileSystem& fs, const WideString& path, int fanout, int depth) {
  FolderWithRow(fs, path);
  if (depth == 0) return;
  for (int i = 0; i < fanout; ++i) Bushy(fs, path + u"\\" + W(std::to_string(i)), fanout, depth - 1);
}

const WideString kTop = u"C:\\T";

struct TreeShape {
  const char* name;
  std::function<void(FakeFileSystem&)> build;
};

const std::vector<TreeShape>& Shapes() {
  static const std::vector<TreeShape> shapes = {
      {"deep chain",
       [](FakeFileSystem& fs) {
         WideString path = kTop;
         for (int depth = 0; depth < 40; ++depth, path += u"\\d") FolderWithRow(fs, path);
       }},
      {"one wide folder",
       [](FakeFileSystem& fs) {
         for (int i = 0; i < 150; ++i) {
           const WideString name = kTop + u"\\w" + W(std::to_string(i));
           if (i % 3 == 0) {
             BrokenFile(fs, name + u".txt");
           } else {
             FolderWithRow(fs, name);
           }
         }
       }},
      {"many small folders", [](FakeFileSystem& fs) { Bushy(fs, kTop, 3, 4); }},
      {"folders that cannot be read at several depths",
       [](FakeFileSystem& fs) {
         Bushy(fs, kTop, 3, 4);
         fs.failOn(FakeFileSystem::Op::FindFirst, kTop + u"\\1\\", 5);
         fs.failOn(FakeFileSystem::Op::FindFirst, kTop + u"\\0\\2\\", 5);
         fs.failOn(FakeFileSystem::Op::FindFirst, kTop + u"\\2\\2\\0\\", 21);
         fs.failOn(FakeFileSystem::Op::FindFirst, kTop + u"\\2\\0\\1\\1\\", 5);
         // Listings that break off after their first entry.
         fs.failOn(FakeFileSystem::Op::FindNext, kTop + u"\\0\\0\\", 59);
         fs.failOn(FakeFileSystem::Op::FindNext, kTop + u"\\2\\1\\1\\2\\", 59);
         // A folder named with a separator is named as not read where it is met.
         fs.addFolder(kTop + u"\\2\\a/b");
       }},
      {"links to folders and a cycle",
       [](FakeFileSystem& fs) {
         Bushy(fs, kTop, 3, 3);
         Bushy(fs, u"C:\\Outside", 2, 2);
         fs.addLink(kTop + u"\\0\\out", u"C:\\Outside");
         fs.addLink(kTop + u"\\0\\1\\sibling", kTop + u"\\2");
         fs.addLink(kTop + u"\\1\\2\\1\\up", kTop);  // the cycle
         fs.addLink(kTop + u"\\2\\up", kTop + u"\\2");
         fs.addLink(kTop + u"\\2\\gone", u"C:\\Nowhere");
       }},
      // A name that leads to another folder than the one listed (as Wine shows two Linux names
      // that are not UTF-8); with listings whose "." shows who their folder is, and without.
      {"a folder that is not the one listed",
       [](FakeFileSystem& fs) {
         Bushy(fs, kTop, 3, 2);
         FolderWithRow(fs, kTop + u"\\1\\twin");
         fs.find(kTop + u"\\1\\twin")->name = u"0";
       }},
      {"listings that do not show who their folder is",
       [](FakeFileSystem& fs) {
         Bushy(fs, kTop, 3, 2);
         FolderWithRow(fs, kTop + u"\\1\\twin");
         fs.find(kTop + u"\\1\\twin")->name = u"0";
         fs.setDotEntryId(9999);
       }},
      {"long listings",
       [](FakeFileSystem& fs) {
         for (int folder = 0; folder < 8; ++folder) {
           const WideString path = kTop + u"\\L" + W(std::to_string(folder));
           FolderWithRow(fs, path);
           for (int file = 0; file < 5 * folder; ++file) {
             BrokenFile(fs, path + u"\\f" + W(std::to_string(file)));
           }
           FolderWithRow(fs, path + u"\\sub");
         }
       }},
  };
  return shapes;
}

struct Walked {
  ScanOutcome outcome;
  std::vector<std::string> events;
  std::string csv;
};

Walked Walk(FakeFileSystem& fs, std::uint32_t reads, const ReadAheadLimits& limits = {},
            std::function<bool()> stopAt = nullptr) {
  ResultTable table;
  Transcript transcript;
  transcript.stopAt = std::move(stopAt);
  ScanOptions options;
  options.readsInFlight = reads;
  const ScanOutcome outcome = ScanFolder(fs, kTop, options, table, transcript, limits);
  return Walked{outcome, transcript.events, ReportCsv(table, fs)};
}

// Limits small enough that the trees above reach each of them.
constexpr ReadAheadLimits kSmallLimits{6, 24, 8, 1};
// Reads in flight, with the limits they are held to.
const std::vector<std::pair<std::uint32_t, ReadAheadLimits>> kRuns = {
    {2, {}}, {3, kSmallLimits}, {8, {}}, {8, kSmallLimits}, {64, {}}};

TEST(ReadAheadTest, RowsAndTheirOrderAreThoseOfOneReadAtATime) {
  for (const TreeShape& shape : Shapes()) {
    FakeFileSystem fs;
    fs.addVolume(u"C:\\");
    shape.build(fs);
    const Walked once = Walk(fs, 1);
    ASSERT_EQ(once.outcome, ScanOutcome::ProblemsListed) << shape.name;
    for (const auto& [reads, limits] : kRuns) {
      fs.setSearchDelays(reads * 7 + static_cast<std::uint32_t>(limits.folders), std::chrono::microseconds(200));
      const Walked many = Walk(fs, reads, limits);
      fs.setSearchDelays(0, std::chrono::microseconds(0));
      SCOPED_TRACE(std::string(shape.name) + ", " + std::to_string(reads) + " reads, limits of " +
                   std::to_string(limits.folders) + " folders");
      EXPECT_EQ(many.outcome, once.outcome);
      EXPECT_EQ(many.events, once.events);
      EXPECT_EQ(many.csv, once.csv);
    }
  }
}

TEST(ReadAheadTest, EachFolderIsSearchedOnce) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  Bushy(fs, kTop, 4, 3);
  fs.setSearchDelays(3, std::chrono::microseconds(100));
  Walk(fs, 8);
  const std::vector<WideString>& searched = fs.searchedPatterns();
  EXPECT_EQ(searched.size(), 1u + 4 + 16 + 64);
  EXPECT_EQ(std::set<WideString>(searched.begin(), searched.end()).size(), searched.size());
}

// The reads a scan chooses on a local disk: where folders are read in microseconds the walk reads
// each itself, as with one read at a time; where reads take milliseconds (a disk that seeks) the
// worker reads ahead. A number of reads asked for is kept however fast the reads. The same rows
// every time.
TEST(ReadAheadTest, OnALocalDiskWorkersReadAheadOnlyWhileFolderReadsAreSlow) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  Bushy(fs, kTop, 3, 3);
  const Walked once = Walk(fs, 1);
  struct Case {
    const char* what;
    std::uint32_t reads;
    std::chrono::microseconds delay;  // each search waits up to this long, at random
    std::uint32_t slowReadMicros;     // what the default takes for a slow read
    bool readAhead;
  };
  using std::chrono::microseconds;
  const Case kCases[] = {
      // Far beyond a search of the fake that does not wait, however busy the machine.
      {"the default, fast reads", kReadsForTheVolume, microseconds(0), 50'000, false},
      // Below nearly every search that waits: one waits less than a millisecond one time in twenty.
      {"the default, slow reads", kReadsForTheVolume, microseconds(20'000), 1'000, true},
      // Reads fast by the threshold that still wait a little, so that a worker is scheduled while
      // the walk waits: with searches that do not wait at all, a busy machine may let the walk read
      // every folder itself before a worker runs (seen once in CI under Wine).
      {"8 asked for, fast reads", 8, microseconds(2'000), 50'000, true},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.what);
    fs.setSearchDelays(5, c.delay);
    ReadAheadLimits limits;
    limits.slowReadMicros = c.slowReadMicros;
    ResultTable table;
    Transcript transcript;
    ReadAheadPeaks peaks;
    ScanOptions options;
    options.readsInFlight = c.reads;
    EXPECT_EQ(ScanFolder(fs, kTop, options, table, transcript, limits, &peaks), once.outcome);
    EXPECT_EQ(transcript.events, once.events);
    EXPECT_EQ(ReportCsv(table, fs), once.csv);
    EXPECT_EQ(peaks.folders > 0, c.readAhead) << peaks.folders << " folders read ahead at most";
  }
}

std::vector<std::string> CsvLines(const std::string& csv) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < csv.size();) {
    const std::size_t end = csv.find("\r\n", start);
    lines.push_back(csv.substr(start, end - start));
    start = end + 2;
  }
  return lines;
}

// A stopped scan keeps the rows found so far, in their order: the report is the start of the
// whole one. Every read ends with it: after the walk heard the stop, no worker begins more than
// the one it may have been about to take.
TEST(ReadAheadTest, AStopKeepsAPrefixOfTheReportAndEndsEveryRead) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  Bushy(fs, kTop, 5, 3);
  const std::vector<std::string> whole = CsvLines(Walk(fs, 1).csv);
  for (const std::uint32_t reads : {1u, 4u, 16u}) {
    for (const std::size_t stopAfterSearches : {3u, 20u, 90u}) {
      SCOPED_TRACE(std::to_string(reads) + " reads, stopped after " + std::to_string(stopAfterSearches) + " searches");
      std::atomic<std::size_t> searches{0};
      std::atomic<std::size_t> searchesWhenHeard{0};
      fs.onSearch([&] { ++searches; });
      fs.setSearchDelays(reads, std::chrono::microseconds(500));
      const Walked stopped = Walk(fs, reads, {}, [&] {
        if (searches < stopAfterSearches) return false;
        if (searchesWhenHeard == 0) searchesWhenHeard = searches.load();
        return true;
      });
      fs.onSearch(nullptr);
      EXPECT_EQ(stopped.outcome, ScanOutcome::Stopped);
      const std::vector<std::string> lines = CsvLines(stopped.csv);
      ASSERT_LE(lines.size(), whole.size());
      EXPECT_TRUE(std::equal(lines.begin(), lines.end(), whole.begin()));
      EXPECT_LE(searches - searchesWhenHeard, 2 * (reads - 1));
    }
  }
}

// A tree of empty folders ten wide and five deep below C:\T (111,111 folders), made up as it is
// searched: the fake would spend longer building it than the walk reading it. It counts, at each
// search, how many searches were made less the folders the walk had begun: the folders read ahead.
class EmptyFolders final : public FileSystem {
 public:
  explicit EmptyFolders(const std::atomic<std::size_t>& begun) : begun_(begun) {
    base_.addVolume(u"C:\\");
    base_.addFolder(kTop);
  }
  std::int64_t peakAhead() const { return peak_; }

  Opened<DirectorySearch> findFirst(WideView pattern, FindData& data) override {
    {
      const std::lock_guard lock(mutex_);
      ++searches_;
      peak_ = std::max(peak_, searches_ - static_cast<std::int64_t>(begun_.load()));
    }
    const auto depth = std::count(pattern.begin(), pattern.end(), u'\\') - 5;  // "\\?\C:\T\*.*" is 0
    if (depth >= 5) return Opened<DirectorySearch>::Failure(err::kFileNotFound);
    auto search = std::make_unique<Ten>();
    search->next(data);
    return Opened<DirectorySearch>{std::move(search)};
  }
  bool volumeInformation(WideView root, VolumeFacts& facts) override { return base_.volumeInformation(root, facts); }
  std::optional<WideString> fullPath(WideView path) override { return base_.fullPath(path); }
  std::optional<WideString> finalPath(WideView path) override { return base_.finalPath(path); }
  bool fileTimeToSystemTime(FileTime time, SystemTime& out) override { return base_.fileTimeToSystemTime(time, out); }
  bool systemTimeToFileTime(const SystemTime& time, FileTime& out) override {
    return base_.systemTimeToFileTime(time, out);
  }
  SystemTime localTime() override { return base_.localTime(); }
  std::uint32_t tickCount() override { return base_.tickCount(); }
  Opened<OpenedEntry> openEntry(WideView path, EntryAccess access) override { return base_.openEntry(path, access); }
  std::optional<FindData> findEntry(WideView path) override { return base_.findEntry(path); }
  Opened<AppendFile> createNewFile(WideView path) override { return base_.createNewFile(path); }
  CallResult readFile(WideView path, std::size_t limit, std::string& bytes) override {
    return base_.readFile(path, limit, bytes);
  }
  CallResult createFolder(WideView path) override { return base_.createFolder(path); }
  std::optional<WideString> localAppDataFolder() override { return base_.localAppDataFolder(); }
  AnsiString toAnsi(WideView text) override { return base_.toAnsi(text); }
  WideString fromAnsi(AnsiView text) override { return base_.fromAnsi(text); }
  const FormatSettings& formatSettings() override { return base_.formatSettings(); }

 private:
  // Ten subfolders, "0" to "9".
  class Ten final : public DirectorySearch {
   public:
    bool next(FindData& data) override {
      if (next_ == 10) return false;
      data = FindData{};
      data.attributes = attr::kDirectory;
      data.creation = data.lastAccess = data.lastWrite = MakeFileTime(2005, 6, 1);
      data.name = WideString(1, static_cast<char16_t>(u'0' + next_++));
      return true;
    }
    std::uint32_t endError() const override { return 0; }
    std::optional<FolderId> folderId() const override { return std::nullopt; }
    std::optional<WideString> finalPath() const override { return std::nullopt; }

   private:
    int next_ = 0;
  };

  FakeFileSystem base_;
  const std::atomic<std::size_t>& begun_;
  std::mutex mutex_;
  std::int64_t searches_ = 0;
  std::int64_t peak_ = 0;
};

// However many folders wait, the read-ahead holds at most its limit of them.
TEST(ReadAheadTest, HoldsNoMoreThanItsLimitOnAHundredThousandFolders) {
  ResultTable table;
  Transcript transcript;
  EmptyFolders fs(transcript.foldersStarted);
  ReadAheadPeaks peaks;
  ScanOptions options;
  options.readsInFlight = 8;
  const ReadAheadLimits limits;
  EXPECT_EQ(ScanFolder(fs, kTop, options, table, transcript, limits, &peaks), ScanOutcome::NoProblems);
  EXPECT_EQ(transcript.foldersStarted, 111'111u);
  // Measured from outside, and by the read-ahead itself. The root's own search comes before the
  // walk begins it.
  EXPECT_LE(fs.peakAhead(), static_cast<std::int64_t>(limits.folders) + 1);
  EXPECT_LE(peaks.folders, limits.folders);
  // It did read ahead, on every worker.
  EXPECT_GE(peaks.folders, 7u);
  EXPECT_GE(fs.peakAhead(), 7);
}

TEST(ReadAheadTest, HoldsNoMoreEntriesThanItsLimit) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\");
  for (int folder = 0; folder < 40; ++folder) {
    const WideString path = kTop + u"\\F" + W(std::to_string(folder));
    for (int file = 0; file < 30; ++file) BrokenFile(fs, path + u"\\f" + W(std::to_string(file)));
  }
  const Walked once = Walk(fs, 1);
  ReadAheadLimits limits;
  limits.entries = 100;
  limits.entriesPerListing = 40;
  ResultTable table;
  Transcript transcript;
  ReadAheadPeaks peaks;
  ScanOptions options;
  options.readsInFlight = 6;
  // Searches that take a while, as a share's do: answered at once, the walk could read every
  // folder itself before a worker of a busy machine is scheduled (seen once in 6 runs under Wine).
  fs.setSearchDelays(3, std::chrono::microseconds(3'000));
  ScanFolder(fs, kTop, options, table, transcript, limits, &peaks);
  EXPECT_EQ(ReportCsv(table, fs), once.csv);
  EXPECT_LE(peaks.entries, 100u);
  // At least one listing was held whole.
  EXPECT_GE(peaks.entries, 29u);
}

// Folders removed, renamed or added while the walk reads ahead: each folder is begun once at most,
// each row listed once, and a folder that stayed as it was is read whole.
TEST(ReadAheadTest, FoldersChangedDuringTheScanAreNeverListedTwiceNorMissed) {
  for (const std::uint32_t reads : {1u, 8u}) {
    FakeFileSystem fs;
    fs.addVolume(u"C:\\");
    Bushy(fs, kTop, 3, 3);
    fs.setSearchDelays(11, std::chrono::microseconds(200));
    ResultTable table;
    Transcript transcript;
    bool changed = false;
    struct ChangeOnStart final : ScanObserver {
      Transcript& inner;
      std::function<void(const ResultFolder&)> change;
      ChangeOnStart(Transcript& t, std::function<void(const ResultFolder&)> c) : inner(t), change(std::move(c)) {}
      void folderStarted(const ResultFolder& folder) override {
        inner.folderStarted(folder);
        change(folder);
      }
      void folderNotRead(const WideString& path, std::uint32_t error) override { inner.folderNotRead(path, error); }
      void rowAdded(std::size_t index) override { inner.rowAdded(index); }
    } observer(transcript, [&](const ResultFolder& folder) {
      if (changed || folder.ansi != "0\\1\\") return;
      changed = true;
      // Behind the walk, beside it and ahead of it.
      EXPECT_TRUE(fs.remove(kTop + u"\\0\\0"));
      EXPECT_TRUE(fs.remove(kTop + u"\\1\\2"));
      auto moved = fs.openEntry(u"\\\\?\\C:\\T\\2\\1", EntryAccess::Change);
      ASSERT_TRUE(moved);
      EXPECT_TRUE(moved->renameTo(u"\\\\?\\C:\\T\\2\\9"));
      FolderWithRow(fs, kTop + u"\\1\\new");
    });
    ScanOptions options;
    options.readsInFlight = reads;
    ScanFolder(fs, kTop, options, table, observer);
    SCOPED_TRACE(std::to_string(reads) + " reads");
    ASSERT_TRUE(changed);
    std::set<WideString> paths;
    for (std::size_t row = 0; row < table.size(); ++row) {
      EXPECT_TRUE(paths.insert(table.exactPath(row)).second) << "listed twice";
    }
    std::set<std::string> begun;
    for (const std::string& event : transcript.events) {
      if (event.starts_with("folder ")) {
        EXPECT_TRUE(begun.insert(event.substr(7)).second) << event;
      }
    }
    // Untouched folders, ahead of the change and behind it, are read whole.
    for (const char* folder : {"0\\", "0\\2\\", "1\\0\\1\\", "2\\2\\0\\", "2\\0\\"}) {
      EXPECT_TRUE(begun.count(folder)) << folder;
      EXPECT_TRUE(paths.count(kTop + u"\\" + W(folder) + u"broken.txt")) << folder;
    }
    // A folder renamed ahead of the walk is read under one name or named as not read, never both.
    const bool readAsBefore = begun.count("2\\1\\") > 0;
    const bool readAsMoved = begun.count("2\\9\\") > 0;
    EXPECT_FALSE(readAsBefore && readAsMoved);
  }
}

}  // namespace
}  // namespace kestrin
