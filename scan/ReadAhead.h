// Reads ahead, on worker threads, the folders that the depth-first walk will read next, so that
// several folder reads are in flight while the walk judges entries on its own thread, in its own
// order. On a share every folder read is a round trip of 5 to 50 ms: one read at a time, the walk
// spends nearly all its time waiting.
//
// The walk tells the read-ahead each folder it puts on its stack (push) and takes each folder's
// listing as it pops it (take), so the read-ahead's stack mirrors the walk's; its workers read the
// waiting folders nearest the top first, the ones the walk reads next. A folder is listed once, by
// one read, whether a worker or the walk made it: the walk sees the same listing as if it had read
// it itself, only earlier. The worker also asks the search what the walk asks of the folder, its
// final path and, where its listing does not show it, its identity, each a round trip of its own
// on a share. Workers may be held to read only while folder reads are slow
// (ReadAheadLimits::slowReadMicros): where they are fast, the walk reads every folder itself, as
// with one read at a time.
#pragma once

#include <array>
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// What the read-ahead may hold, whatever the tree's shape. A listing read ahead waits until the
// walk comes to it, and the walk may first go deep into a sibling: without a bound, a wide and
// deep tree would be read ahead whole.
struct ReadAheadLimits {
  // Folders read ahead or being read, not yet taken by the walk.
  std::size_t folders = 1024;
  // Entries held in those listings besides each one's first (about 200 bytes each at common name
  // lengths: some 3 MB).
  std::size_t entries = 16384;
  // Entries one listing holds; the search of a longer folder is kept open for the rest.
  std::size_t entriesPerListing = 1024;
  // Searches kept open for the rest of a long listing (the Win32 one holds a buffer of 256 KB);
  // beyond them, a long folder is read again by the walk when it comes to it.
  std::size_t openListings = 8;
  // Workers read ahead only while folder reads are slow: while the middle one of the last five
  // reads took at least this many microseconds (0: always). A folder whose entries a local disk
  // holds in its cache is read in tens of microseconds, sooner than another thread is handed it
  // and the walk woken once it is done: on a busy 2-core machine the walk waited 0.34 ms on
  // average for each folder a worker had begun (measured), more than the read. A disk that has to seek
  // takes milliseconds. A scan holds to this only with the reads it chooses on a local disk: on
  // a share every read is a round trip, and a number of reads asked for is kept.
  std::uint32_t slowReadMicros = 500;
};

// Whether a folder's listing, whose first entry is `first`, shows that it is the folder its
// parent listed with the ID `listedId`: the "." entry, read through the folder's own handle, names
// the folder the handle reached. This costs nothing, where asking the handle who it is
// (DirectorySearch::folderId) may cost a round trip; a listing that does not show it (no "." entry
// first, another ID, or an ID that tells nothing) leaves the handle to be asked.
inline bool ListingShowsListedFolder(const FindData& first, std::uint64_t listedId) {
  return IsUsableFileId(listedId) && first.fileId == listedId && first.name == u".";
}

// The most the read-ahead held at once.
struct ReadAheadPeaks {
  std::size_t folders = 0;  // being read, or read and not yet taken
  std::size_t entries = 0;  // held in their listings besides each one's first
};

class ReadAhead {
 public:
  // At most `reads` folder reads in flight: reads - 1 workers, and the walk's own thread, which
  // reads a folder itself when it comes to one that no worker has begun.
  ReadAhead(FileSystem& fs, std::uint32_t reads, ReadAheadLimits limits = {});
  ~ReadAhead();
  ReadAhead(const ReadAhead&) = delete;
  ReadAhead& operator=(const ReadAhead&) = delete;

  // A folder put on top of the walk's stack: the pattern that searches it, and the ID by which its
  // listing may show that it is the folder its parent listed (ListingShowsListedFolder); where it
  // does not, its reader asks the search who it is, as the walk would. 0 always asks.
  void push(WideString pattern, std::uint64_t listedId = 0);
  // Pops the folder on top of the stack and gives its listing as findFirst gives it, the first
  // entry in `first`. While a worker still reads it, `waiting` is called about every `waitSliceMs`;
  // once it returns false, nothing is given and the walk is to stop.
  std::optional<Opened<DirectorySearch>> take(FindData& first, const std::function<bool()>& waiting,
                                              std::uint32_t waitSliceMs);
  // Stops every read: those not begun are dropped, those in flight end at their next call.
  void stop();

  ReadAheadPeaks peaks() const;

 private:
  struct Slot;
  class HeldListing;
  void work();
  // Wakes as many idle workers as there are folders waiting that they have room to read; unlocks.
  void wakeWorkers(std::unique_lock<std::mutex>& lock);
  void read(Slot& slot);
  // findFirst, its time noted.
  Opened<DirectorySearch> timedSearch(const WideString& pattern, FindData& first);
  // With the lock held: a read took `micros`.
  void noteRead(std::uint32_t micros);
  bool readsAreSlow() const { return limits_.slowReadMicros == 0 || slowReads_; }
  bool reserve(std::atomic<std::size_t>& count, std::size_t limit);
  bool reserveEntry();

  FileSystem& fs_;
  const ReadAheadLimits limits_;
  mutable std::mutex mutex_;
  std::condition_variable workReady_;         // a folder waits and there is room to read it
  std::condition_variable readDone_;          // a worker has finished a read
  std::vector<std::unique_ptr<Slot>> stack_;  // the walk's stack, its top last
  std::vector<Slot*> waiting_;                // the slots no read has begun, in stack order
  std::size_t held_ = 0;
  std::size_t idle_ = 0;                        // workers waiting for a folder to read
  std::array<std::uint32_t, 5> recentReads_{};  // microseconds, the oldest overwritten first
  std::size_t readsTimed_ = 0;
  bool slowReads_ = false;
  std::size_t peakHeld_ = 0;
  std::atomic<std::size_t> heldEntries_{0};
  std::atomic<std::size_t> peakEntries_{0};
  std::atomic<std::size_t> openListings_{0};
  std::atomic<bool> stopping_{false};
  std::vector<std::thread> workers_;
};

}  // namespace kestrin
