#include "scan/ReadAhead.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <system_error>
#include <utility>

namespace kestrin {

// A listing read ahead: the entries after the first, held, then the rest from the search where it
// was kept open. The folder's final path and identity were asked through the search while it was
// open.
class ReadAhead::HeldListing final : public DirectorySearch {
 public:
  bool next(FindData& data) override {
    if (position_ < entries.size()) {
      data = std::move(entries[position_++]);
      return true;
    }
    return rest && rest->next(data);
  }
  std::uint32_t endError() const override { return rest ? rest->endError() : endError_; }
  std::optional<FolderId> folderId() const override { return id; }
  std::optional<WideString> finalPath() const override { return finalPath_; }

  std::vector<FindData> entries;
  std::unique_ptr<DirectorySearch> rest;  // the open search, when the listing was too long to hold
  std::uint32_t endError_ = 0;
  std::optional<FolderId> id;
  std::optional<WideString> finalPath_;

 private:
  std::size_t position_ = 0;
};

struct ReadAhead::Slot {
  enum class State : std::uint8_t { Waiting, Reading, Read };

  WideString pattern;
  std::uint64_t listedId = 0;
  State state = State::Waiting;
  // What the read gave: a listing, or the error of a folder that could not be listed.
  std::uint32_t error = 0;
  FindData first;
  std::unique_ptr<HeldListing> listing;
  std::size_t entriesHeld = 0;
  bool keptOpen = false;
  // Too long to hold, with every open search taken: the walk reads it again itself.
  bool readAgain = false;
};

ReadAhead::ReadAhead(FileSystem& fs, std::uint32_t reads, ReadAheadLimits limits) : fs_(fs), limits_(limits) {
  const std::uint32_t workers = reads > 1 ? reads - 1 : 0;
  workers_.reserve(workers);
  for (std::uint32_t i = 0; i < workers; ++i) {
    // A system that refuses another thread leaves fewer reads in flight, not a failed scan.
    try {
      workers_.emplace_back([this] { work(); });
    } catch (const std::system_error&) {
      break;
    }
  }
}

ReadAhead::~ReadAhead() { stop(); }

void ReadAhead::stop() {
  {
    const std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  workReady_.notify_all();
  for (std::thread& worker : workers_) {
    if (worker.joinable()) worker.join();
  }
}

void ReadAhead::push(WideString pattern, std::uint64_t listedId) {
  auto slot = std::make_unique<Slot>();
  slot->pattern = std::move(pattern);
  slot->listedId = listedId;
  const std::lock_guard lock(mutex_);
  waiting_.push_back(slot.get());
  stack_.push_back(std::move(slot));
  // No worker is woken yet: the walk pushes a folder's subfolders and at once takes the first,
  // which it reads itself sooner than a worker woken for it could; take() wakes them for the rest.
}

void ReadAhead::wakeWorkers(std::unique_lock<std::mutex>& lock) {
  const std::size_t room = held_ < limits_.folders ? limits_.folders - held_ : 0;
  const std::size_t wake = readsAreSlow() ? std::min({idle_, waiting_.size(), room}) : 0;
  lock.unlock();
  for (std::size_t i = 0; i < wake; ++i) workReady_.notify_one();
}

std::optional<Opened<DirectorySearch>> ReadAhead::take(FindData& first, const std::function<bool()>& waiting,
                                                       std::uint32_t waitSliceMs) {
  std::unique_lock lock(mutex_);
  Slot* top = stack_.back().get();
  if (top->state == Slot::State::Waiting) {
    // No worker has begun it: the walk reads it now rather than wait for one. The topmost waiting
    // slot is the last of waiting_.
    waiting_.pop_back();
    const std::unique_ptr<Slot> owned = std::move(stack_.back());
    stack_.pop_back();
    wakeWorkers(lock);
    return timedSearch(owned->pattern, first);
  }
  const auto slice = std::chrono::milliseconds(waitSliceMs);
  auto due = std::chrono::steady_clock::now() + slice;
  while (top->state != Slot::State::Read) {
    if (readDone_.wait_until(lock, due) == std::cv_status::timeout && top->state != Slot::State::Read) {
      lock.unlock();
      const bool goOn = waiting();
      lock.lock();
      if (!goOn) return std::nullopt;
      due = std::chrono::steady_clock::now() + slice;
    }
  }
  const std::unique_ptr<Slot> owned = std::move(stack_.back());
  stack_.pop_back();
  --held_;
  heldEntries_ -= owned->entriesHeld;
  if (owned->keptOpen) --openListings_;
  wakeWorkers(lock);
  if (owned->readAgain) return timedSearch(owned->pattern, first);
  if (!owned->listing) return Opened<DirectorySearch>::Failure(owned->error);
  first = std::move(owned->first);
  return Opened<DirectorySearch>{std::move(owned->listing)};
}

ReadAheadPeaks ReadAhead::peaks() const {
  const std::lock_guard lock(mutex_);
  return ReadAheadPeaks{peakHeld_, peakEntries_.load()};
}

void ReadAhead::work() {
  std::unique_lock lock(mutex_);
  for (;;) {
    while (!stopping_ && (waiting_.empty() || !readsAreSlow() || held_ >= limits_.folders ||
                          heldEntries_.load() >= limits_.entries)) {
      ++idle_;
      workReady_.wait(lock);
      --idle_;
    }
    if (stopping_) return;
    Slot* slot = waiting_.back();
    waiting_.pop_back();
    slot->state = Slot::State::Reading;
    peakHeld_ = std::max(peakHeld_, ++held_);
    lock.unlock();
    read(*slot);
    lock.lock();
    slot->state = Slot::State::Read;
    readDone_.notify_all();
    // A listing dropped for being too long gave back its room.
    if (slot->readAgain) workReady_.notify_one();
  }
}

bool ReadAhead::reserveEntry() {
  if (!reserve(heldEntries_, limits_.entries)) return false;
  const std::size_t now = heldEntries_.load();
  std::size_t peak = peakEntries_.load();
  while (now > peak && !peakEntries_.compare_exchange_weak(peak, now)) {
  }
  return true;
}

bool ReadAhead::reserve(std::atomic<std::size_t>& count, std::size_t limit) {
  std::size_t now = count.load();
  do {
    if (now >= limit) return false;
  } while (!count.compare_exchange_weak(now, now + 1));
  return true;
}

Opened<DirectorySearch> ReadAhead::timedSearch(const WideString& pattern, FindData& first) {
  const auto start = std::chrono::steady_clock::now();
  Opened<DirectorySearch> search = fs_.findFirst(pattern, first);
  const auto took = std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - start);
  const std::lock_guard lock(mutex_);
  noteRead(static_cast<std::uint32_t>(std::min<std::int64_t>(took.count(), UINT32_MAX)));
  return search;
}

void ReadAhead::noteRead(std::uint32_t micros) {
  recentReads_[readsTimed_++ % recentReads_.size()] = micros;
  // The middle one: a read that waited for the processor once on a busy machine changes nothing.
  std::array<std::uint32_t, 5> reads = recentReads_;
  const std::size_t count = std::min(readsTimed_, reads.size());
  std::nth_element(reads.begin(), reads.begin() + count / 2, reads.begin() + count);
  const bool wasSlow = slowReads_;
  slowReads_ = reads[count / 2] >= limits_.slowReadMicros;
  if (slowReads_ && !wasSlow) workReady_.notify_all();
}

void ReadAhead::read(Slot& slot) {
  Opened<DirectorySearch> search = timedSearch(slot.pattern, slot.first);
  if (!search) {
    slot.error = search.error;
    return;
  }
  auto listing = std::make_unique<HeldListing>();
  // In the walk's order: its final path, then its identity where the listing does not show it.
  listing->finalPath_ = search->finalPath();
  if (!ListingShowsListedFolder(slot.first, slot.listedId)) listing->id = search->folderId();
  FindData data;
  for (;;) {
    // A stopped walk takes nothing more: the read ends here, and what it holds goes with the slot.
    if (stopping_) return;
    if (slot.entriesHeld >= limits_.entriesPerListing || !reserveEntry()) {
      if (reserve(openListings_, limits_.openListings)) {
        slot.keptOpen = true;
        listing->rest = std::move(search.object);
        break;
      }
      // What it read goes: the walk reads the folder again when it comes to it.
      heldEntries_ -= slot.entriesHeld;
      slot.entriesHeld = 0;
      slot.readAgain = true;
      return;
    }
    ++slot.entriesHeld;
    if (!search->next(data)) {
      listing->endError_ = search->endError();
      break;
    }
    listing->entries.push_back(std::move(data));
  }
  slot.listing = std::move(listing);
}

}  // namespace kestrin
