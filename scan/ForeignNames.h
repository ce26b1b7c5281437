// What Windows refuses in the names of a volume whose names another system made
// (VolumeFacts::foreignNames): characters Windows does not allow, bytes that are not UTF-8, and two
// names of one folder that differ only by case, of which a Windows client sees one.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

class ForeignNames {
 public:
  // With `judged` false (a volume whose names Windows made) every name passes.
  ForeignNames(FileSystem& fs, bool judged) : fs_(fs), judged_(judged) {}

  // A new folder's listing begins: its names are compared among themselves only.
  void folderStarted();

  // The ResultRow marks of the exact name, the next of its folder's listing; `twin` is set to the
  // earlier name of the folder that Windows takes for the same one, when there is one.
  std::uint16_t judge(WideView name, WideString& twin);

 private:
  // A name of the folder so far, and its upper-case form: where each lies in names_ and forms_.
  struct Seen {
    std::size_t hash;  // of the form
    std::size_t nameAt;
    std::size_t nameLength;
    std::size_t formAt;
    std::size_t formLength;
  };
  // A place in the table: the index in seen_ of the name it holds, while `generation` is the
  // folder's.
  struct Slot {
    std::uint32_t generation = 0;
    std::uint32_t index = 0;
  };

  void appendUpperCase(WideView name);
  WideView formOf(const Seen& seen) const { return WideView(forms_).substr(seen.formAt, seen.formLength); }
  // Doubles the table, the folder's names placed anew.
  void grow();
  std::size_t firstSlot(std::size_t hash) const { return hash & (slots_.size() - 1); }

  FileSystem& fs_;
  bool judged_;
  // A scan judges every name of every folder: the folder's names are kept without an allocation
  // for each, one after another in two strings found through a table of open addressing, all
  // kept from folder to folder (emptied, not freed). A new folder empties the table by taking the
  // next generation, whatever its size.
  WideString names_;
  WideString forms_;
  std::vector<Seen> seen_;
  std::vector<Slot> slots_;  // a power of two, at most half taken
  std::uint32_t generation_ = 1;
};

}  // namespace kestrin
