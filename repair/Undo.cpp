#include "repair/Undo.h"

#include <algorithm>
#include <map>
#include <set>

#include "lib/ExtendedPath.h"
#include "lib/Utf8.h"
#include "repair/JournalReader.h"

namespace kestrin {

namespace {

// Whether an entry is at `folder` + `name` under exactly that name (not a short name of another,
// nor the same name in other capitals).
bool HasEntryNamed(FileSystem& fs, WideView folder, WideView name) {
  const std::optional<FindData> found = fs.findEntry(WideString(folder) + WideString(name));
  return found && found->name == name;
}

// `path` (a folder ending in a backslash, or an entry) as it was before the renames of the journal's
// changes before `index` that renamed a folder on its way: once those renames are undone, what the
// change at `index` addressed is there.
// The paths it had on the way there, latest first, follow: an undo that could not take back all of
// those renames left the folder at one of them.
std::vector<WideString> PathsBeforeRenames(const std::vector<JournalChange>& changes, std::size_t index,
                                           WideString path) {
  std::vector<WideString> paths;
  for (std::size_t i = index; i-- > 0;) {
    const JournalChange& earlier = changes[i];
    if (earlier.kind != JournalChange::Kind::Rename || earlier.result == JournalChange::Result::Failed) continue;
    const WideString renamed = earlier.path + earlier.newName + u"\\";
    if (path.starts_with(renamed)) {
      path = earlier.path + earlier.oldName + u"\\" + path.substr(renamed.size());
      paths.push_back(path);
    }
  }
  return paths;
}

WideString PathBeforeRenames(const std::vector<JournalChange>& changes, std::size_t index, WideString path) {
  std::vector<WideString> paths = PathsBeforeRenames(changes, index, path);
  return paths.empty() ? path : std::move(paths.back());
}

// How far a time read back may be from the one written: a FAT volume keeps a last write to two
// seconds and a last access as its date alone (the card of a camera, a USB stick); every other
// volume keeps them as written. A change since, made by a program, moves them by far more.
constexpr std::uint64_t kTicksPerSecond = 10'000'000;
constexpr std::uint64_t kLastWriteGrain = 2 * kTicksPerSecond;
constexpr std::uint64_t kLastAccessGrain = 24 * 3600 * kTicksPerSecond;

// Whether `read` is what a volume keeps of `written`: the same, or short of it by less than the
// grain (rounded up by less than that, too).
bool AsKept(FileTime read, FileTime written, std::uint64_t grain) {
  const std::uint64_t apart = read.value > written.value ? read.value - written.value : written.value - read.value;
  return apart < grain;
}

bool IsGone(std::uint32_t error) { return error == err::kFileNotFound || error == err::kPathNotFound; }

// Whether the ID read is the one expected: the same, or neither one an ID (a volume that keeps none).
bool SameId(std::uint64_t read, std::uint64_t expected) {
  return read == expected || (!IsUsableFileId(read) && !IsUsableFileId(expected));
}

// `path` with its part `from` (an entry's full path) replaced by `to`, where `path` is that entry or
// below it; nothing otherwise.
std::optional<WideString> Replaced(const WideString& path, const WideString& from, const WideString& to) {
  if (path == from) return to;
  if (path.size() > from.size() && path.starts_with(from) && path[from.size()] == u'\\')
    return to + path.substr(from.size());
  return std::nullopt;
}

// Wine drops a name's trailing blanks and dots in final paths ("end." reached as "end", measured).
WideView Trimmed(WideView name) {
  while (!name.empty() && (name.back() == u' ' || name.back() == u'.')) name.remove_suffix(1);
  return name;
}

// The parts of `path` between backslashes, an ending backslash ignored.
std::vector<WideView> Parts(WideView path) {
  std::vector<WideView> parts;
  if (path.ends_with(u'\\')) path.remove_suffix(1);
  for (;;) {
    const auto slash = path.find(u'\\');
    parts.push_back(path.substr(0, slash));
    if (slash == WideView::npos) return parts;
    path.remove_prefix(slash + 1);
  }
}

class Undoer {
 public:
  Undoer(FileSystem& fs, const Journal& journal)
      : fs_(fs), extendedRoot_(journal.root.empty() ? WideString() : ExtendedLengthPath(journal.root)) {}

  void times(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange& change = changes[index];
    const auto fail = [&](std::string reason, std::optional<std::uint32_t> error) {
      outcome_.failures.push_back({change.path, "times", std::move(reason), error});
    };
    // Where a rename of the entry, or of a folder on its way, could not be taken back, the entry is
    // under the name the fix gave it.
    WideString path = WhereNow(change.path);
    Opened<OpenedEntry> file = fs_.openEntry(path, EntryAccess::Times);
    if (!file && IsGone(file.error)) {
      // Below a folder whose own rename is undone already, the entry is at its old path (or on the
      // way to it, where an undo before could not finish).
      for (WideString& before : PathsBeforeRenames(changes, index, path)) {
        Opened<OpenedEntry> there = fs_.openEntry(before, EntryAccess::Times);
        if (there || !IsGone(there.error)) {
          path = std::move(before);
          file = std::move(there);
          break;
        }
      }
    }
    if (!file) {
      if (IsGone(file.error)) {
        fail(kEntryGone, std::nullopt);
      } else {
        fail("", file.error);
      }
      return;
    }
    if (const char* refusal = ReachRefusal(*file, path)) {
      fail(refusal, std::nullopt);
      return;
    }
    const EntryIdentity& identity = file->identity();
    const bool sameSize = !change.size || identity.size == *change.size;
    const bool folder = (identity.attributes & attr::kDirectory) != 0;
    if (folder != change.folder || !SameId(identity.fileId, ExpectedId(path, change.fileId)) || !sameSize) {
      fail(kAnotherEntry, std::nullopt);
      return;
    }
    StampTriple now;
    if (const CallResult got = file->getTimes(now.creation, now.lastAccess, now.lastWrite); !got) {
      fail("", got.error());
      return;
    }
    const auto same = [&](const StampTriple& times) {
      return AsKept(now.lastWrite, times.lastWrite, kLastWriteGrain) &&
             AsKept(now.lastAccess, times.lastAccess, kLastAccessGrain);
    };
    // What setting the old times can leave: the system keeps the fix's value of a time it cannot set.
    const StampTriple& old = change.before;
    const StampTriple& written = change.after;
    const StampTriple reachable{
        OldTimeCannotBeSetBack(old.creation, written.creation) ? written.creation : old.creation,
        OldTimeCannotBeSetBack(old.lastAccess, written.lastAccess) ? written.lastAccess : old.lastAccess,
        OldTimeCannotBeSetBack(old.lastWrite, written.lastWrite) ? written.lastWrite : old.lastWrite};
    if (same(written)) {
      if (const CallResult set = file->setTimes(old.creation, old.lastAccess, old.lastWrite); !set) {
        fail("", set.error());
        return;
      }
      outcome_.changedAnything = true;
      // The others are back; such a time stays as the fix wrote it, which the call does not tell.
      if (reachable != old) {
        fail(kTimeCannotBeSetBack, std::nullopt);
        return;
      }
      ++outcome_.undone;
    } else if (same(old)) {
      ++outcome_.undone;  // never made, or undone already
    } else if (reachable != old && same(reachable)) {
      fail(kTimeCannotBeSetBack, std::nullopt);  // undone already as far as it can be
    } else {
      fail(kTimesChangedSince, std::nullopt);
    }
  }

  // Whether the entry at `path` is, by its file ID, the one recorded; false where no usable ID was
  // recorded or the entry cannot be opened.
  bool IsRecordedEntryAt(const WideString& path, std::uint64_t fileId) {
    if (!IsUsableFileId(fileId)) return false;
    const Opened<OpenedEntry> entry = fs_.openEntry(path, EntryAccess::FolderTimes);
    return entry && entry->identity().fileId == fileId;
  }

  // `changes[index]` is a rename.
  void rename(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange& change = changes[index];
    const WideString& folder = change.path;
    const auto fail = [&](std::string reason, std::optional<std::uint32_t> error) {
      outcome_.failures.push_back({folder + change.newName,
                                   "rename to " + ToUtf8(change.newName) + " from " + ToUtf8(change.oldName),
                                   std::move(reason), error});
    };
    const bool atNew = HasEntryNamed(fs_, folder, change.newName);
    const bool atOld = HasEntryNamed(fs_, folder, change.oldName);
    if (!atNew) {
      // In a folder whose own rename is undone already, the entry is in the folder's old path.
      const WideString folderBefore = PathBeforeRenames(changes, index, folder);
      if (atOld || IsChainUndone(changes, index) ||
          (folderBefore != folder && HasEntryNamed(fs_, folderBefore, change.oldName))) {
        ++outcome_.undone;  // never made, or undone already
        undoneIn_.insert(folder);
      } else {
        fail(kEntryGone, std::nullopt);
      }
      return;
    }
    if (atOld) {
      // Both names there: a rename that may never have been made (a kill after its record) left
      // the entry at its old name and found another at the new one; one that was made has seen
      // its old name taken since. Where the record leaves it open, the recorded file ID tells.
      if (change.result == JournalChange::Result::Unknown &&
          !IsRecordedEntryAt(folder + change.newName, change.fileId)) {
        ++outcome_.undone;
      } else {
        fail(kOldNameTaken, std::nullopt);
      }
      return;
    }
    const WideString newPath = folder + change.newName;
    Opened<OpenedEntry> entry = fs_.openEntry(newPath, EntryAccess::Change);
    if (!entry) {
      fail(IsGone(entry.error) ? kEntryGone : "", IsGone(entry.error) ? std::nullopt : std::optional(entry.error));
      return;
    }
    if (const char* refusal = ReachRefusal(*entry, newPath)) {
      fail(refusal, std::nullopt);
      return;
    }
    if (!IsEntryTheFixLeft(entry->identity(), changes, index, newPath)) {
      fail(kAnotherEntry, std::nullopt);
      return;
    }
    const WideString oldPath = folder + change.oldName;
    const CallResult moved = entry->renameTo(oldPath);
    if (!moved) {
      const bool taken = moved.error() == err::kAlreadyExists || moved.error() == err::kFileExists;
      if (taken) {
        fail(kOldNameTaken, std::nullopt);
      } else if (moved.error() == err::kInvalidName && NameWindowsCannotMake(change.oldName)) {
        fail(kOldNameRefused, std::nullopt);
      } else {
        fail("", moved.error());
      }
      // The entry stays under the new name: the undo of an earlier change of it finds it there.
      whereNow_[oldPath] = newPath;
      idAt_[newPath] = entry->identity().fileId;
      return;
    }
    idAt_[oldPath] = entry->identity().fileId;
    renamedIn_.insert(folder);
    outcome_.changedAnything = true;
    ++outcome_.undone;
  }

  // A folder's own times as they were before the fix's first rename in it, set back once the
  // renames in it are undone: the undo meets this record after them, going back, when the
  // folder's path is again the one the record names (a rename of the folder itself, or of one
  // above it, made before the record, is undone later).
  // A folder whose renames an undo before took back, all but its times (a failure then), gets them
  // now: they are set where they differ.
  void folderTimes(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange& change = changes[index];
    const bool renamedNow = renamedIn_.count(change.path) != 0;
    if (!renamedNow && !undoneIn_.count(change.path)) return;
    const StampTriple& old = change.before;
    WideString path = FolderToOpen(change.path);
    Opened<OpenedEntry> opened = fs_.openEntry(path, EntryAccess::FolderTimes);
    if (!renamedNow && !opened && IsGone(opened.error)) {
      // The folder's own rename, made by the fix before this record, is undone already.
      for (const WideString& before : PathsBeforeRenames(changes, index, change.path)) {
        path = FolderToOpen(before);
        opened = fs_.openEntry(path, EntryAccess::FolderTimes);
        if (opened || !IsGone(opened.error)) break;
      }
      if (!opened && IsGone(opened.error)) return;
    }
    if (opened) {
      if (const char* refusal = ReachRefusal(*opened, path)) {
        outcome_.failures.push_back({change.path, "folder times", refusal, std::nullopt});
        return;
      }
      StampTriple now;
      if (!renamedNow && opened->getTimes(now.creation, now.lastAccess, now.lastWrite) &&
          now.creation == old.creation && now.lastWrite == old.lastWrite) {
        return;
      }
    }
    const CallResult set =
        opened ? opened->setTimes(old.creation, old.lastAccess, old.lastWrite) : CallResult::Failure(opened.error);
    if (set) {
      outcome_.changedAnything = true;
    } else {
      outcome_.failures.push_back({change.path, "folder times", "", set.error()});
    }
  }

  UndoOutcome& outcome() { return outcome_; }

 private:
  // Whether the renames that led to the rename at `index` (its old name the new name of an earlier
  // one in the same folder, and so on) are undone: the first of them finds its old name again. A
  // step of the short-name move, once the whole move is undone, has neither of its names.
  // Within a folder renamed by the fix, whose rename is undone already, the first of them finds
  // its old name in the folder's old path.
  bool IsChainUndone(const std::vector<JournalChange>& changes, std::size_t index) {
    std::size_t origin = index;
    for (std::size_t i = index; i-- > 0;) {
      const JournalChange& earlier = changes[i];
      if (earlier.kind == JournalChange::Kind::Rename && earlier.result != JournalChange::Result::Failed &&
          earlier.path == changes[origin].path && earlier.newName == changes[origin].oldName) {
        origin = i;
      }
    }
    if (origin == index) return false;
    const JournalChange& first = changes[origin];
    if (HasEntryNamed(fs_, first.path, first.oldName)) return true;
    const WideString folderBefore = PathBeforeRenames(changes, origin, first.path);
    return folderBefore != first.path && HasEntryNamed(fs_, folderBefore, first.oldName);
  }

  // `path` where renames this undo could not take back left it.
  WideString WhereNow(const WideString& path) const {
    WideString now = path;
    // The latest refusals first: the entry's own, then those of folders on its way.
    for (const auto& [from, to] : whereNow_) {
      if (auto replaced = Replaced(now, from, to)) now = std::move(*replaced);
    }
    return now;
  }

  // The file ID the entry at `path` should have: the one this undo's own rename left there (a FAT
  // volume gives a new one on a longer name), else the one recorded.
  std::uint64_t ExpectedId(const WideString& path, std::uint64_t recorded) const {
    const auto moved = idAt_.find(path);
    return moved != idAt_.end() ? moved->second : recorded;
  }

  // Whether the open entry at `path` is the one the rename `changes[index]` left there: the file ID
  // it had after the rename (before it, in a version 1 journal), and, as a version 2 journal records,
  // the same creation time and, for a file, the same size and last write: a new entry given a freed
  // ID shows other ones. Where the same fix re-dated the entry before it renamed it, the entry may
  // show the times it had when its rename was announced, the times the re-dating wrote (as the
  // volume keeps them: a fix announces a batch's renames before it writes the batch's times), or
  // those an undo of the re-dating set back (an undo before this one could not give the name back).
  bool IsEntryTheFixLeft(const EntryIdentity& identity, const std::vector<JournalChange>& changes, std::size_t index,
                         const WideString& path) const {
    const JournalChange& change = changes[index];
    const std::uint64_t recorded = change.fileIdAfter ? *change.fileIdAfter : change.fileId;
    if (!SameId(identity.fileId, ExpectedId(path, recorded))) return false;
    const bool folder = (identity.attributes & attr::kDirectory) != 0;
    if (!folder && change.size && identity.size != *change.size) return false;
    // A folder's last write moves with every change inside it: its ID, kind and creation tell.
    const auto shows = [&](FileTime creation, FileTime lastWrite, bool asKept) {
      if (asKept) {
        return AsKept(identity.creation, creation, kLastWriteGrain) &&
               (folder || AsKept(identity.lastWrite, lastWrite, kLastWriteGrain));
      }
      return identity.creation == creation && (folder || identity.lastWrite == lastWrite);
    };
    if (!change.creation || !change.lastWrite) return true;
    if (shows(*change.creation, *change.lastWrite, false)) return true;
    const JournalChange* redated = RedatingBefore(changes, index);
    if (!redated) return false;
    return shows(redated->after.creation, redated->after.lastWrite, true) ||
           (identity.creation == redated->before.creation &&
            (folder || AsKept(identity.lastWrite, redated->before.lastWrite, kLastWriteGrain)));
  }

  // The re-dating, made earlier by the same fix, of the entry the rename `changes[index]` renamed;
  // null where the fix did not re-date it first.
  static const JournalChange* RedatingBefore(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange& rename = changes[index];
    const WideString oldPath = rename.path + rename.oldName;
    for (std::size_t i = index; i-- > 0;) {
      const JournalChange& earlier = changes[i];
      if (earlier.kind == JournalChange::Kind::Times && earlier.result != JournalChange::Result::Failed &&
          earlier.path == oldPath && earlier.fileId == rename.fileId) {
        return &earlier;
      }
    }
    return nullptr;
  }

  // Null when the open entry at `path` is the entry there itself, inside the journal's folder,
  // rather than one a link on the way leads to; else why not. Wine opens a link's target even when
  // asked for the link itself: only the final path of the handle tells, against the final path of
  // the journal's folder and the parts of `path` below it.
  const char* ReachRefusal(const OpenedEntry& entry, const WideString& path) {
    if (entry.identity().attributes & attr::kReparsePoint) return nullptr;  // the link itself
    if (extendedRoot_.empty() || !(path + u"\\").starts_with(extendedRoot_)) return kPathNotInFolder;
    if (!rootFinal_) rootFinal_ = fs_.finalPath(FolderToOpen(extendedRoot_));
    const std::optional<WideString> reached = entry.finalPath();
    if (!rootFinal_ || !reached) return kReachNotConfirmed;
    const std::vector<WideView> base = Parts(*rootFinal_);
    const std::vector<WideView> got = Parts(*reached);
    const WideView below =
        path.size() > extendedRoot_.size() ? WideView(path).substr(extendedRoot_.size()) : WideView();
    const std::vector<WideView> want = below.empty() ? std::vector<WideView>() : Parts(below);
    if (got.size() != base.size() + want.size() || !std::equal(base.begin(), base.end(), got.begin())) {
      return kReachedThroughLink;
    }
    for (std::size_t i = 0; i < want.size(); ++i) {
      const WideView part = got[base.size() + i];
      if (part != want[i] && (Trimmed(want[i]).size() == want[i].size() || part != Trimmed(want[i]))) {
        return kReachedThroughLink;
      }
    }
    return nullptr;
  }

 private:
  FileSystem& fs_;
  WideString extendedRoot_;
  std::optional<WideString> rootFinal_;
  UndoOutcome outcome_;
  std::set<WideString> renamedIn_;
  // The folders in which a rename was found undone already.
  std::set<WideString> undoneIn_;
  // Entries whose rename this undo could not take back: their old path, and where they are.
  std::map<WideString, WideString> whereNow_;
  // The file IDs of entries this undo moved, at the paths it moved them to.
  std::map<WideString, std::uint64_t> idAt_;
};

// The lines of the short-name moves that went back to the entry's own name: the move aside and the
// move back, both made, leave the entry as it was.
std::set<std::uint64_t> MovesBack(const std::vector<JournalChange>& changes) {
  std::set<std::uint64_t> lines;
  for (std::size_t i = 0; i < changes.size(); ++i) {
    const JournalChange& back = changes[i];
    if (back.kind != JournalChange::Kind::Rename || back.step != RenameStep::Back ||
        back.result != JournalChange::Result::Done) {
      continue;
    }
    for (std::size_t j = i; j-- > 0;) {
      const JournalChange& away = changes[j];
      if (away.kind == JournalChange::Kind::Rename && away.step == RenameStep::ToTemporary && away.path == back.path &&
          away.newName == back.oldName && away.oldName == back.newName) {
        lines.insert(back.line);
        lines.insert(away.line);
        break;
      }
    }
  }
  return lines;
}

}  // namespace

bool OldTimeCannotBeSetBack(FileTime old, FileTime written) {
  return old != written && (old.value == 0 || old.value == ~std::uint64_t{0});
}

bool NameWindowsCannotMake(WideView name) {
  return std::any_of(name.begin(), name.end(), [](char16_t c) { return c >= 0x01 && c <= 0x1F; });
}

std::optional<JournalProblem> CheckJournalOnDisk(FileSystem& fs, const Journal& journal) {
  if (journal.root.empty()) return std::nullopt;
  const Opened<OpenedEntry> root =
      fs.openEntry(FolderToOpen(ExtendedLengthPath(journal.root)), EntryAccess::FolderTimes);
  // A folder that cannot be opened: each change fails on its own.
  if (!root || !IsUsableFileId(root->identity().fileId)) return std::nullopt;
  for (const JournalChange& change : journal.changes) {
    if (change.kind == JournalChange::Kind::FolderTimes || change.result == JournalChange::Result::Failed) continue;
    if (!IsUsableFileId(change.fileId) || (change.fileIdAfter && !IsUsableFileId(*change.fileIdAfter))) {
      return JournalProblem{static_cast<std::size_t>(change.line),
                            "no file ID, where the volume keeps them: the entry cannot be confirmed"};
    }
  }
  return std::nullopt;
}

std::vector<ChangeNotUndoable> ChangesNotUndoableOf(const Journal& journal) {
  const std::set<std::uint64_t> movedBack = MovesBack(journal.changes);
  std::vector<ChangeNotUndoable> found;
  for (const JournalChange& change : journal.changes) {
    if (change.result == JournalChange::Result::Failed || movedBack.count(change.line)) continue;
    if (change.kind == JournalChange::Kind::Rename && NameWindowsCannotMake(change.oldName)) {
      found.push_back({&change, kOldNameRefused});
    } else if (change.kind == JournalChange::Kind::Times) {
      const StampTriple& old = change.before;
      const StampTriple& written = change.after;
      if (OldTimeCannotBeSetBack(old.creation, written.creation) ||
          OldTimeCannotBeSetBack(old.lastAccess, written.lastAccess) ||
          OldTimeCannotBeSetBack(old.lastWrite, written.lastWrite)) {
        found.push_back({&change, kTimeCannotBeSetBack});
      }
    }
  }
  return found;
}

std::size_t ChangesNotUndoable(const Journal& journal) { return ChangesNotUndoableOf(journal).size(); }

UndoOutcome UndoJournal(FileSystem& fs, const Journal& journal, CommandProgress& progress) {
  Undoer undoer(fs, journal);
  undoer.outcome().cutShort = journal.version >= 2 && !journal.end;
  if (auto problem = CheckJournalOnDisk(fs, journal)) {
    undoer.outcome().refused = std::move(problem);
    return std::move(undoer.outcome());
  }
  const std::set<std::uint64_t> movedBack = MovesBack(journal.changes);
  // A failed change changed nothing; the rest were made or may have been. The progress counts the
  // same changes as the total, so that "Undoing N of M" and the question before it agree.
  const std::size_t total = UndoableChanges(journal);
  undoer.outcome().total = total;
  std::size_t looked = 0;
  for (std::size_t index = journal.changes.size(); index-- > 0;) {
    if (progress.stopRequested()) {
      undoer.outcome().stopped = true;
      break;
    }
    const JournalChange& change = journal.changes[index];
    if (change.kind == JournalChange::Kind::FolderTimes) {
      undoer.folderTimes(journal.changes, index);
      continue;
    }
    if (change.result == JournalChange::Result::Failed) continue;
    progress.entryDone(++looked, total);
    if (movedBack.count(change.line)) {
      ++undoer.outcome().undone;
    } else if (change.kind == JournalChange::Kind::Times) {
      undoer.times(journal.changes, index);
    } else {
      undoer.rename(journal.changes, index);
    }
  }
  return std::move(undoer.outcome());
}

std::size_t UndoableChanges(const Journal& journal) {
  return static_cast<std::size_t>(
      std::count_if(journal.changes.begin(), journal.changes.end(), [](const JournalChange& change) {
        return change.kind != JournalChange::Kind::FolderTimes && change.result != JournalChange::Result::Failed;
      }));
}

std::variant<UndoOutcome, UndoRefusal> UndoJournalFile(FileSystem& fs, WideView path, CommandProgress& progress) {
  std::string bytes;
  if (const CallResult read = fs.readFile(path, kJournalSizeLimit, bytes); !read) {
    return UndoRefusal{read.error(), {}};
  }
  auto journal = ReadJournal(bytes);
  if (const auto* problem = std::get_if<JournalProblem>(&journal)) return UndoRefusal{std::nullopt, *problem};
  UndoOutcome outcome = UndoJournal(fs, std::get<Journal>(journal), progress);
  if (outcome.refused) return UndoRefusal{std::nullopt, *outcome.refused};
  return outcome;
}

}  // namespace kestrin
