// The folder scan: walks a folder, and on request every folder below it, depth first, and lists
// every entry that breaks a validity rule.
#pragma once

#include <cstddef>
#include <cstdint>

#include "lib/CommandProgress.h"
#include "platform/FileSystem.h"
#include "scan/ResultTable.h"

namespace kestrin {

struct ReadAheadLimits;
struct ReadAheadPeaks;

// ScanOptions::readsInFlight: as many as suit the volume scanned (ReadsInFlightFor).
inline constexpr std::uint32_t kReadsForTheVolume = 0;
inline constexpr std::uint32_t kMaxReadsInFlight = 64;

struct ScanOptions {
  bool searchSubfolders = true;  // "Search Subfolders"
  bool flagUnicode = false;      // "Flag Unicode Filenames as Invalid"
  bool checkLastAccess = true;   // "Check Last Access Date"
  // Folder reads kept in flight, 1 to kMaxReadsInFlight (1: one at a time), or kReadsForTheVolume.
  // The rows come out in the same order, whatever the number.
  std::uint32_t readsInFlight = 1;
};

// The reads a scan keeps in flight on a volume when none are asked for: many on a share, where
// each read waits for a round trip, few on a local disk, where the reads compete for the disk and
// the processors. Beyond the walk's own, reads are made only while reads are slow (ReadAhead).
std::uint32_t ReadsInFlightFor(const VolumeFacts& facts);

inline constexpr const char* kInvalidFolderMessage = "The specified folder name is not valid, or is not available";
inline constexpr const char* kNoProblemsMessage = "No problems were detected!";
inline constexpr const char* kScanStoppedMessage =
    "The search was stopped. The list shows only the entries found before it stopped.";

// What a scan that listed nothing says when some folders could not be read: never a clean result.
AnsiString NothingListedMessage(std::size_t foldersNotRead);
// How many folders could not be read, as a sentence.
AnsiString FoldersNotReadText(std::size_t foldersNotRead);
// What a scan that listed rows says when some folders could not be read: the list is not the whole
// report.
AnsiString RowsListedNotReadMessage(std::size_t foldersNotRead);

// What a front end hears while a scan runs. Every call comes from inside ScanFolder. The scan asks
// stopRequested() after each entry it judged; entryDone() is not called, as a scan knows no total.
class ScanObserver : public CommandProgress {
 public:
  // The probe passed and the folder can be listed: the scan of `root` (the folder text resolved
  // as the system resolves a path, ending in a backslash) begins and the table is about to be
  // emptied.
  virtual void scanStarted(const WideString& root) { (void)root; }
  // A folder is about to be read.
  virtual void folderStarted(const ResultFolder& folder) { (void)folder; }
  // The folder at `path` (a full path ending in a backslash) could not be listed, for the reason
  // `error`: nothing in it or below it is judged. For the scanned folder itself this comes before
  // anything else, and the scan ends there as InvalidFolder. It also comes after a listing that
  // broke off part of the way: the entries read before were judged, the rest were not.
  virtual void folderNotRead(const WideString& path, std::uint32_t error) {
    (void)path;
    (void)error;
  }
  // Row `index` of the table was added.
  virtual void rowAdded(std::size_t index) { (void)index; }
  // A folder was listed: Delete Selected Files does not delete folders.
  virtual void folderListed() {}
  // More than the pump interval has passed since the last pump: let the window handle its messages.
  virtual void pump() {}
};

// Short enough that a window pumping at this pace answers a person within a fifth of a second.
inline constexpr std::uint32_t kPumpIntervalMs = 50;

enum class ScanOutcome {
  InvalidFolder,   // the probe failed, or the folder cannot be listed; nothing changed
  NoProblems,      // the scan ran and listed nothing
  ProblemsListed,  // the scan ran and listed rows
  Stopped,         // the observer asked the scan to stop: the rows are those found until then, in order
};

// Scans `folderText` with `options` into `table`. When the probe fails, or the folder cannot be
// listed, the table is left as it was.
ScanOutcome ScanFolder(FileSystem& fs, WideView folderText, const ScanOptions& options, ResultTable& table,
                       ScanObserver& observer);
// The same, with the read-ahead held to `limits` (tests shrink them to reach every bound on small
// trees); `peaks`, when given, receives the most it held at once.
ScanOutcome ScanFolder(FileSystem& fs, WideView folderText, const ScanOptions& options, ResultTable& table,
                       ScanObserver& observer, const ReadAheadLimits& limits, ReadAheadPeaks* peaks = nullptr);

// The search pattern for a folder: the extended-length form of `folderPath` (which ends in a
// backslash) followed by "*.*".
WideString SearchPattern(WideView folderPath);

}  // namespace kestrin
