// Names compared as Explorer orders them: runs of digits by their value ("file2" before "file10"),
// letters without regard to case.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// Negative, zero or positive as `a` sorts before, with or after `b`. Letters are compared by their
// lowercase form (the Latin, Greek and Cyrillic letters that have one), every other character by
// its code. Texts that differ only in case or in the leading zeros of a number sort by the fewer
// leading zeros first and then by their code units, so that only equal texts compare equal.
int LogicalCompare(WideView a, WideView b);

// The same order for many texts sorted at once: each text is turned once into a key of bytes whose
// plain order (memcmp, the shorter first where one starts the other) is LogicalCompare's, so a step
// of the sort compares bytes instead of folding letters and reading numbers. The keys live in one
// buffer, in the order the texts were added.
class LogicalKeys {
 public:
  void reserve(std::size_t texts, std::size_t codeUnits);
  void add(WideView text);
  std::size_t size() const { return starts_.size() - 1; }
  // Negative, zero or positive as LogicalCompare(text a, text b), a and b in the order added.
  int compare(std::size_t a, std::size_t b) const;
  // The texts' indices in LogicalCompare's order, or its reverse; equal texts in the order added.
  // For fewer than 2^32 texts (a list's rows).
  std::vector<std::size_t> sortedIndices(bool descending) const;

 private:
  std::vector<unsigned char> bytes_;
  std::vector<std::size_t> starts_{0};  // key i is bytes_[starts_[i], starts_[i + 1])
  std::vector<std::uint32_t> zeros_;    // add()'s leading zeros, kept for its buffer
};

}  // namespace kestrin
