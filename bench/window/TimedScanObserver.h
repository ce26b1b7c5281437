// The window's own part of a scan, by kind of work: the window's scan observer wrapped, each of
// its calls timed.
#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>

#include "scan/FolderScan.h"

namespace kestrin::bench {

// How often and how long the window's observer was called during one scan.
struct ScanWindowCosts {
  struct Share {
    std::uint32_t calls = 0;
    double seconds = 0;
  };
  Share start;        // lock, busy panel shown, list emptied
  Share folderLabel;  // the folder label given the folder that begins, and painted
  Share pump;         // row count given to the list, pending messages handled with their paints
  Share other;        // folders listed or not read, any other call but rows and stops

  double total() const { return start.seconds + folderLabel.seconds + pump.seconds + other.seconds; }
};

// Passes every call on to `window` (the window's own observer) and adds its time to `costs`.
class TimedScanObserver final : public ScanObserver {
 public:
  TimedScanObserver(ScanObserver& window, ScanWindowCosts& costs) : window_(window), costs_(costs) {}

  void scanStarted(const WideString& root) override {
    timed(costs_.start, [&] { window_.scanStarted(root); });
  }
  void folderStarted(const ResultFolder& folder) override {
    timed(costs_.folderLabel, [&] { window_.folderStarted(folder); });
  }
  void folderNotRead(const WideString& path, std::uint32_t error) override {
    timed(costs_.other, [&] { window_.folderNotRead(path, error); });
  }
  // Passed on untimed, as stopRequested() is: they come for every entry, and two clock readings
  // an entry would weigh on the window's side of the comparison. The label that a row shows now
  // and then is counted from the label's own messages (PaintWatch).
  void rowAdded(std::size_t index) override { window_.rowAdded(index); }
  void folderListed() override {
    timed(costs_.other, [&] { window_.folderListed(); });
  }
  void pump() override {
    timed(costs_.pump, [&] { window_.pump(); });
  }
  void stillWorking() override {
    timed(costs_.other, [&] { window_.stillWorking(); });
  }
  void entryDone(std::size_t done, std::size_t total) override {
    timed(costs_.other, [&] { window_.entryDone(done, total); });
  }
  bool stopRequested() override { return window_.stopRequested(); }

 private:
  template <class Call>
  static void timed(ScanWindowCosts::Share& share, Call&& call) {
    const auto start = std::chrono::steady_clock::now();
    call();
    ++share.calls;
    share.seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }

  ScanObserver& window_;
  ScanWindowCosts& costs_;
};

}  // namespace kestrin::bench
