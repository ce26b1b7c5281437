// The scan as the window runs it, from "Begin Search" to the end with every row in the list,
// against the scan core alone with an observer that does nothing, on the same tree of 100,000
// listed files: where the window's own time goes, and the longest time in which the screen showed
// nothing new of the busy label or the list; then what the list's rows take in memory. Runs
// alternate after a warm-up; the figures are printed, not judged.
//   DISPLAY=:N wine64 kestrin_window_bench.exe [--folders N] [--files N] [--runs N] [--watches N]
#include <windows.h>
// After windows.h, which it needs.
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "BenchTree.h"
#include "CountingHeap.h"
#include "PaintWatch.h"
#include "ScreenWatch.h"
#include "TimedScanObserver.h"
#include "app/MainWindow.h"
#include "app/WideText.h"
#include "bench/AnswerTimer.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bindings/win32/Win32FileSystem.h"
#include "scan/FolderScan.h"
#include "ui/Application.h"

namespace {

using namespace kestrin::bench;
using kestrin::MainWindow;
using kestrin::bench::PaintWatch;
using kestrin::bench::ScanWindowCosts;
using kestrin::bench::TimedScanObserver;

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

// "Begin Search" as a person clicks it: the button's click goes through the window's message
// handling to the handler, which returns when the scan has ended.
double WindowScan(MainWindow& form, const std::wstring& root) {
  form.folderBox.setText(root);
  return Seconds([&] { SendMessageW(form.searchButton.handle(), BM_CLICK, 0, 0); });
}

// One scan in the window: its time, where the window's own part of it went, and what the scan
// left to paint after it had returned.
struct WindowRound {
  Clock::time_point start, end;
  double seconds = 0;
  double paintsLeft = 0;
  double longestAnswerMs = 0;  // the longest the window kept a message waiting during the scan
  ScanWindowCosts costs;
  PaintWatch::Seen watched;
};

WindowRound WatchedWindowScan(MainWindow& form, PaintWatch& watch, const std::wstring& root) {
  form.folderBox.setText(root);
  watch.clear();
  WindowRound round;
  form.wrapScanObserver = [&round](kestrin::ScanObserver& window) {
    return std::make_unique<TimedScanObserver>(window, round.costs);
  };
  AnswerTimer answers(form.handle());
  round.start = Clock::now();
  SendMessageW(form.searchButton.handle(), BM_CLICK, 0, 0);
  round.end = Clock::now();
  round.longestAnswerMs = answers.stop();
  round.seconds = SecondsBetween(round.start, round.end);
  form.wrapScanObserver = nullptr;
  round.watched = watch.seen();
  // Work put off until the window next handles its messages would not show in the time above.
  round.paintsLeft = Seconds([] { kestrin::ui::Application::current().processMessages(); });
  return round;
}

// The scan core with an observer that does nothing. Like the window, it keeps one file system
// and one table from scan to scan: each scan frees the rows of the one before, and fills a table
// that has room for them already. A fresh table each time would pay for fresh memory instead,
// 0.1 s of 0.8 here, and make the window look cheaper than it is.
class CoreScanner {
 public:
  double scan(const std::wstring& root) {
    return Seconds([&] { kestrin::ScanFolder(fs_, kestrin::FromWide(root), kestrin::ScanOptions{}, table_, quiet_); });
  }
  std::size_t rows() const { return table_.size(); }

 private:
  kestrin::Win32FileSystem fs_;
  kestrin::ResultTable table_;
  kestrin::ScanObserver quiet_;
};

// One line of the breakdown: the median over the rounds of a time and of a number of calls.
void PrintShare(const std::vector<WindowRound>& rounds, const char* what,
                const std::function<std::pair<double, double>(const WindowRound&)>& pick) {
  std::vector<double> seconds, calls;
  for (const WindowRound& round : rounds) {
    const auto [count, time] = pick(round);
    calls.push_back(count);
    seconds.push_back(time);
  }
  std::printf("  %-52s %7.1f ms %6.0f calls\n", what, Median(seconds) * 1000, Median(calls));
}

std::function<std::pair<double, double>(const WindowRound&)> Part(ScanWindowCosts::Share ScanWindowCosts::*part) {
  return [part](const WindowRound& round) {
    const ScanWindowCosts::Share& share = round.costs.*part;
    return std::pair{static_cast<double>(share.calls), share.seconds};
  };
}

std::function<std::pair<double, double>(const WindowRound&)> Seen(PaintWatch::Tally PaintWatch::Seen::*part) {
  return [part](const WindowRound& round) {
    const PaintWatch::Tally& tally = round.watched.*part;
    return std::pair{static_cast<double>(tally.count), tally.seconds};
  };
}

void PrintBreakdown(const std::vector<WindowRound>& rounds, const std::vector<double>& coreTimes) {
  std::printf("where the window's own time goes (median of the rounds):\n");
  PrintShare(rounds, "lock, busy panel shown, list emptied", Part(&ScanWindowCosts::start));
  PrintShare(rounds, "folder label, as folders begin", Part(&ScanWindowCosts::folderLabel));
  PrintShare(rounds, "pumps: row count, messages and their paints", Part(&ScanWindowCosts::pump));
  PrintShare(rounds, "folders listed or not read", Part(&ScanWindowCosts::other));
  PrintShare(rounds, "all of the above", [](const WindowRound& round) { return std::pair{0.0, round.costs.total()}; });
  std::vector<double> rest;
  for (std::size_t i = 0; i < rounds.size(); ++i) {
    rest.push_back(rounds[i].seconds - coreTimes[i] - rounds[i].costs.total());
  }
  std::printf("  %-52s %7.1f ms\n", "the rest: window - core alone - all of the above (unlock among it)",
              Median(rest) * 1000);
  std::printf("the same scans seen from the controls (inside the shares above):\n");
  PrintShare(rounds, "folder label: WM_SETTEXT", Seen(&PaintWatch::Seen::labelTexts));
  PrintShare(rounds, "folder label: WM_PAINT", Seen(&PaintWatch::Seen::labelPaints));
  PrintShare(rounds, "busy panel: WM_PAINT (its label aside)", Seen(&PaintWatch::Seen::panelPaints));
  PrintShare(rounds, "list: WM_PAINT", Seen(&PaintWatch::Seen::listPaints));
  PrintShare(rounds, "list: cell texts", Seen(&PaintWatch::Seen::cellTexts));
  PrintShare(rounds, "list: WM_NCPAINT (edge and scroll bars)", Seen(&PaintWatch::Seen::listFramePaints));
  PrintShare(rounds, "list's column headers: WM_PAINT", Seen(&PaintWatch::Seen::headerPaints));
  PrintShare(rounds, "list: LVM_SETITEMCOUNT", Seen(&PaintWatch::Seen::rowCounts));
  PrintShare(rounds, "list: LVM_DELETEALLITEMS", Seen(&PaintWatch::Seen::listClears));
  PrintShare(rounds, "left to paint after the scan returned (not timed)", [](const WindowRound& round) {
    return std::pair{0.0, round.paintsLeft};
  });
}

// Scans with the screen watched: the longest time in which the list's part of the screen (the
// busy panel lies on it) showed nothing new. Apart from the timed rounds, as the watching thread
// takes time of its own.
void PrintLongestStill(MainWindow& form, PaintWatch& watch, const std::wstring& root, int watches) {
  std::vector<double> stills;
  double lookInterval = 0;
  for (int i = 0; i < watches; ++i) {
    RECT list{};
    GetWindowRect(form.resultList.handle(), &list);
    kestrin::bench::ScreenWatch screen(list);
    const WindowRound round = WatchedWindowScan(form, watch, root);
    screen.stop();
    const kestrin::bench::ScreenWatch::Still still = screen.longestStill(round.start, round.end);
    stills.push_back(still.seconds());
    lookInterval = std::max(lookInterval, screen.meanLookInterval());
    std::printf(
        "watched scan %d: %.3f s, %zu changes on screen, longest time without one %.0f ms (from %.0f ms "
        "after the click)\n",
        i + 1, round.seconds, screen.changesSeen(), still.seconds() * 1000,
        SecondsBetween(round.start, still.start) * 1000);
  }
  std::printf(
      "longest time during a scan in which the screen showed nothing new of the busy label or the list: "
      "median %.0f ms, worst %.0f ms (goal at most 300; the screen looked at every %.1f ms)\n",
      Median(stills) * 1000, *std::max_element(stills.begin(), stills.end()) * 1000, lookInterval * 1000);
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    kestrin::bench::TreeShape shape;
    shape.folders = ArgValue(argc, argv, L"--folders", shape.folders);
    shape.filesPerFolder = ArgValue(argc, argv, L"--files", shape.filesPerFolder);
    const int runs = ArgValue(argc, argv, L"--runs", 5);
    const int watches = ArgValue(argc, argv, L"--watches", 3);
    const std::wstring root = kestrin::bench::PrepareTree(shape);

    kestrin::ui::Application application;
    MainWindow* form = &ShowMainWindow(application);
    PaintWatch watch(*form);

    // Warm-up: the tree into the file cache, the code into memory.
    CoreScanner core;
    WatchedWindowScan(*form, watch, root);
    core.scan(root);
    const std::size_t windowRows = form->results().size();
    const std::size_t listRows = form->resultList.rowCount();
    const std::size_t coreRows = core.rows();

    std::vector<double> windowTimes, coreTimes, ratios;
    std::vector<WindowRound> rounds;
    for (int run = 0; run < runs; ++run) {
      WindowRound window;
      double coreTime = 0;
      // Alternate which goes first, so that neither always finds the cache the other left.
      if (run % 2 == 0) {
        window = WatchedWindowScan(*form, watch, root);
        coreTime = core.scan(root);
      } else {
        coreTime = core.scan(root);
        window = WatchedWindowScan(*form, watch, root);
      }
      rounds.push_back(window);
      windowTimes.push_back(window.seconds);
      coreTimes.push_back(coreTime);
      ratios.push_back(window.seconds / coreTime);
      std::printf("run %d: window %.3f s, core %.3f s, ratio %.3f; the window's own calls %.1f ms\n", run + 1,
                  window.seconds, coreTime, window.seconds / coreTime, window.costs.total() * 1000);
    }

    std::printf("tree: %d folders x %d files; rows listed: window %zu (list shows %zu), core %zu\n", shape.folders,
                shape.filesPerFolder, windowRows, listRows, coreRows);
    std::printf("median time: window %.3f s, core alone %.3f s\n", Median(windowTimes), Median(coreTimes));
    std::printf("median ratio window / core: %.3f (goal at most 1.25)\n", Median(ratios));
    double longestAnswerMs = 0;
    for (const WindowRound& round : rounds) longestAnswerMs = std::max(longestAnswerMs, round.longestAnswerMs);
    std::printf("longest wait for the window's answer during the scans: %.0f ms (goal at most 200 ms)\n",
                longestAnswerMs);
    PrintBreakdown(rounds, coreTimes);
    PrintLongestStill(*form, watch, root, watches);

    // Memory: a fresh window, so that no earlier scan's capacity hides the growth.
    auto fresh = std::make_unique<MainWindow>();
    fresh->show(SW_SHOWNORMAL);
    application.processMessages();
    const std::size_t heapBefore = kestrin::bench::LiveHeapBytes();
    const std::size_t privateBefore = PrivateBytes();
    WindowScan(*fresh, root);
    const std::size_t heapAfter = kestrin::bench::LiveHeapBytes();
    const std::size_t privateAfter = PrivateBytes();
    const double rows = static_cast<double>(fresh->results().size());
    std::printf("memory of the list's rows at %zu rows:\n", fresh->results().size());
    std::printf("  heap growth through operator new: %.1f bytes per row (goal at most 200)\n",
                static_cast<double>(heapAfter - heapBefore) / rows);
    std::printf("  the table's own count (ResultTable::memoryBytes): %.1f bytes per row\n",
                static_cast<double>(fresh->results().memoryBytes()) / rows);
    std::printf("  process private bytes growth (list view included): %.1f bytes per row\n",
                (static_cast<double>(privateAfter) - static_cast<double>(privateBefore)) / rows);

    // Ctrl+A over the whole list, as the key press handler does it.
    const double selectAll = Seconds([&] {
      wchar_t key = 1;
      fresh->onKeyTyped(key);
    });
    std::printf("Ctrl+A: %zu rows selected in %.3f s; Delete enabled: %s\n", fresh->resultList.selectedCount(),
                selectAll, fresh->deleteButton.enabled() ? "yes" : "no");
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
}
