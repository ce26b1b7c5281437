// The selection that stays after a command removed some of the rows.
#include <gtest/gtest.h>

#include "repair/SelectedRows.h"

namespace kestrin {
namespace {

TEST(KeptSelection, SelectedRowsThatStayMoveUpPastTheRemovedOnes) {
  struct Case {
    std::vector<std::size_t> selected, removed, kept;
  };
  const Case cases[] = {
      {{}, {}, {}},
      {{0, 1, 2}, {}, {0, 1, 2}},
      {{0, 1, 2}, {0, 1, 2}, {}},            // every selected row left the list
      {{2, 3, 4, 7}, {2, 4}, {2, 5}},        // a failed row between two fixed ones
      {{5, 9}, {0, 1, 2}, {2, 6}},           // removed rows above move the kept ones up
      {{1, 3, 5, 6, 9}, {3, 6}, {1, 4, 7}},  // interleaved
      {{10}, {11, 12}, {10}},                // removed rows below change nothing above
  };
  for (const Case& c : cases) EXPECT_EQ(KeptSelection(c.selected, c.removed), c.kept);
}

}  // namespace
}  // namespace kestrin
