// Counts the bytes that operator new has handed out and not yet got back, for measuring what a
// data structure really takes on the heap (block rounding and growth slack included).
#pragma once

#include <cstddef>

namespace kestrin::bench {

// Bytes asked for by live allocations through operator new.
std::size_t LiveHeapBytes();

}  // namespace kestrin::bench
