#include "repair/FolderTimesKeeper.h"

#include <algorithm>

#include "lib/ExtendedPath.h"

namespace kestrin {

const FolderTimes* FolderTimesKeeper::aboutToRename(WideView folder) {
  const auto known =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.times.folder == folder; });
  if (known != kept_.end()) return nullptr;
  Kept& kept = kept_.emplace_back();
  kept.times.folder = WideString(folder);
  // A folder that cannot be opened or read is still remembered, so that it is tried only once.
  Opened<OpenedEntry> opened = fs_.openEntry(FolderToOpen(folder), EntryAccess::FolderTimes);
  if (!opened) return nullptr;
  if (!opened->getTimes(kept.times.creation, kept.times.lastAccess, kept.times.lastWrite)) return nullptr;
  kept.handle = std::move(opened.object);
  return &kept.times;
}

void FolderTimesKeeper::done() {
  for (Kept& kept : kept_) setBack(kept);
  kept_.clear();
}

void FolderTimesKeeper::done(WideView folder) {
  const auto known =
      std::find_if(kept_.begin(), kept_.end(), [&](const Kept& kept) { return kept.times.folder == folder; });
  if (known == kept_.end()) return;
  setBack(*known);
  kept_.erase(known);
}

void FolderTimesKeeper::setBack(Kept& kept) {
  if (!kept.handle) return;
  // A failure leaves the folder dated by the renames; the rows' outcomes stand as they are.
  (void)kept.handle->setTimes(kept.times.creation, kept.times.lastAccess, kept.times.lastWrite);
  kept.handle.reset();
}

}  // namespace kestrin
