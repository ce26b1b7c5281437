// The order in which the list shows the table's rows: the scan's, or sorted by one column. The
// list's row numbers are shown rows; the commands work on table rows; this maps one to the other.
#pragma once

#include <cstddef>
#include <optional>
#include <vector>

#include "scan/ResultTable.h"

namespace kestrin {

struct SortKey {
  Column column = Column::Filename;
  bool descending = false;
  friend bool operator==(const SortKey&, const SortKey&) = default;
};

// How the rows sort by a column, ascending: sizes by their number of bytes after folders and then
// sizes that cannot be read; dates by time after "Invalid"; names (Filename, Subfolder, DOS
// Filename) by the exact names on disk, and Attributes and Notes by their texts, as Explorer orders
// names. Rows that compare alike keep the scan's order, in both directions.
class RowOrder {
 public:
  // The scan's order over whatever rows the table has, from now on; no column sorted.
  void reset();
  // Sorts the table's rows by `key`. The order holds the table's rows of this moment; rows that a
  // scan adds later come after a reset() only.
  void sort(const ResultTable& table, SortKey key, FileSystem& fs);
  const std::optional<SortKey>& key() const { return key_; }

  // The table row that shown row `shown` lists.
  std::size_t tableRow(std::size_t shown) const { return key_ ? tableRows_[shown] : shown; }
  // The table rows behind `shownRows`, in the same order.
  std::vector<std::size_t> tableRows(const std::vector<std::size_t>& shownRows) const;
  // Where table rows show: their shown rows, ascending.
  std::vector<std::size_t> shownRows(const std::vector<std::size_t>& tableRows) const;

  // The table removed the rows `ascendingTableRows` (indices from before the removal): they leave
  // the order, and the rows that stay keep their places relative to each other.
  void rowsRemoved(const std::vector<std::size_t>& ascendingTableRows);

 private:
  std::optional<SortKey> key_;
  std::vector<std::size_t> tableRows_;  // shown row -> table row, while sorted
};

}  // namespace kestrin
