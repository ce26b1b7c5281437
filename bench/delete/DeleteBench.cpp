// The delete command in the real window against the bare delete calls, side by side: 10,000
// selected rows among 200,000 listed, every twentieth row, so the removed rows lie spread over the
// whole list. The command is timed from its walk to the list repainted (its box aside); the bare
// loop is DeleteFileW over the same files' paths, made beforehand. The list update is timed by
// itself on the same list in the same state: 200,000 rows with the same 10,000 selected, told what
// the command tells it, and repainted. Two more sides show what of the command's cost is the
// system's (bench/ConfirmedCalls.h): the same files deleted through handles alone, and through the
// binding's confirmed calls. Each side goes first in turn from round to round; the files are made
// anew before each measurement, untimed. The figures are printed, not judged.
//   DISPLAY=:N wine64 kestrin_delete_bench.exe [--folders N] [--files N] [--rounds N]
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cwchar>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/MainWindow.h"
#include "app/WideText.h"
#include "bench/AnswerTimer.h"
#include "bench/BenchFiles.h"
#include "bench/BenchSupport.h"
#include "bench/BenchWindow.h"
#include "bench/ConfirmedCalls.h"
#include "bindings/win32/Win32Handle.h"
#include "ui/Application.h"

namespace {

using namespace kestrin::bench;
using kestrin::MainWindow;

// One file in this many is deleted.
constexpr int kDeletedEvery = 20;

void MakeListedFile(const std::wstring& path) {
  static const FILETIME future = MidYear(2099);
  MakeDatedFile(path, future);
}

// `folders` folders of `files` files, each dated 2099 so that every one is listed. The files that
// the measurements delete are made anew before each; the others are made once and kept.
class BenchTree {
 public:
  BenchTree(int folders, int files) {
    wchar_t temp[MAX_PATH + 1];
    if (!GetTempPathW(MAX_PATH + 1, temp)) throw std::runtime_error("no temp folder");
    root_ = std::wstring(temp) + L"kestrin-delete-bench-" + std::to_wstring(folders) + L"x" + std::to_wstring(files) +
            L"\\";
    for (int f = 0; f < folders; ++f) {
      for (int i = 0; i < files; ++i) {
        wchar_t name[48];
        std::swprintf(name, 48, L"folder%03d\\photo%04d.jpg", f, i);
        (i % kDeletedEvery == kDeletedEvery / 2 ? deleted_ : kept_).push_back(root_ + name);
      }
    }
    // Written last: its presence says the kept files are complete. It carries a valid date.
    const std::wstring marker = root_ + L"complete.mark";
    if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return;
    std::fwprintf(stderr, L"Making %zu files in %ls (once)...\n", kept_.size(), root_.c_str());
    CreateDirectoryW(root_.c_str(), nullptr);
    for (int f = 0; f < folders; ++f) {
      wchar_t folder[32];
      std::swprintf(folder, 32, L"folder%03d", f);
      CreateDirectoryW((root_ + folder).c_str(), nullptr);
    }
    for (const auto& path : kept_) MakeListedFile(path);
    kestrin::win32::FileHandle file(
        CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
  }

  const std::wstring& root() const { return root_; }
  const std::vector<std::wstring>& deleted() const { return deleted_; }
  std::size_t listed() const { return kept_.size() + deleted_.size(); }

  void makeDeletedFiles() const {
    for (const auto& path : deleted_) MakeListedFile(path);
  }
  bool deletedFilesGone() const {
    return std::all_of(deleted_.begin(), deleted_.end(), [](const std::wstring& path) {
      return GetFileAttributesW(path.c_str()) == INVALID_FILE_ATTRIBUTES;
    });
  }

 private:
  std::wstring root_;
  std::vector<std::wstring> kept_;
  std::vector<std::wstring> deleted_;
};

// The tree listed in the window with the rows of the files to delete selected, as a person leaves
// it before answering the box with Yes.
void ListAndSelect(kestrin::ui::Application& application, MainWindow& form, const BenchTree& tree) {
  form.folderBox.setText(tree.root());
  SendMessageW(form.searchButton.handle(), BM_CLICK, 0, 0);
  const kestrin::ResultTable& rows = form.results();
  if (rows.size() != tree.listed()) throw std::runtime_error("the scan did not list the whole tree");
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED;
  item.state = LVIS_SELECTED;
  for (std::size_t row = 0; row < rows.size(); ++row) {
    const kestrin::WideView name = rows.row(row).name();
    const std::size_t number = std::wcstoul(kestrin::ToWide(name.substr(5, 4)).c_str(), nullptr, 10);
    if (number % kDeletedEvery == kDeletedEvery / 2) {
      SendMessageW(form.resultList.handle(), LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
    }
  }
  if (form.resultList.selectedCount() != tree.deleted().size()) throw std::runtime_error("wrong rows selected");
  application.processMessages();
}

// The longest the window kept a message waiting during any of the commands.
double g_longestAnswerMs = 0;

double TimeCommand(kestrin::ui::Application& application, MainWindow& form, const BenchTree& tree) {
  tree.makeDeletedFiles();
  ListAndSelect(application, form, tree);
  AnswerTimer answers(form.handle());
  const auto start = Clock::now();
  form.deleteSelectedFiles();
  // The repaint that the list update asked for belongs to the command.
  application.processMessages();
  const double seconds = SecondsSince(start);
  g_longestAnswerMs = std::max(g_longestAnswerMs, answers.stop());
  if (form.results().size() != tree.listed() - tree.deleted().size() || form.resultList.selectedCount() != 0 ||
      form.resultList.rowCount() != form.results().size() || !tree.deletedFilesGone()) {
    throw std::runtime_error("the command did not delete exactly the selected files");
  }
  return seconds;
}

// What the command does to the list once its walk has removed the rows: the count told once and
// the selection of the rows that stayed (none) restored, then the repaint. Timed apart from the
// walk, since the window's list cannot be watched from inside the command without slowing every
// message it gets.
double TimeListUpdate(kestrin::ui::Application& application, MainWindow& form, const BenchTree& tree) {
  tree.makeDeletedFiles();
  ListAndSelect(application, form, tree);
  const auto start = Clock::now();
  form.resultList.resetRows(tree.listed() - tree.deleted().size(), {});
  application.processMessages();
  const double seconds = SecondsSince(start);
  if (form.resultList.selectedCount() != 0) throw std::runtime_error("the list update left rows selected");
  return seconds;
}

double TimeBareLoop(const BenchTree& tree) {
  tree.makeDeletedFiles();
  const auto start = Clock::now();
  for (const auto& path : tree.deleted()) DeleteFileW(path.c_str());
  const double seconds = SecondsSince(start);
  if (!tree.deletedFilesGone()) throw std::runtime_error("the bare loop did not delete every file");
  return seconds;
}

// One of the reference loops over the files the command deletes, in their extended-length form.
double TimeReference(const BenchTree& tree, const std::vector<kestrin::WideString>& paths,
                     double (*loop)(const std::vector<kestrin::WideString>&)) {
  tree.makeDeletedFiles();
  const double seconds = loop(paths);
  if (!tree.deletedFilesGone()) throw std::runtime_error("a reference loop did not delete every file");
  return seconds;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  try {
    const int folders = ArgValue(argc, argv, L"--folders", 200);
    const int files = ArgValue(argc, argv, L"--files", 1000);
    const int rounds = ArgValue(argc, argv, L"--rounds", 7);
    const BenchTree tree(folders, files);

    kestrin::ui::Application application;
    MainWindow* form = &ShowMainWindow(application);

    // Warm-up: the tree into the file cache, the code into memory.
    TimeCommand(application, *form, tree);
    TimeBareLoop(tree);

    const std::vector<kestrin::WideString> extended = ExtendedPaths(tree.deleted());
    std::vector<double> commands, bares, lists, ratios, shares, handleRatios, confirmedRatios;
    for (int round = 0; round < rounds; ++round) {
      double command = 0, bare = 0, handles = 0, confirmed = 0;
      const std::function<void()> sides[] = {
          [&] { command = TimeCommand(application, *form, tree); },
          [&] { bare = TimeBareLoop(tree); },
          [&] { handles = TimeReference(tree, extended, DeleteThroughHandles); },
          [&] { confirmed = TimeReference(tree, extended, DeleteConfirmed); },
      };
      // Each side goes first in turn, so that none always finds the state another left.
      for (int side = 0; side < 4; ++side) sides[(round + side) % 4]();
      const double list = TimeListUpdate(application, *form, tree);
      commands.push_back(command);
      bares.push_back(bare);
      lists.push_back(list);
      ratios.push_back(command / bare);
      shares.push_back(list / command);
      handleRatios.push_back(handles / bare);
      confirmedRatios.push_back(confirmed / bare);
      std::printf(
          "round %d: command %.3f s, bare deletes %.3f s, ratio %.3f; through handles alone %.3f, confirmed calls "
          "%.3f of the bare deletes; list update %.4f s, %.2f%% of the command\n",
          round + 1, command, bare, command / bare, handles / bare, confirmed / bare, list, 100.0 * list / command);
    }

    std::printf("%zu selected rows deleted among %zu listed\n", tree.deleted().size(), tree.listed());
    std::printf("median time: command %.3f s, bare deletes %.3f s, list update %.4f s\n", Median(commands),
                Median(bares), Median(lists));
    std::printf("median ratio command / bare deletes: %.3f (goal at most 1.2)\n", Median(ratios));
    std::printf(
        "median ratio to the bare deletes of the deletes through handles alone: %.3f; of the confirmed calls: %.3f\n",
        Median(handleRatios), Median(confirmedRatios));
    std::printf("median share of the list update in the command: %.2f%% (goal at most 5%%)\n", 100.0 * Median(shares));
    std::printf("longest wait for the window's answer during the commands: %.0f ms (goal at most 200 ms)\n",
                g_longestAnswerMs);
    return 0;
  } catch (const std::exception& failure) {
    std::fprintf(stderr, "benchmark failed: %s\n", failure.what());
    return 1;
  }
}
