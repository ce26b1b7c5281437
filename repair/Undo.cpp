#include "repair/Undo.h"

#include <algorithm>
#include <set>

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

WideString FolderToOpen(WideView folder) {
  WideString path(folder);
  if (path.size() > 1 && path.back() == u'\\' && path[path.size() - 2] != u':') path.pop_back();
  return path;
}

// `path` (a folder ending in a backslash, or an entry) as it was before the renames of the journal's
// changes before `index` that renamed a folder on its way: once those renames are undone, what the
// change at `index` addressed is there.
WideString PathBeforeRenames(const std::vector<JournalChange>& changes, std::size_t index, WideString path) {
  for (std::size_t i = index; i-- > 0;) {
    const JournalChange& earlier = changes[i];
    if (earlier.kind != JournalChange::Kind::Rename || earlier.result == JournalChange::Result::Failed) continue;
    const WideString renamed = earlier.path + earlier.newName + u"\\";
    if (path.starts_with(renamed)) path = earlier.path + earlier.oldName + u"\\" + path.substr(renamed.size());
  }
  return path;
}

// Whether the open entry is the one a record names: a file (the fix changes folders' names, never
// their times, and a rename record does not say which), with the record's file ID where it has a
// usable one.
bool IsRecordedEntry(const OpenedEntry& entry, std::uint64_t fileId) {
  return !IsUsableFileId(fileId) || entry.identity().fileId == fileId;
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

// Whether setting `old` in place of `written` cannot be done: the system leaves a time alone when
// given 0 or all ones.
bool NotSettable(FileTime old, FileTime written) {
  return old != written && (old.value == 0 || old.value == ~std::uint64_t{0});
}

class Undoer {
 public:
  explicit Undoer(FileSystem& fs) : fs_(fs) {}

  void times(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange& change = changes[index];
    const auto fail = [&](std::string reason, std::optional<std::uint32_t> error) {
      outcome_.failures.push_back({change.path, "times", std::move(reason), error});
    };
    Opened<OpenedEntry> file = fs_.openEntry(change.path, EntryAccess::Times);
    if (!file && IsGone(file.error)) {
      // Below a folder whose own rename is undone already, the entry is at its old path.
      const WideString before = PathBeforeRenames(changes, index, change.path);
      if (before != change.path) file = fs_.openEntry(before, EntryAccess::Times);
    }
    if (!file) {
      if (IsGone(file.error)) {
        fail(kEntryGone, std::nullopt);
      } else {
        fail("", file.error);
      }
      return;
    }
    if ((file->identity().attributes & attr::kDirectory) || !IsRecordedEntry(*file, change.fileId)) {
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
    const StampTriple reachable{NotSettable(old.creation, written.creation) ? written.creation : old.creation,
                                NotSettable(old.lastAccess, written.lastAccess) ? written.lastAccess : old.lastAccess,
                                NotSettable(old.lastWrite, written.lastWrite) ? written.lastWrite : old.lastWrite};
    if (same(written)) {
      if (const CallResult set = file->setTimes(old.creation, old.lastAccess, old.lastWrite); !set) {
        fail("", set.error());
        return;
      }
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
    Opened<OpenedEntry> entry = fs_.openEntry(folder + change.newName, EntryAccess::Change);
    if (!entry) {
      fail(IsGone(entry.error) ? kEntryGone : "", IsGone(entry.error) ? std::nullopt : std::optional(entry.error));
      return;
    }
    if (!IsRecordedEntry(*entry, change.fileId)) {
      fail(kAnotherEntry, std::nullopt);
      return;
    }
    const CallResult moved = entry->renameTo(folder + change.oldName);
    if (!moved) {
      const bool taken = moved.error() == err::kAlreadyExists || moved.error() == err::kFileExists;
      if (taken) {
        fail(kOldNameTaken, std::nullopt);
      } else {
        fail("", moved.error());
      }
      return;
    }
    renamedIn_.insert(folder);
    ++outcome_.undone;
  }

  // A folder's own times as they were before the fix's first rename in it, set back once the
  // renames in it are undone: the undo meets this record after them, going back, when the
  // folder's path is again the one the record names (a rename of the folder itself, or of one
  // above it, made before the record, is undone later).
  void folderTimes(const JournalChange& change) {
    if (!renamedIn_.count(change.path)) return;
    const StampTriple& old = change.before;
    const Opened<OpenedEntry> opened = fs_.openEntry(FolderToOpen(change.path), EntryAccess::FolderTimes);
    const CallResult set =
        opened ? opened->setTimes(old.creation, old.lastAccess, old.lastWrite) : CallResult::Failure(opened.error);
    if (!set) outcome_.failures.push_back({change.path, "folder times", "", set.error()});
  }

  UndoOutcome& outcome() { return outcome_; }

 private:
  // Whether the renames that led to the rename at `index` (its old name the new name of an earlier
  // one in the same folder, and so on) are undone: the first of them finds its old name again. A
  // step of the short-name move, once the whole move is undone, has neither of its names.
  bool IsChainUndone(const std::vector<JournalChange>& changes, std::size_t index) {
    const JournalChange* origin = &changes[index];
    for (std::size_t i = index; i-- > 0;) {
      const JournalChange& earlier = changes[i];
      if (earlier.kind == JournalChange::Kind::Rename && earlier.result != JournalChange::Result::Failed &&
          earlier.path == origin->path && earlier.newName == origin->oldName) {
        origin = &earlier;
      }
    }
    return origin != &changes[index] && HasEntryNamed(fs_, origin->path, origin->oldName);
  }

 private:
  FileSystem& fs_;
  UndoOutcome outcome_;
  std::set<WideString> renamedIn_;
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

UndoOutcome UndoJournal(FileSystem& fs, const Journal& journal, CommandProgress& progress) {
  Undoer undoer(fs);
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
      undoer.folderTimes(change);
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
  return UndoJournal(fs, std::get<Journal>(journal), progress);
}

}  // namespace kestrin
