#include "scan/RowOrder.h"

#include <algorithm>
#include <numeric>

#include "lib/LogicalCompare.h"

namespace kestrin {

namespace {

template <class T>
int Order(const T& a, const T& b) {
  return a < b ? -1 : (b < a ? 1 : 0);
}

// Folders, then sizes that cannot be read (the list's "Invalid"), then files by their bytes.
std::pair<int, std::uint64_t> SizeKey(const ResultRow& row) {
  if (row.isFolder()) return {0, 0};
  if (row.sizeHigh() & 0x8000'0000u) return {1, 0};
  return {2, (std::uint64_t{row.sizeHigh()} << 32) | row.sizeLow()};
}

// "Invalid" before every date.
std::pair<bool, std::uint64_t> StampKey(FileTime time, bool valid) { return {valid, valid ? time.value : 0}; }

}  // namespace

RowComparer::RowComparer(const ResultTable& table, Column column, FileSystem& fs) : table_(table), column_(column) {
  if (column == Column::Attributes || column == Column::Notes) {
    texts_.reserve(table.size());
    for (std::size_t row = 0; row < table.size(); ++row) texts_.push_back(fs.fromAnsi(table.text(row, column, fs)));
  }
}

int RowComparer::compare(std::size_t a, std::size_t b) const {
  const ResultRow& x = table_.row(a);
  const ResultRow& y = table_.row(b);
  switch (column_) {
    case Column::Filename:
      return LogicalCompare(x.name(), y.name());
    case Column::Subfolder:
      return LogicalCompare(table_.folder(x.folder()).exact, table_.folder(y.folder()).exact);
    case Column::Size:
      return Order(SizeKey(x), SizeKey(y));
    case Column::Modified:
      return Order(StampKey(x.lastWrite(), x.has(ResultRow::kModifiedValid)),
                   StampKey(y.lastWrite(), y.has(ResultRow::kModifiedValid)));
    case Column::Created:
      return Order(StampKey(x.creation(), x.has(ResultRow::kCreatedValid)),
                   StampKey(y.creation(), y.has(ResultRow::kCreatedValid)));
    case Column::LastAccess:
      return Order(StampKey(x.lastAccess(), x.has(ResultRow::kLastAccessValid)),
                   StampKey(y.lastAccess(), y.has(ResultRow::kLastAccessValid)));
    case Column::DosFilename:
      return LogicalCompare(x.shortName(), y.shortName());
    case Column::Attributes:
    case Column::Notes:
      return LogicalCompare(texts_[a], texts_[b]);
  }
  return 0;
}

void RowOrder::reset() {
  key_.reset();
  tableRows_.clear();
  tableRows_.shrink_to_fit();
}

void RowOrder::sort(const ResultTable& table, SortKey key, FileSystem& fs) {
  const RowComparer comparer(table, key.column, fs);
  tableRows_.resize(table.size());
  std::iota(tableRows_.begin(), tableRows_.end(), std::size_t{0});
  // Stable from the scan's order in both directions: rows alike stay as the scan found them.
  std::stable_sort(tableRows_.begin(), tableRows_.end(), [&](std::size_t a, std::size_t b) {
    const int c = comparer.compare(a, b);
    return key.descending ? c > 0 : c < 0;
  });
  key_ = key;
}

std::vector<std::size_t> RowOrder::tableRows(const std::vector<std::size_t>& shownRows) const {
  std::vector<std::size_t> rows;
  rows.reserve(shownRows.size());
  for (const std::size_t shown : shownRows) rows.push_back(tableRow(shown));
  return rows;
}

std::vector<std::size_t> RowOrder::shownRows(const std::vector<std::size_t>& tableRows) const {
  if (!key_) {
    std::vector<std::size_t> shown = tableRows;
    std::sort(shown.begin(), shown.end());
    return shown;
  }
  std::vector<bool> wanted(tableRows_.size());
  for (const std::size_t row : tableRows) {
    if (row < wanted.size()) wanted[row] = true;
  }
  std::vector<std::size_t> shown;
  shown.reserve(tableRows.size());
  for (std::size_t i = 0; i < tableRows_.size(); ++i) {
    if (wanted[tableRows_[i]]) shown.push_back(i);
  }
  return shown;
}

void RowOrder::rowsRemoved(const std::vector<std::size_t>& ascendingTableRows) {
  if (!key_ || ascendingTableRows.empty()) return;
  std::size_t kept = 0;
  for (const std::size_t row : tableRows_) {
    const auto above = std::lower_bound(ascendingTableRows.begin(), ascendingTableRows.end(), row);
    if (above != ascendingTableRows.end() && *above == row) continue;
    // Every removed row before this one in the table moves it up by one.
    tableRows_[kept++] = row - static_cast<std::size_t>(above - ascendingTableRows.begin());
  }
  tableRows_.resize(kept);
}

}  // namespace kestrin
