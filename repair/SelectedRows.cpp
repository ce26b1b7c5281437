#include "repair/SelectedRows.h"

namespace kestrin {

std::vector<std::size_t> KeptSelection(const std::vector<std::size_t>& selected,
                                       const std::vector<std::size_t>& removed) {
  std::vector<std::size_t> kept;
  kept.reserve(selected.size());
  auto gone = removed.begin();
  for (const std::size_t row : selected) {
    while (gone != removed.end() && *gone < row) ++gone;
    if (gone != removed.end() && *gone == row) continue;
    // Every removed row above this one moves it up by one.
    kept.push_back(row - static_cast<std::size_t>(gone - removed.begin()));
  }
  return kept;
}

}  // namespace kestrin
