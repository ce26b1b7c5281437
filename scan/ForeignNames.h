// What Windows refuses in the names of a volume whose names another system made
// (VolumeFacts::foreignNames): characters Windows does not allow, bytes that are not UTF-8, and two
// names of one folder that differ only by case, of which a Windows client sees one.
#pragma once

#include <cstdint>
#include <unordered_map>

#include "platform/FileSystem.h"

namespace kestrin {

class ForeignNames {
 public:
  // With `judged` false (a volume whose names Windows made) every name passes.
  ForeignNames(FileSystem& fs, bool judged) : fs_(fs), judged_(judged) {}

  // A new folder's listing begins: its names are compared among themselves only.
  void folderStarted() { seen_.clear(); }

  // The ResultRow marks of the exact name, the next of its folder's listing; `twin` is set to the
  // earlier name of the folder that Windows takes for the same one, when there is one.
  std::uint16_t judge(WideView name, WideString& twin);

 private:
  FileSystem& fs_;
  bool judged_;
  std::unordered_map<WideString, WideString> seen_;  // each name so far by its upper-case form
};

}  // namespace kestrin
