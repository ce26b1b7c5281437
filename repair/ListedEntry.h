// Opening the entry a row lists, for a command to act on: by its exact path (or, for a name no
// path may hold, by its file ID), as itself, and only once the handle shows it is the entry the
// scan listed.
#pragma once

#include <cstddef>
#include <optional>
#include <unordered_set>

#include "platform/FileSystem.h"
#include "scan/ResultTable.h"

namespace kestrin {

class ListedEntryOpener {
 public:
  ListedEntryOpener(FileSystem& fs, const ResultTable& table) : fs_(fs), table_(table) {}

  // The entry of row `row`, opened for `access`, when it is the entry the row lists: of the same
  // kind (file or folder), with the same file ID where the scan had a usable one, for a file with
  // the size, last write and creation the scan read (see confirmsContent), and reached as itself
  // rather than through a link at its end. Otherwise the code of the refusal:
  // err::kInvalidName for a name that is not one name, the open's own code, err::kNotTheListedEntry,
  // err::kLinkNotReached, or err::kNotConfirmed when the final paths that tell cannot be had;
  // nothing was changed.
  Opened<OpenedEntry> open(std::size_t row, EntryAccess access);

  // 0 when `entry`, opened by open() for row `row` a while ago, is still reached as itself by the
  // row's path (its folder neither moved nor replaced since); else the code of the refusal, as
  // open() gives it. Asked before a change made some time after the open.
  std::uint32_t stillReached(std::size_t row, const OpenedEntry& entry);

 private:
  // Whether what the handle shows a file holds is what the scan listed for row `row`. A file
  // system hands a freed file ID to the next new entry: a file deleted and made anew under its
  // name, or replaced by a copy, has the listed ID, but not the listed size and times. Asked at
  // the first open of a row only: the command's own rewrite of the times comes after it. A
  // folder's times move with every change inside it, and it has no size: its ID and kind tell.
  bool confirmsContent(std::size_t row, const EntryIdentity& identity);
  // 0 when the open entry is the one at `folder` + `name` rather than one a link there leads to;
  // else the code of the refusal.
  // `idConfirmed`: the handle's file ID was a usable one and the listed one.
  std::uint32_t reachRefusal(const OpenedEntry& entry, const WideString& folder, WideView name, bool idConfirmed);

  FileSystem& fs_;
  const ResultTable& table_;
  // The rows whose contents were confirmed by an open: the table's indices.
  std::unordered_set<std::size_t> confirmedRows_;
  // The last folder's final path: the rows of one folder come one after the other.
  WideString folder_;
  std::optional<WideString> folderFinalPath_;
};

}  // namespace kestrin
