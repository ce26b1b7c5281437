// "Fix Selected Files" in the real window on 10,000 selected rows with invalid times among 200,000
// listed, and the fix core alone on the same rows, against the bare calls that the repair of those
// files needs (open, read the times, write them, close), in one run: each side goes first in turn,
// and the medians of the per-round ratios are printed. Every side starts from the same state: the
// files dated 2099 and the tree just scanned into the window. Also how much of the command the
// list's update takes, and the binding's confirmed calls alone for the same files
// (bench/ConfirmedCalls.h): the part of the gap that is the confirmation's own. The figures are
// printed, not judged.
//   DISPLAY=:N wine64 kestrin_fix_bench.exe [--folders N] [--files N] [--every N] [--runs N]
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchTree.h"
#include "app/MainWindow.h"
#include "app/WideText.h"
#include "bench/AnswerTimer.h"
#include "bench/BenchFiles.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/ConfirmedCalls.h"
#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/ExtendedPath.h"
#include "repair/FixCommand.h"
#include "repair/JournalWriter.h"
#include "scan/FolderScan.h"
#include "scan/ValidityRules.h"
#include "ui/Application.h"

namespace {

using namespace kestrin::bench;
using kestrin::MainWindow;

// Dates the files in 2099 again, so that the next scan lists them and the next repair has work.
void Break(const std::vector<std::wstring>& paths) {
  const FILETIME future = MidYear(2099);
  for (const std::wstring& path : paths) {
    const HANDLE file = CreateFileW(path.c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
    if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file of the tree");
    SetFileTime(file, &future, nullptr, &future);
    CloseHandle(file);
  }
}

// What the repair of the files needs of the system and nothing more: open, read, write, close.
double BareCalls(const std::vector<std::wstring>& paths) {
  const FILETIME valid = MidYear(2010);
  return Seconds([&] {
    for (const std::wstring& path : paths) {
      const HANDLE file =
          CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_WRITE, nullptr, OPEN_EXISTING, 0, nullptr);
      if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open a file of the tree");
      FILETIME creation, access, write;
      GetFileTime(file, &creation, &access, &write);
      SetFileTime(file, &valid, &access, &valid);
      CloseHandle(file);
    }
  });
}

// The fix core alone on the same rows, with no window: the tree scanned into a table of its own;
// with its journal (written to the temp folder, as the window writes its own) or without one.
double CoreFix(const std::wstring& root, int every, std::size_t& fixed, bool withJournal) {
  kestrin::Win32FileSystem fs;
  kestrin::Win32SystemMessages messages;
  kestrin::ResultTable table;
  kestrin::ScanObserver quiet;
  kestrin::ScanFolder(fs, kestrin::FromWide(root), kestrin::ScanOptions{}, table, quiet);
  std::vector<std::size_t> selected;
  for (std::size_t row = 0; row < table.size(); row += static_cast<std::size_t>(every)) selected.push_back(row);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring journalPath = std::wstring(temp) + L"kestrin-bench-journal.txt";
  DeleteFileW(journalPath.c_str());
  kestrin::JournalWriter journal(fs, kestrin::FromWide(journalPath), table.root(), fs.localTime());
  return Seconds([&] {
    const auto facts = kestrin::ProbeVolume(fs, table.root());
    if (!facts) throw std::runtime_error("the tree's volume does not answer");
    fixed = kestrin::FixSelectedRows(kestrin::FixServices{fs, messages, withJournal ? &journal : nullptr}, table,
                                     selected, *facts, kestrin::FixOptions{})
                .size();
  });
}

class Bench {
 public:
  Bench(MainWindow& form, std::wstring root, int every) : form_(form), root_(std::move(root)), every_(every) {}

  // Scans the tree into the window and selects every `every_`th row; the selected rows' files.
  void prepare() {
    form_.folderBox.setText(root_);
    SendMessageW(form_.searchButton.handle(), BM_CLICK, 0, 0);
    listed_ = form_.results().size();
    selected_.clear();
    paths_.clear();
    for (std::size_t row = 0; row < listed_; row += static_cast<std::size_t>(every_)) {
      selected_.push_back(row);
      paths_.push_back(Native(kestrin::ExtendedLengthPath(form_.results().exactPath(row))));
    }
    form_.resultList.resetRows(listed_, selected_);
    UpdateWindow(form_.resultList.handle());
  }

  // "Fix Selected Files" as a click runs it, until the list has been painted.
  double command() {
    AnswerTimer answers(form_.handle());
    const double seconds = Seconds([&] {
      SendMessageW(form_.fixButton.handle(), BM_CLICK, 0, 0);
      UpdateWindow(form_.resultList.handle());
    });
    longestAnswerMs_ = std::max(longestAnswerMs_, answers.stop());
    return seconds;
  }
  // The longest the window kept a message waiting during any of the commands.
  double longestAnswerMs() const { return longestAnswerMs_; }

  // The list's part of the command, on the same list in the same state: the selection read, the
  // new count told, the selection that stayed restored, and the paint.
  struct ListTimes {
    double read = 0, reset = 0, paint = 0;
    double total() const { return read + reset + paint; }
  };
  ListTimes listUpdate(std::size_t remaining) {
    form_.resultList.resetRows(listed_, selected_);
    UpdateWindow(form_.resultList.handle());
    ListTimes times;
    std::vector<std::size_t> selected;
    times.read = Seconds([&] { selected = form_.resultList.selectedRows(); });
    times.reset = Seconds([&] { form_.resultList.resetRows(remaining, {}); });
    times.paint = Seconds([&] { UpdateWindow(form_.resultList.handle()); });
    if (selected.size() != selected_.size()) throw std::runtime_error("the selection was not as set");
    return times;
  }

  const std::vector<std::wstring>& paths() const { return paths_; }
  std::size_t listed() const { return listed_; }

 private:
  static std::wstring Native(const kestrin::WideString& text) { return std::wstring(text.begin(), text.end()); }

  MainWindow& form_;
  std::wstring root_;
  int every_;
  std::size_t listed_ = 0;
  std::vector<std::size_t> selected_;
  std::vector<std::wstring> paths_;
  double longestAnswerMs_ = 0;
};

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    kestrin::bench::TreeShape shape{800, 250};
    shape.folders = ArgValue(argc, argv, L"--folders", shape.folders);
    shape.filesPerFolder = ArgValue(argc, argv, L"--files", shape.filesPerFolder);
    const int every = ArgValue(argc, argv, L"--every", 20);
    const int runs = ArgValue(argc, argv, L"--runs", 9);
    const std::wstring root = kestrin::bench::PrepareTree(shape);

    kestrin::ui::Application application;
    MainWindow* form = &ShowMainWindow(application);

    Bench bench(*form, root, every);
    // Warm-up: the tree into the file cache, the code into memory.
    bench.prepare();
    BareCalls(bench.paths());
    Break(bench.paths());

    std::vector<double> commandTimes, coreTimes, bareTimes, listTimes, ratios, coreRatios, journalShares,
        confirmedRatios;
    std::size_t fixedRows = 0, coreFixed = 0;
    for (int run = 0; run < runs; ++run) {
      double command = 0, core = 0, bare = 0, unjournaled = 0, confirmed = 0;
      const auto runCommand = [&] {
        bench.prepare();
        const std::size_t before = form->results().size();
        command = bench.command();
        fixedRows = before - form->results().size();
        const auto list = bench.listUpdate(form->results().size());
        listTimes.push_back(list.total());
        std::printf("  list: read the selection %.4f s, new count and selection %.4f s, paint %.4f s\n", list.read,
                    list.reset, list.paint);
        Break(bench.paths());
      };
      // The same scan before each side, so that each finds the files as a scan leaves them.
      const auto runCore = [&] {
        core = CoreFix(root, every, coreFixed, true);
        Break(bench.paths());
      };
      const auto runUnjournaled = [&] {
        std::size_t ignored = 0;
        unjournaled = CoreFix(root, every, ignored, false);
        Break(bench.paths());
      };
      const auto runBare = [&] {
        bench.prepare();
        bare = BareCalls(bench.paths());
        Break(bench.paths());
      };
      const auto runConfirmed = [&] {
        bench.prepare();
        confirmed = RedateConfirmed(ExtendedPaths(bench.paths()), MidYear(2010));
        Break(bench.paths());
      };
      // Each side goes first in turn, so that none always finds the cache another left.
      const std::function<void()> sides[] = {runCommand, runCore, runBare, runUnjournaled, runConfirmed};
      for (int side = 0; side < 5; ++side) sides[(run + side) % 5]();
      commandTimes.push_back(command);
      coreTimes.push_back(core);
      bareTimes.push_back(bare);
      ratios.push_back(command / bare);
      coreRatios.push_back(core / bare);
      journalShares.push_back((core - unjournaled) / command);
      confirmedRatios.push_back(confirmed / bare);
      std::printf(
          "run %d: command %.3f s (list %.4f s), core alone %.3f s (without its journal %.3f s), bare calls %.3f s, "
          "ratio %.3f (core %.3f, confirmed calls %.3f)\n",
          run + 1, command, listTimes.back(), core, unjournaled, bare, command / bare, core / bare, confirmed / bare);
    }

    std::printf(
        "tree: %d folders x %d files; rows listed %zu, selected %zu, fixed by the command %zu, by the core %zu\n",
        shape.folders, shape.filesPerFolder, bench.listed(), bench.paths().size(), fixedRows, coreFixed);
    std::printf("median time: command %.3f s, core alone %.3f s, bare calls %.3f s, list update %.4f s\n",
                Median(commandTimes), Median(coreTimes), Median(bareTimes), Median(listTimes));
    std::printf("median ratio command / bare calls: %.3f (goal at most 1.2); core alone / bare calls: %.3f\n",
                Median(ratios), Median(coreRatios));
    std::printf("median ratio of the binding's confirmed calls alone / bare calls: %.3f\n", Median(confirmedRatios));
    std::printf("journal / command: %.1f %% (the core with its journal less the core without, side by side)\n",
                100 * Median(journalShares));
    std::printf("list update / command: %.1f %% (goal at most 5 %%)\n",
                100.0 * Median(listTimes) / Median(commandTimes));
    std::printf("longest wait for the window's answer during the commands: %.0f ms (goal at most 200 ms)\n",
                bench.longestAnswerMs());
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
}
