// Sorting the list's rows by each column: 100,000 rows in 400 folders, made in memory as a scan
// makes them. Each column's sort against the bare sort of the same row numbers by one precomputed
// 64-bit key (the least that putting 100,000 rows in order costs), alternating, medians; and the
// sort's time against its budget of 0.3 s.
//   kestrin_sort_bench.exe [--rows N] [--rounds N]
#include <cstdio>
#include <numeric>
#include <random>
#include <string>
#include <vector>

#include "bench/BenchSupport.h"
#include "bindings/win32/Win32FileSystem.h"
#include "scan/RowOrder.h"

namespace {

using kestrin::Column;
using kestrin::FileTime;
using kestrin::ResultRow;
using kestrin::WideString;

constexpr double kBudgetSeconds = 0.3;
constexpr std::uint64_t kTicksPerDay = 864'000'000'000ull;
constexpr std::uint64_t kYear2000 = 125'911'584'000'000'000ull;

WideString Ascii(const std::string& text) { return WideString(text.begin(), text.end()); }

// Names, sizes, dates and attributes varied as a photo or document tree varies them: numbered
// names, a few folders, some dates invalid, some names with characters the rules flag.
void FillTable(kestrin::ResultTable& table, int rows) {
  std::mt19937_64 random(20261216);
  table.reset(u"C:\\Bench\\", {255, kestrin::kCasePreservedNames});
  constexpr int kFolders = 400;
  for (int f = 0; f < kFolders; ++f) {
    const std::string name = "album " + std::to_string(random() % 1000) + "\\";
    table.addFolder({Ascii(name), name});
  }
  static const char* const kStems[] = {"IMG_", "photo ", "Scan", "document (", "report-", "Holiday "};
  static const char* const kExtensions[] = {".jpg", ".png", ".pdf", ".docx", ".txt"};
  for (int i = 0; i < rows; ++i) {
    kestrin::FindData data;
    const bool folder = random() % 50 == 0;
    data.attributes = folder ? kestrin::attr::kDirectory : kestrin::attr::kArchive;
    if (random() % 10 == 0) data.attributes |= kestrin::attr::kReadOnly;
    const std::uint64_t size = random() % 8 == 0 ? random() % 1000 : random() % 50'000'000;
    data.sizeHigh = static_cast<std::uint32_t>(size >> 32);
    data.sizeLow = static_cast<std::uint32_t>(size);
    data.lastWrite = FileTime{kYear2000 + (random() % 9000) * kTicksPerDay + random() % kTicksPerDay};
    data.creation = FileTime{kYear2000 + (random() % 9000) * kTicksPerDay};
    data.lastAccess = FileTime{kYear2000 + (random() % 9000) * kTicksPerDay};
    data.name = Ascii(kStems[random() % 6] + std::to_string(random() % 20000) + kExtensions[random() % 5]);
    if (random() % 3 == 0) data.shortName = Ascii("FILE~" + std::to_string(random() % 99) + ".JPG");
    unsigned marks = ResultRow::kCreatedValid | ResultRow::kLastAccessValid;
    if (random() % 4) marks |= ResultRow::kModifiedValid;
    if (random() % 20 == 0) marks |= ResultRow::kBadChars;
    table.add(ResultRow(static_cast<std::uint32_t>(random() % kFolders), data, static_cast<std::uint8_t>(marks)));
  }
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  const int rows = kestrin::bench::ArgValue(argc, argv, L"--rows", 100000);
  const int rounds = kestrin::bench::ArgValue(argc, argv, L"--rounds", 5);
  kestrin::Win32FileSystem fs;
  kestrin::ResultTable table;
  FillTable(table, rows);
  std::vector<std::uint64_t> bareKeys(table.size());
  for (std::size_t i = 0; i < table.size(); ++i) bareKeys[i] = table.row(i).lastWrite().value;

  std::printf("Sorting %llu rows in 400 folders, %d alternating rounds, medians\n",
              static_cast<unsigned long long>(table.size()), rounds);
  std::printf("%-14s %12s %12s %10s %12s %12s %10s\n", "Column", "ascending", "descending", "bare sort", "sort / bare",
              "sort / 0.3 s", "worst");
  kestrin::RowOrder order;
  double worst = 0;
  for (int column = 0; column < kestrin::kColumnCount; ++column) {
    std::vector<double> up, down, bare;
    for (int round = 0; round < rounds; ++round) {
      up.push_back(kestrin::bench::Seconds([&] { order.sort(table, {static_cast<Column>(column), false}, fs); }));
      bare.push_back(kestrin::bench::Seconds([&] {
        std::vector<std::size_t> plain(table.size());
        std::iota(plain.begin(), plain.end(), std::size_t{0});
        std::stable_sort(plain.begin(), plain.end(),
                         [&](std::size_t a, std::size_t b) { return bareKeys[a] < bareKeys[b]; });
      }));
      down.push_back(kestrin::bench::Seconds([&] { order.sort(table, {static_cast<Column>(column), true}, fs); }));
    }
    const double a = kestrin::bench::Median(up);
    const double d = kestrin::bench::Median(down);
    const double b = kestrin::bench::Median(bare);
    const double slowest = std::max(a, d);
    worst = std::max(worst, slowest);
    std::printf("%-14s %10.3f s %10.3f s %8.3f s %12.2f %12.2f %10s\n", kestrin::kColumnTitles[column], a, d, b,
                slowest / b, slowest / kBudgetSeconds, slowest <= kBudgetSeconds ? "ok" : "OVER");
  }
  std::printf("Slowest column: %.3f s, %.2f of the 0.3 s budget\n", worst, worst / kBudgetSeconds);
  return 0;
}
