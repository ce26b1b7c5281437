#include "scan/FolderScan.h"

#include <algorithm>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "lib/CharSets.h"
#include "lib/ExtendedPath.h"
#include "scan/ForeignNames.h"
#include "scan/ReadAhead.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(id.volume * 0x9E3779B97F4A7C15ull ^ id.fileLow ^ (id.fileHigh << 1));
  }
};

bool IsDotEntry(WideView name) { return name == u"." || name == u".."; }

// A folder ID made of file IDs that tell nothing (see IsUsableFileId) tells nothing either.
bool IsUsable(const FolderId& id) {
  constexpr std::uint64_t kAllOnes = ~std::uint64_t{0};
  const bool none = id.fileHigh == 0 && id.fileLow == 0;
  const bool allOnes = (id.fileHigh == 0 || id.fileHigh == kAllOnes) && id.fileLow == kAllOnes;
  return !none && !allOnes;
}

// A search that found nothing at all has read its folder: a volume root with no entry.
bool Listed(const Opened<DirectorySearch>& search) { return search || search.error == err::kFileNotFound; }

constexpr std::uint32_t kNoFolder = std::numeric_limits<std::uint32_t>::max();

// A folder waiting to be read, with what its parent's listing told about it.
struct PendingFolder {
  ResultFolder folder;
  std::uint32_t parent = kNoFolder;  // the read folder it was found in; none for the scanned folder
  std::uint64_t volume = 0;          // the volume identity of the folder it was found in
  std::uint64_t listedId = 0;        // its file ID from that listing; 0 when unknown
  bool isReparsePoint = false;       // a link or a mount point: its listing ID may be its own
};

// A folder this scan has read: where it lies, and the path the system gives it, links resolved
// (nothing where it cannot tell).
struct ReadFolder {
  std::uint32_t parent = kNoFolder;  // none for the scanned folder
  std::optional<WideString> finalPath;
};

class Scan {
 public:
  Scan(FileSystem& fs, const ScanOptions& options, ResultTable& table, ScanObserver& observer, VolumeFacts facts,
       WideString root, ReadAhead* readAhead)
      : fs_(fs),
        options_(options),
        table_(table),
        observer_(observer),
        facts_(facts),
        nameSet_((facts.flags & kCasePreservedNames) ? NameCharSet : NameCharSetFolded),
        root_(std::move(root)),
        readAhead_(readAhead) {}

  // The scanned folder's listing, opened before anything else changes.
  Opened<DirectorySearch> openRoot() { return fs_.findFirst(SearchPattern(root_), data_); }

  bool stopped() const { return stopped_; }

  void run(Opened<DirectorySearch> rootSearch) {
    lastPump_ = fs_.tickCount();
    // The stack's top is the folder read next: a folder's subfolders are pushed in reverse search
    // order once it is read, so they come next, first found first, each with its whole subtree.
    pending_.push_back(PendingFolder{});
    std::vector<PendingFolder> found;
    bool atRoot = true;
    while (!pending_.empty() && !stopped_) {
      PendingFolder head = std::move(pending_.back());
      pending_.pop_back();
      found.clear();
      observer_.folderStarted(head.folder);
      headIndex_.reset();
      currentYear_ = fs_.localTime().year;
      // Opening a folder reads its first batch of entries: a window must not wait for that too.
      if (!atRoot) pumpIfDue();
      auto search = atRoot ? std::move(rootSearch) : open(head);
      atRoot = false;
      if (stopped_) return;
      readFolder(head, search, found);
      for (auto it = found.rbegin(); it != found.rend(); ++it) {
        if (readAhead_) readAhead_->push(SearchPattern(root_ + it->folder.exact), expectedId(*it));
        pending_.push_back(std::move(*it));
      }
    }
  }

 private:
  // The folder's listing: read now, or taken from the read-ahead, which may still be reading it.
  // Waiting for it, the window is pumped and a stop is heard as between entries.
  Opened<DirectorySearch> open(const PendingFolder& head) {
    if (!readAhead_) return fs_.findFirst(SearchPattern(root_ + head.folder.exact), data_);
    const auto waiting = [this] {
      pumpIfDue();
      return !observer_.stopRequested();
    };
    auto listing = readAhead_->take(data_, waiting, kPumpIntervalMs / 2);
    if (!listing) {
      stopped_ = true;
      return Opened<DirectorySearch>::Failure(0);
    }
    return std::move(*listing);
  }

  void readFolder(const PendingFolder& head, const Opened<DirectorySearch>& search,
                  std::vector<PendingFolder>& subfolders) {
    if (!search) {
      if (!Listed(search)) observer_.folderNotRead(root_ + head.folder.exact, search.error);
      return;
    }
    // A folder is read only where it lies inside its parent: a link is an entry of its folder,
    // judged like any other and never followed, as it may lead outside the scanned folder, to
    // another volume, or above it. The handle's final path tells, as it names the
    // folder the handle reached: it must be its parent's with its name added. Wine marks a mount
    // point as a reparse point as well, and gives it its own path (a folder of the tree, read);
    // and it may show a link as a plain folder with its target's ID, which only the final path
    // tells. One call a folder, through the handle it is read by.
    std::optional<WideString> finalPath = search->finalPath();
    if (head.parent != kNoFolder) {
      const std::optional<WideString>& parentPath = read_[head.parent].finalPath;
      const bool inItsParent =
          finalPath && parentPath && IsInFolder(*finalPath, *parentPath, nameOf(head.folder.exact));
      // A reparse point that cannot be shown to lie in its parent is a link: listed, not read.
      if (head.isReparsePoint && !inItsParent) return;
      if (finalPath && parentPath && !inItsParent) {
        observer_.folderNotRead(root_ + head.folder.exact, err::kLinkNotReached);
        return;
      }
    }
    // An ordinary folder must be the one its parent listed: one replaced since, or a name that
    // leads to another (Wine shows two Linux names that are not UTF-8 as one name, which opens one
    // of them), is not read.
    std::optional<FolderId> id = identityOf(head, *search);
    if (head.parent != kNoFolder && !head.isReparsePoint && IsUsableFileId(head.listedId)) {
      if (!id || id->fileHigh != 0 || id->fileLow != head.listedId) {
        observer_.folderNotRead(root_ + head.folder.exact, err::kNotTheListedEntry);
        return;
      }
    }
    // Without final paths, a link that looks like a folder still shows when it closes a cycle.
    if (head.parent != kNoFolder && !(finalPath && read_[head.parent].finalPath) && leadsBack(head, finalPath, id)) {
      observer_.folderNotRead(root_ + head.folder.exact, err::kLinkNotReached);
      return;
    }
    const std::uint32_t index = remember(head, id, std::move(finalPath));
    const std::uint64_t volume = id ? id->volume : head.volume;
    foreignNames_.folderStarted();
    do {
      judgeEntry(head.folder, index, volume, subfolders);
      pumpIfDue();
      if (observer_.stopRequested()) {
        // The rows found so far stay, in order; what the listing still holds is not read.
        stopped_ = true;
        return;
      }
    } while (search->next(data_));
    // A listing that broke off has left entries unread: the report must not pass for whole.
    if (const std::uint32_t error = search->endError()) observer_.folderNotRead(root_ + head.folder.exact, error);
  }

  // The ID by which an ordinary folder's listing may show who it is. A reparse point's listed ID
  // may be its own, not the folder's it leads to, and the scanned folder has none: their handles
  // are asked.
  static std::uint64_t expectedId(const PendingFolder& head) {
    return head.parent != kNoFolder && !head.isReparsePoint ? head.listedId : 0;
  }

  // Who the folder being read is, through the handle it is listed by. Where its listing's "."
  // entry (in data_, as its first) shows it is the folder its parent listed, it is that one, on
  // its parent's volume, and the handle is not asked: under Wine that question costs a round trip
  // of about a millisecond a folder (Wine looks the volume's serial up anew each time, measured),
  // a fifth of the listing of 480 entries.
  std::optional<FolderId> identityOf(const PendingFolder& head, const DirectorySearch& search) const {
    if (ListingShowsListedFolder(data_, expectedId(head))) return FolderId{head.volume, 0, head.listedId};
    return search.folderId();
  }

  std::uint32_t remember(const PendingFolder& head, const std::optional<FolderId>& id,
                         std::optional<WideString> finalPath) {
    const auto index = static_cast<std::uint32_t>(read_.size());
    ReadFolder& folder = read_.emplace_back();
    folder.parent = head.parent;
    folder.finalPath = std::move(finalPath);
    if (id && IsUsable(*id)) byId_.emplace(*id, index);
    return index;
  }

  // The last name of a folder's relative path ("a\\b\\" gives "b"); empty for the scanned folder.
  static WideView nameOf(WideView path) {
    const WideView inParent = path.empty() ? path : path.substr(0, path.size() - 1);
    const auto slash = inParent.find_last_of(u'\\');
    return slash == WideView::npos ? inParent : inParent.substr(slash + 1);
  }

  // Whether `finalPath` is the entry `name` of the folder whose final path is `parentPath`. Wine
  // drops a name's trailing blanks and dots in final paths ("end." reached as "end", measured):
  // either form names an entry of that folder.
  static bool IsInFolder(WideView finalPath, WideView parentPath, WideView name) {
    const bool separated = !parentPath.empty() && parentPath.back() == u'\\';
    if (!finalPath.starts_with(parentPath)) return false;
    WideView rest = finalPath.substr(parentPath.size());
    if (!separated) {
      if (!rest.starts_with(u'\\')) return false;
      rest.remove_prefix(1);
    }
    if (rest == name) return true;
    WideView trimmed = name;
    while (!trimmed.empty() && (trimmed.back() == u' ' || trimmed.back() == u'.')) trimmed.remove_suffix(1);
    return !trimmed.empty() && rest == trimmed;
  }

  // Whether the folder `head`, whose final path cannot be checked against its parent's, leads to
  // a folder on its own way (a walk that would never end) or to one this scan has read already.
  // IDs collide: every mounted file system under Wine has the volume serial 0 and numbers its root
  // folder alike, and some redirectors give every entry the same ID. A match of IDs therefore
  // counts once the final paths agree. Where they cannot be had, it counts where the volume serial
  // tells volumes apart, and otherwise only for a folder on the way: reading that one again could
  // go round for ever.
  bool leadsBack(const PendingFolder& head, const std::optional<WideString>& target,
                 const std::optional<FolderId>& id) {
    if (id && IsUsable(*id)) {
      const auto [first, last] = byId_.equal_range(*id);
      for (auto it = first; it != last; ++it) {
        const std::optional<WideString>& known = read_[it->second].finalPath;
        if (target && known) {
          if (*target == *known) return true;
        } else if (id->volume != 0 || isOnTheWay(it->second, head)) {
          return true;
        }
      }
    }
    // Without a usable ID on either side a cycle still shows in the final paths of the way.
    if (!target) return false;
    for (std::uint32_t folder = head.parent; folder != kNoFolder; folder = read_[folder].parent) {
      const std::optional<WideString>& known = read_[folder].finalPath;
      if (known && *known == *target) return true;
    }
    return false;
  }

  bool isOnTheWay(std::uint32_t folder, const PendingFolder& head) const {
    for (std::uint32_t way = head.parent; way != kNoFolder; way = read_[way].parent) {
      if (way == folder) return true;
    }
    return false;
  }

  void judgeEntry(const ResultFolder& head, std::uint32_t headIndex, std::uint64_t volume,
                  std::vector<PendingFolder>& subfolders) {
    SystemTime modified, created, accessed;
    const bool modifiedConverts = fs_.fileTimeToSystemTime(data_.lastWrite, modified);
    // A creation the file system does not keep is not judged: it is the last write again.
    const bool createdConverts = !data_.creationKept || fs_.fileTimeToSystemTime(data_.creation, created);
    const bool accessedConverts = fs_.fileTimeToSystemTime(data_.lastAccess, accessed);
    if (!modifiedConverts) modified = {};
    if (!createdConverts) created = {};
    if (!accessedConverts) accessed = {};
    const bool conversionFailed = !modifiedConverts || !createdConverts || !accessedConverts;
    const bool isFolder = (data_.attributes & attr::kDirectory) != 0;
    const bool isDot = IsDotEntry(data_.name);
    const AnsiString name = fs_.toAnsi(data_.name);
    const bool severalNames = HoldsPathSeparator(data_.name);

    // A name holding a separator is listed but never joined into a path: a folder so named is not
    // read, and says so.
    if (isFolder && !isDot && options_.searchSubfolders && severalNames) {
      observer_.folderNotRead(root_ + head.exact + data_.name + u"\\", err::kInvalidName);
    } else if (isFolder && !isDot && options_.searchSubfolders) {
      subfolders.push_back(PendingFolder{ResultFolder{head.exact + data_.name + u"\\", head.ansi + name + "\\"},
                                         headIndex, volume, data_.fileId,
                                         (data_.attributes & attr::kReparsePoint) != 0});
    }
    if (isDot) return;

    const bool badChars = HasInvalidCharacters(fs_, data_.name, name, nameSet_);
    const bool endsWithBlankOrDot = EndsWithBlankOrDot(data_.name);
    const bool deviceName = HasDeviceBase(data_.name);
    const bool tooLong = IsTooLong(data_.name, facts_);
    const bool modifiedValid = IsValidStamp(modified, true, currentYear_);
    const bool createdValid = !data_.creationKept || IsValidStamp(created, true, currentYear_);
    const std::uint16_t foreignMarks = foreignNames_.judge(data_.name, twin_);
    const bool listed = conversionFailed || !modifiedValid || !createdValid ||
                        !IsValidStamp(accessed, options_.checkLastAccess, currentYear_) ||
                        (options_.flagUnicode && IsUnicodeName(name)) || badChars || endsWithBlankOrDot || deviceName ||
                        tooLong || severalNames || foreignMarks != 0;
    if (!listed) return;

    std::uint16_t marks = foreignMarks;
    if (modifiedValid) marks |= ResultRow::kModifiedValid;
    if (createdValid) marks |= ResultRow::kCreatedValid;
    if (IsValidStamp(accessed, true, currentYear_)) marks |= ResultRow::kLastAccessValid;
    if (badChars) marks |= ResultRow::kBadChars;
    if (tooLong) marks |= ResultRow::kTooLong;
    if (endsWithBlankOrDot) marks |= ResultRow::kEndsWithBlankOrDot;
    if (deviceName) marks |= ResultRow::kDeviceName;
    if (severalNames) marks |= ResultRow::kSeveralNames;
    if (!data_.creationKept) marks |= ResultRow::kCreationNotKept;
    if (!headIndex_) headIndex_ = table_.addFolder(head);
    table_.add(ResultRow(*headIndex_, data_, marks));
    if (!twin_.empty()) {
      table_.row(table_.size() - 1)
          .setNotes(JoinNotes(ScanNotes(marks, facts_.maxComponentLength), CaseTwinNote(fs_.toAnsi(twin_))));
    }
    observer_.rowAdded(table_.size() - 1);
    if (isFolder) observer_.folderListed();
  }

  void pumpIfDue() {
    if (static_cast<std::uint32_t>(fs_.tickCount() - lastPump_) > kPumpIntervalMs) {
      observer_.pump();
      lastPump_ = fs_.tickCount();
      currentYear_ = fs_.localTime().year;
    }
  }

  FileSystem& fs_;
  const ScanOptions& options_;
  ResultTable& table_;
  ScanObserver& observer_;
  const VolumeFacts facts_;
  const CharSet& nameSet_;
  const WideString root_;
  ReadAhead* const readAhead_;  // none when one folder is read at a time
  ForeignNames foreignNames_{fs_, facts_.foreignNames};
  WideString twin_;  // the earlier name of the folder that the entry in hand is the same as to Windows
  FindData data_;    // one record, reused for every entry of every folder
  std::vector<PendingFolder> pending_;
  std::optional<std::uint32_t> headIndex_;  // the table's index of the folder being read, once it has a row
  std::vector<ReadFolder> read_;
  std::unordered_multimap<FolderId, std::uint32_t, FolderIdHash> byId_;  // the read folders with a usable ID
  std::uint32_t lastPump_ = 0;
  bool stopped_ = false;
  // The clock's year, read at each folder and each pump rather than three times an entry: the
  // scan reads hundreds of thousands of stamps, and a stale year lasts a quarter of a second.
  std::uint16_t currentYear_ = 0;
};

// The folder text as the system reads a path ("." and ".." taken out, trailing blanks and dots
// dropped, "/" made "\"), ending in a backslash. The searches use the extended-length form, which
// the system takes as it stands: resolved any later, "photos " would name a folder with a blank.
std::optional<WideString> ScanRoot(FileSystem& fs, WideView folderText) {
  auto root = fs.fullPath(folderText);
  if (!root || root->empty()) return std::nullopt;
  if (root->back() != u'\\') *root += u'\\';
  return root;
}

}  // namespace

AnsiString FoldersNotReadText(std::size_t foldersNotRead) {
  return std::to_string(foldersNotRead) + (foldersNotRead == 1 ? " folder" : " folders") + " could not be read.";
}

AnsiString NothingListedMessage(std::size_t foldersNotRead) {
  if (foldersNotRead == 0) return kNoProblemsMessage;
  return "No problems were detected in the folders that could be read; " + FoldersNotReadText(foldersNotRead);
}

AnsiString RowsListedNotReadMessage(std::size_t foldersNotRead) {
  return FoldersNotReadText(foldersNotRead) +
         " The list shows only the problems found in the folders that could be read.";
}

WideString SearchPattern(WideView folderPath) { return ExtendedLengthPath(folderPath) + u"*.*"; }

std::uint32_t ReadsInFlightFor(const VolumeFacts& facts) {
  // A share answers many requests at once; 16 keep it busy without holding much read ahead. On a
  // local disk the second read starts only while reads are slow (ReadAheadLimits::slowReadMicros):
  // a disk that has to seek answers one while the walk judges another's entries, and a folder in
  // the disk's cache is read by the walk itself.
  constexpr std::uint32_t kOnShare = 16;
  constexpr std::uint32_t kOnLocalDisk = 2;
  return facts.remote ? kOnShare : kOnLocalDisk;
}

ScanOutcome ScanFolder(FileSystem& fs, WideView folderText, const ScanOptions& options, ResultTable& table,
                       ScanObserver& observer) {
  return ScanFolder(fs, folderText, options, table, observer, ReadAheadLimits{});
}

ScanOutcome ScanFolder(FileSystem& fs, WideView folderText, const ScanOptions& options, ResultTable& table,
                       ScanObserver& observer, const ReadAheadLimits& limits, ReadAheadPeaks* peaks) {
  const auto facts = ProbeVolume(fs, folderText);
  if (!facts) return ScanOutcome::InvalidFolder;
  const auto root = ScanRoot(fs, folderText);
  if (!root) return ScanOutcome::InvalidFolder;
  const std::uint32_t reads = options.readsInFlight == kReadsForTheVolume
                                  ? ReadsInFlightFor(*facts)
                                  : std::clamp(options.readsInFlight, std::uint32_t{1}, kMaxReadsInFlight);
  // Only the reads chosen for a local disk wait for slow reads to read ahead: on a share every
  // read is a round trip, and a number asked for is kept.
  ReadAheadLimits held = limits;
  if (options.readsInFlight != kReadsForTheVolume || facts->remote) held.slowReadMicros = 0;
  // Without subfolders there is nothing to read ahead.
  std::optional<ReadAhead> readAhead;
  if (reads > 1 && options.searchSubfolders) readAhead.emplace(fs, reads, held);
  Scan scan(fs, options, table, observer, *facts, *root, readAhead ? &*readAhead : nullptr);
  // A folder that cannot be listed is no folder to scan: it is refused before the window changes,
  // like one whose volume does not answer.
  Opened<DirectorySearch> rootSearch = scan.openRoot();
  if (!Listed(rootSearch)) {
    observer.folderNotRead(*root, rootSearch.error);
    return ScanOutcome::InvalidFolder;
  }
  observer.scanStarted(*root);
  table.reset(*root, *facts);
  scan.run(std::move(rootSearch));
  if (readAhead) {
    // Every read ends before the scan returns, a stopped one promptly.
    readAhead->stop();
    if (peaks) *peaks = readAhead->peaks();
  }
  if (scan.stopped()) return ScanOutcome::Stopped;
  return table.empty() ? ScanOutcome::NoProblems : ScanOutcome::ProblemsListed;
}

}  // namespace kestrin
