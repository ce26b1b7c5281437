// The rows a command works on and the rows it removes, as the list's row indices.
#pragma once

#include <cstddef>
#include <vector>

namespace kestrin {

// Where the selected rows that a command kept stand once the removed rows are gone. Both lists are
// ascending and hold indices from before the removal; so does the result, in the new numbering.
std::vector<std::size_t> KeptSelection(const std::vector<std::size_t>& selected,
                                       const std::vector<std::size_t>& removed);

}  // namespace kestrin
