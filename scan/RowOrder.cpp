#include "scan/RowOrder.h"

#include <algorithm>
#include <numeric>

#include "lib/LogicalCompare.h"

namespace kestrin {

namespace {

// One number per row that orders the rows as the column does: folders, then sizes that cannot be
// read (the list's "Invalid"), then files by their bytes (below 2^63, so the offset cannot carry).
std::uint64_t SizeKey(const ResultRow& row) {
  if (row.isFolder()) return 0;
  if (row.sizeHigh() & 0x8000'0000u) return 1;
  return ((std::uint64_t{row.sizeHigh()} << 32) | row.sizeLow()) + 2;
}

// "Invalid" before every date; a valid stamp is below 2^63.
std::uint64_t StampKey(FileTime time, bool valid) { return valid ? time.value + 1 : 0; }

// Sorts `rows` by keys, ties broken by `tieBreak` (negative, zero, positive) and then by the scan's
// order.
template <class Key, class TieBreak>
void SortByKeys(std::vector<std::size_t>& rows, const std::vector<Key>& keys, bool descending, TieBreak tieBreak) {
  std::sort(rows.begin(), rows.end(), [&](std::size_t a, std::size_t b) {
    if (keys[a] != keys[b]) return descending ? keys[b] < keys[a] : keys[a] < keys[b];
    if (const int c = tieBreak(a, b)) return descending ? c > 0 : c < 0;
    return a < b;
  });
}

}  // namespace

void RowOrder::reset() {
  key_.reset();
  tableRows_.clear();
  tableRows_.shrink_to_fit();
}

void RowOrder::sort(const ResultTable& table, SortKey key, FileSystem& fs) {
  const std::size_t count = table.size();
  tableRows_.resize(count);
  std::iota(tableRows_.begin(), tableRows_.end(), std::size_t{0});
  const auto noTie = [](std::size_t, std::size_t) { return 0; };
  const Column column = key.column;
  if (column == Column::Filename || column == Column::DosFilename || column == Column::Attributes ||
      column == Column::Notes) {
    // Each text turned once into its sort key, not folded and read afresh at every step of the sort.
    LogicalKeys keys;
    keys.reserve(count, count * 16);  // names of about 16 characters
    for (std::size_t row = 0; row < count; ++row) {
      const ResultRow& r = table.row(row);
      if (column == Column::Filename) {
        keys.add(r.name());
      } else if (column == Column::DosFilename) {
        keys.add(r.shortName());
      } else {
        keys.add(fs.fromAnsi(table.text(row, column, fs)));
      }
    }
    tableRows_ = keys.sortedIndices(key.descending);  // equal texts keep the scan's order
  } else if (column == Column::Subfolder) {
    // A few hundred folders for many rows: the folders are ranked once, the rows by their rank.
    std::vector<std::uint32_t> folders;
    for (std::size_t row = 0; row < count; ++row) folders.push_back(table.row(row).folder());
    std::sort(folders.begin(), folders.end());
    folders.erase(std::unique(folders.begin(), folders.end()), folders.end());
    std::stable_sort(folders.begin(), folders.end(), [&](std::uint32_t a, std::uint32_t b) {
      return LogicalCompare(table.folder(a).exact, table.folder(b).exact) < 0;
    });
    std::vector<std::uint32_t> rankOf(folders.empty() ? 0 : *std::max_element(folders.begin(), folders.end()) + 1);
    for (std::size_t rank = 0; rank < folders.size(); ++rank) {
      rankOf[folders[rank]] = static_cast<std::uint32_t>(rank);
    }
    std::vector<std::uint32_t> keys(count);
    for (std::size_t row = 0; row < count; ++row) keys[row] = rankOf[table.row(row).folder()];
    SortByKeys(tableRows_, keys, key.descending, noTie);
  } else {
    std::vector<std::uint64_t> keys(count);
    for (std::size_t row = 0; row < count; ++row) {
      const ResultRow& r = table.row(row);
      switch (column) {
        case Column::Size:
          keys[row] = SizeKey(r);
          break;
        case Column::Modified:
          keys[row] = StampKey(r.lastWrite(), r.has(ResultRow::kModifiedValid));
          break;
        case Column::Created:
          keys[row] = StampKey(r.creation(), r.has(ResultRow::kCreatedValid));
          break;
        default:
          keys[row] = StampKey(r.lastAccess(), r.has(ResultRow::kLastAccessValid));
          break;
      }
    }
    SortByKeys(tableRows_, keys, key.descending, noTie);
  }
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
