#include "repair/ListedEntry.h"

#include "lib/ExtendedPath.h"
#include "scan/ValidityRules.h"

namespace kestrin {

Opened<OpenedEntry> ListedEntryOpener::open(std::size_t row, EntryAccess access) {
  const ResultRow& listed = table_.row(row);
  if (HoldsPathSeparator(listed.name())) return Opened<OpenedEntry>::Failure(err::kInvalidName);
  const WideString folder = ExtendedLengthPath(table_.exactFolder(row));
  Opened<OpenedEntry> entry = fs_.openEntry(folder + WideString(listed.name()), access);
  // A name that no path may hold (a control character; under Wine also < > " | ? *) is reached by
  // the file ID the scan listed, and confirmed below as any other.
  if (!entry && entry.error == err::kInvalidName && IsUsableFileId(listed.fileId())) {
    entry = fs_.openEntryById(folder, listed.fileId(), access);
  }
  if (!entry) return entry;
  const EntryIdentity& identity = entry->identity();
  const bool sameKind = ((identity.attributes ^ listed.attributes()) & attr::kDirectory) == 0;
  const bool sameId = !IsUsableFileId(listed.fileId()) || identity.fileId == listed.fileId();
  if (!sameKind || !sameId) return Opened<OpenedEntry>::Failure(err::kNotTheListedEntry);
  if (const std::uint32_t refusal = reachRefusal(*entry, folder, listed.name(), IsUsableFileId(listed.fileId()))) {
    return Opened<OpenedEntry>::Failure(refusal);
  }
  if (!confirmsContent(row, identity)) return Opened<OpenedEntry>::Failure(err::kNotTheListedEntry);
  return entry;
}

std::uint32_t ListedEntryOpener::stillReached(std::size_t row, const OpenedEntry& entry) {
  const ResultRow& listed = table_.row(row);
  return reachRefusal(entry, ExtendedLengthPath(table_.exactFolder(row)), listed.name(),
                      IsUsableFileId(listed.fileId()));
}

bool ListedEntryOpener::confirmsContent(std::size_t row, const EntryIdentity& identity) {
  const ResultRow& listed = table_.row(row);
  if (listed.isFolder() || confirmedRows_.contains(row)) return true;
  const std::uint64_t size = std::uint64_t{listed.sizeHigh()} << 32 | listed.sizeLow();
  if (identity.size != size || identity.lastWrite != listed.lastWrite() || identity.creation != listed.creation()) {
    return false;
  }
  confirmedRows_.insert(row);
  return true;
}

std::uint32_t ListedEntryOpener::reachRefusal(const OpenedEntry& entry, const WideString& folder, WideView name,
                                              bool idConfirmed) {
  // A handle that shows a reparse point is the link itself.
  if (entry.identity().attributes & attr::kReparsePoint) return 0;
  // Wine opens a link's target even when asked for the link, and shows it as the target in the
  // listing as well (same ID, no reparse mark); only the handle's final path tells: it names the
  // target (measured, Wine 8). Where a final path cannot be had, nothing tells, and nothing is done.
  // Asked once a folder; a failure is asked again with the next row, as it concerns one call.
  if (!folderFinalPath_ || folder_ != folder) {
    folder_ = folder;
    folderFinalPath_ = fs_.finalPath(folder);
  }
  if (!folderFinalPath_) return err::kNotConfirmed;
  const std::optional<WideString> reached = entry.finalPath();
  if (!reached) return err::kNotConfirmed;
  WideString expected = *folderFinalPath_;
  if (expected.empty() || expected.back() != u'\\') expected += u'\\';
  if (*reached == expected + WideString(name)) return 0;
  // Wine drops a name's trailing blanks and dots in final paths ("end." reached as "end",
  // measured). Such a path names the listed entry only while nothing in its folder goes by the
  // shorter name; else nothing tells which of the two the handle reached.
  WideView trimmed = name;
  while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'.')) trimmed.remove_suffix(1);
  // A name of dots and blanks alone ("...") is reached as its folder's own path, which no link of
  // the folder leads to: the handle is the entry once its ID, not the folder's, confirmed it.
  if (trimmed.empty() && idConfirmed && (*reached == expected || *reached + u"\\" == expected)) return 0;
  if (trimmed.empty() || trimmed.size() == name.size() || *reached != expected + WideString(trimmed)) {
    return err::kLinkNotReached;
  }
  const Opened<OpenedEntry> other = fs_.openEntry(folder + WideString(trimmed), EntryAccess::FolderTimes);
  return !other && other.error == err::kFileNotFound ? 0 : err::kNotConfirmed;
}

}  // namespace kestrin
