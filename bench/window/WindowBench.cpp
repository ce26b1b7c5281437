// The scan as the window runs it, from "Begin Search" to the end with every row in the list,
// against the scan core alone with an observer that does nothing, on the same tree of 100,000
// listed files; and what the list's rows take in memory. Runs alternate after a warm-up; the
// figures are printed, not judged.
//   DISPLAY=:N wine64 kestrin_window_bench.exe [--folders N] [--files N] [--runs N]
#include <windows.h>
#include <psapi.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <memory>
#include <string>
#include <vector>

#include "BenchTree.h"
#include "CountingHeap.h"
#include "app/Kestrin01.h"
#include "app/WideText.h"
#include "platform/Win32FileSystem.h"
#include "scan/FolderScan.h"
#include "ui/Application.h"

namespace {

using Clock = std::chrono::steady_clock;
using kestrin::TfrmKestrin;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

template <class Fn>
double Seconds(Fn&& fn) {
  const auto start = Clock::now();
  fn();
  return std::chrono::duration<double>(Clock::now() - start).count();
}

std::size_t PrivateBytes() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  return K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters) ? counters.PagefileUsage : 0;
}

// "Begin Search" as a person clicks it: the button's click goes through the window's message
// handling to the handler, which returns when the scan has ended.
double WindowScan(TfrmKestrin& form, const std::wstring& root) {
  form.tbFolder.setText(root);
  return Seconds([&] { SendMessageW(form.btnScan.handle(), BM_CLICK, 0, 0); });
}

double CoreScan(const std::wstring& root, std::size_t& rows) {
  kestrin::Win32FileSystem fs;
  kestrin::ResultTable table;
  kestrin::ScanObserver quiet;
  const double seconds =
      Seconds([&] { kestrin::ScanFolder(fs, kestrin::FromWide(root), kestrin::ScanOptions{}, table, quiet); });
  rows = table.size();
  return seconds;
}

int ArgValue(int argc, wchar_t** argv, const wchar_t* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::wcscmp(argv[i], name) == 0) return std::max(1, _wtoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    kestrin::bench::TreeShape shape;
    shape.folders = ArgValue(argc, argv, L"--folders", shape.folders);
    shape.filesPerFolder = ArgValue(argc, argv, L"--files", shape.filesPerFolder);
    const int runs = ArgValue(argc, argv, L"--runs", 5);
    const std::wstring root = kestrin::bench::PrepareTree(shape);

    kestrin::ui::Application application;
    application.setTitle(L"Kestrin");
    TfrmKestrin* form = nullptr;
    application.createForm(form);
    form->show(SW_SHOWNORMAL);
    application.processMessages();

    std::size_t coreRows = 0;
    // Warm-up: the tree into the file cache, the code into memory.
    WindowScan(*form, root);
    CoreScan(root, coreRows);
    const std::size_t windowRows = form->results().size();
    const std::size_t listRows = form->lvFiles.rowCount();

    std::vector<double> windowTimes, coreTimes, ratios;
    for (int run = 0; run < runs; ++run) {
      double window = 0, core = 0;
      // Alternate which goes first, so that neither always finds the cache the other left.
      if (run % 2 == 0) {
        window = WindowScan(*form, root);
        core = CoreScan(root, coreRows);
      } else {
        core = CoreScan(root, coreRows);
        window = WindowScan(*form, root);
      }
      windowTimes.push_back(window);
      coreTimes.push_back(core);
      ratios.push_back(window / core);
      std::printf("run %d: window %.3f s, core %.3f s, ratio %.3f\n", run + 1, window, core, window / core);
    }

    std::printf("tree: %d folders x %d files; rows listed: window %zu (list shows %zu), core %zu\n", shape.folders,
                shape.filesPerFolder, windowRows, listRows, coreRows);
    std::printf("median time: window %.3f s, core alone %.3f s\n", Median(windowTimes), Median(coreTimes));
    std::printf("median ratio window / core: %.3f (goal at most 1.25)\n", Median(ratios));

    // Memory: a fresh window, so that no earlier scan's capacity hides the growth.
    auto fresh = std::make_unique<TfrmKestrin>();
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
      fresh->FormKeyPress(key);
    });
    std::printf("Ctrl+A: %zu rows selected in %.3f s; Delete enabled: %s\n", fresh->lvFiles.selectedCount(), selectAll,
                fresh->btnDelete.enabled() ? "yes" : "no");
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
}
