// The scan core against the bare directory enumeration, side by side on the same tree.
//
//   kestrin_scan_bench [FOLDER] [--entries N] [--rounds N]
//
// Builds (once) a tree of N entries in a few hundred folders, one entry in twenty broken, then
// alternates the two measurements after a warm-up and prints the median time of each and their
// ratio. The bare loop is the naive use of the API: FindFirstFileW/FindNextFileW over every folder,
// recursing into subfolders, and nothing else. Each round also times the binding's listing alone
// (what the scan asks of Win32FileSystem, no rule), with and without the questions the walk may
// ask of a folder, and as the walk asks them, so that the binding's share of the scan shows beside
// the core's.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "bench/BenchSupport.h"
#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32Handle.h"
#include "scan/FolderScan.h"
#include "scan/ReadAhead.h"

namespace {

using namespace kestrin::bench;

constexpr int kTopFolders = 20;
constexpr int kSubFolders = 20;  // per top folder: 400 folders of files

std::wstring Folder(const std::wstring& root, int top, int sub) {
  return root + L"top" + std::to_wstring(top) + L"\\sub" + std::to_wstring(sub) + L"\\";
}

bool MakeTree(const std::wstring& root, long entries) {
  const std::wstring marker = root + L"complete-" + std::to_wstring(entries);
  if (GetFileAttributesW(marker.c_str()) != INVALID_FILE_ATTRIBUTES) return true;
  std::printf("Building a tree of %ld entries in %ls ...\n", entries, root.c_str());
  CreateDirectoryW(root.c_str(), nullptr);
  const long perFolder = entries / (kTopFolders * kSubFolders);
  SYSTEMTIME future{2099, 1, 5, 1, 0, 0, 0, 0};
  FILETIME futureTime;
  SystemTimeToFileTime(&future, &futureTime);
  long made = 0;
  for (int top = 0; top < kTopFolders; ++top) {
    CreateDirectoryW((root + L"top" + std::to_wstring(top)).c_str(), nullptr);
    for (int sub = 0; sub < kSubFolders; ++sub) {
      const std::wstring folder = Folder(root, top, sub);
      CreateDirectoryW(folder.c_str(), nullptr);
      for (long i = 0; i < perFolder; ++i, ++made) {
        // One entry in twenty is broken: a no-break space in its name, or a date in 2099.
        std::wstring name = L"photo_" + std::to_wstring(i) + L".jpg";
        if (made % 40 == 7) name.insert(5, 1, L'\u00A0');
        kestrin::win32::FileHandle file(
            CreateFileW((folder + name).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
        if (!file) {
          std::printf("cannot create %ls%ls (error %lu)\n", folder.c_str(), name.c_str(), GetLastError());
          return false;
        }
        if (made % 40 == 27) SetFileTime(file.get(), nullptr, nullptr, &futureTime);
      }
    }
  }
  kestrin::win32::FileHandle done(CreateFileW(marker.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  return true;
}

// The naive enumeration: every entry of every folder, nothing done with it.
long BareLoop(const std::wstring& folder) {
  long count = 0;
  WIN32_FIND_DATAW data;
  std::vector<std::wstring> subfolders;
  {
    kestrin::win32::FindHandle find(FindFirstFileW((L"\\\\?\\" + folder + L"*.*").c_str(), &data));
    if (!find) return 0;
    do {
      ++count;
      const bool dots = data.cFileName[0] == L'.' &&
                        (data.cFileName[1] == 0 || (data.cFileName[1] == L'.' && data.cFileName[2] == 0));
      if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !dots) {
        subfolders.push_back(folder + data.cFileName + L"\\");
      }
    } while (FindNextFileW(find.get(), &data));
  }
  for (const auto& sub : subfolders) count += BareLoop(sub);
  return count;
}

class Counter final : public kestrin::ScanObserver {};

// What each listing of BindingListing asks of its folder besides its entries. kAsTheScan asks
// its final path, and its identity only where its "." entry does not show it (as the walk does).
enum Questions : unsigned { kEntriesOnly = 0, kFinalPath = 1, kIdentity = 2, kBoth = 3, kAsTheScan = 4 };
constexpr unsigned kQuestionSets = 5;

// What the scan asks of the binding and nothing more: every folder listed through
// FileSystem::findFirst and next, depth first, and what `questions` names of each folder; no
// rule, no row. The scan core's time less the listing's as the scan asks is the core's own work;
// the listings' differences, what each question costs. `listedId` is the folder's ID in its
// parent's listing (0 for the scanned folder).
long BindingListing(kestrin::FileSystem& fs, const kestrin::WideString& folder, unsigned questions,
                    std::uint64_t listedId = 0) {
  long count = 0;
  kestrin::FindData data;
  std::vector<std::pair<kestrin::WideString, std::uint64_t>> subfolders;
  {
    const kestrin::Opened<kestrin::DirectorySearch> search = fs.findFirst(kestrin::SearchPattern(folder), data);
    if (!search) return 0;
    if (questions & kFinalPath || questions == kAsTheScan) (void)search->finalPath();
    if (questions & kIdentity) (void)search->folderId();
    if (questions == kAsTheScan && !kestrin::ListingShowsListedFolder(data, listedId)) (void)search->folderId();
    do {
      ++count;
      const bool dots = data.name == u"." || data.name == u"..";
      if ((data.attributes & kestrin::attr::kDirectory) && !dots) {
        subfolders.emplace_back(folder + data.name + u"\\", data.fileId);
      }
    } while (search->next(data));
  }
  for (const auto& [sub, id] : subfolders) count += BindingListing(fs, sub, questions, id);
  return count;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  std::wstring root;
  long entries = 200'000;
  int rounds = 7;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--entries" && i + 1 < argc) {
      entries = std::wcstol(argv[++i], nullptr, 10);
    } else if (arg == L"--rounds" && i + 1 < argc) {
      rounds = static_cast<int>(std::wcstol(argv[++i], nullptr, 10));
    } else {
      root = arg;
    }
  }
  if (root.empty()) {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    root = std::wstring(temp) + L"kestrin-bench";
  }
  if (root.back() != L'\\') root += L'\\';
  if (!MakeTree(root, entries)) return 1;

  kestrin::Win32FileSystem fs;
  const kestrin::WideString folder(reinterpret_cast<const char16_t*>(root.c_str()));
  std::vector<double> core, bare, ratios, defaultRatios;
  std::size_t rows = 0, rowsByDefault = 0;
  long listed = 0;
  // One folder read at a time, or `reads` in flight.
  auto runCore = [&](std::uint32_t reads, std::size_t& listedRows) {
    const auto start = Clock::now();
    kestrin::ResultTable table;
    Counter observer;
    kestrin::ScanOptions options;
    options.readsInFlight = reads;
    kestrin::ScanFolder(fs, folder, options, table, observer);
    listedRows = table.size();
    return SecondsSince(start);
  };
  std::vector<double> listing;
  std::vector<double> listingRatios[kQuestionSets];  // by Questions
  long listedByBinding = 0;
  auto runListing = [&](unsigned questions) {
    const auto start = Clock::now();
    listedByBinding = BindingListing(fs, folder, questions);
    return SecondsSince(start);
  };
  auto runBare = [&] {
    const auto start = Clock::now();
    listed = BareLoop(root);
    return SecondsSince(start);
  };
  for (int round = 0; round <= rounds; ++round) {  // round 0 warms the caches and is not counted
    // Alternate which goes first, so neither always finds the other's warm caches.
    double coreSeconds, bareSeconds;
    if (round % 2) {
      coreSeconds = runCore(1, rows);
      bareSeconds = runBare();
    } else {
      bareSeconds = runBare();
      coreSeconds = runCore(1, rows);
    }
    // The front ends' scan: as many reads in flight as the console and the window keep on this
    // volume by default.
    const double defaultSeconds = runCore(kestrin::kReadsForTheVolume, rowsByDefault);
    double listingSeconds[kQuestionSets];
    for (unsigned questions = kEntriesOnly; questions < kQuestionSets; ++questions) {
      listingSeconds[questions] = runListing(questions);
    }
    if (round > 0) {
      listing.push_back(listingSeconds[kAsTheScan]);
      for (unsigned questions = kEntriesOnly; questions < kQuestionSets; ++questions) {
        listingRatios[questions].push_back(listingSeconds[questions] / bareSeconds);
      }
      core.push_back(coreSeconds);
      bare.push_back(bareSeconds);
      ratios.push_back(coreSeconds / bareSeconds);
      defaultRatios.push_back(defaultSeconds / bareSeconds);
    }
  }
  std::printf("entries enumerated by the bare loop: %ld; rows listed by the scan: %zu\n", listed, rows);
  std::printf("median of %d rounds: scan core %.3f s, bare FindFirstFileW loop %.3f s\n", rounds, Median(core),
              Median(bare));
  std::printf("ratio scan core / bare loop, median of the rounds: %.2f (goal: at most 0.90)\n", Median(ratios));
  std::printf(
      "with the reads in flight the console and the window keep here by default (%zu rows): %.2f of the bare loop\n",
      rowsByDefault, Median(defaultRatios));
  std::printf(
      "the binding's listing alone (%ld entries, no rule, no row), median %.3f s as the scan asks; "
      "against the bare loop:\n",
      listedByBinding, Median(listing));
  std::printf(
      "  entries only %.2f, with each folder's final path %.2f, with the handle asked its identity %.2f, with "
      "both %.2f;\n  as the scan asks (the final path; the identity where the \".\" entry does not show it) %.2f\n",
      Median(listingRatios[kEntriesOnly]), Median(listingRatios[kFinalPath]), Median(listingRatios[kIdentity]),
      Median(listingRatios[kBoth]), Median(listingRatios[kAsTheScan]));
  return 0;
}
