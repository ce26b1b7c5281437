#include "scan/FolderScan.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "lib/CharSets.h"
#include "lib/ExtendedPath.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(id.volume * 0x9E3779B97F4A7C15ull ^ id.fileLow ^ (id.fileHigh << 1));
  }
};

bool IsDotEntry(WideView name) { return name == u"." || name == u".."; }

// A folder waiting to be read, with what its parent's listing told about it.
struct PendingFolder {
  ResultFolder folder;
  std::uint64_t volume = 0;     // the volume identity of the folder it was found in
  std::uint64_t listedId = 0;   // its file ID from that listing; 0 when unknown
  bool isLink = false;          // a reparse point: its listing ID may be the link's own
};

class Scan {
 public:
  Scan(FileSystem& fs, const ScanOptions& options, ResultTable& table, ScanObserver& observer, VolumeFacts facts)
      : fs_(fs),
        options_(options),
        table_(table),
        observer_(observer),
        facts_(facts),
        nameSet_((facts.flags & kCasePreservedNames) ? NameCharSet : NameCharSetFolded) {}

  void run() {
    lastPump_ = fs_.tickCount();
    // The stack's top is the folder read next: a folder's subfolders are pushed in reverse search
    // order once it is read, so they come next, first found first, each with its whole subtree.
    pending_.push_back(PendingFolder{});
    std::vector<PendingFolder> found;
    while (!pending_.empty()) {
      PendingFolder head = std::move(pending_.back());
      pending_.pop_back();
      found.clear();
      readFolder(head, found);
      for (auto it = found.rbegin(); it != found.rend(); ++it) pending_.push_back(std::move(*it));
    }
  }

 private:
  // The folder's identity: from its parent's listing for an ordinary folder, which costs nothing;
  // asked of the search for the scanned folder itself and for links, whose listing ID may be the
  // link's own rather than its target's.
  std::optional<FolderId> identify(const PendingFolder& head, const DirectorySearch& search) const {
    if (head.listedId != 0 && !head.isLink) return FolderId{head.volume, 0, head.listedId};
    return search.folderId();
  }

  void readFolder(const PendingFolder& head, std::vector<PendingFolder>& subfolders) {
    observer_.folderStarted(head.folder);
    headIndex_.reset();
    currentYear_ = fs_.localTime().year;
    const auto search = fs_.findFirst(SearchPattern(table_.root() + head.folder.exact), data_);
    if (!search) return;
    // Only a link can lead back to a folder this scan has read already; reading that folder again
    // would never end.
    const auto id = identify(head, *search);
    if (id && !seenFolders_.insert(*id).second) return;
    const std::uint64_t volume = id ? id->volume : head.volume;
    do {
      judgeEntry(head.folder, volume, subfolders);
      pumpIfDue();
    } while (search->next(data_));
  }

  void judgeEntry(const ResultFolder& head, std::uint64_t volume, std::vector<PendingFolder>& subfolders) {
    SystemTime modified, created, accessed;
    const bool modifiedConverts = fs_.fileTimeToSystemTime(data_.lastWrite, modified);
    const bool createdConverts = fs_.fileTimeToSystemTime(data_.creation, created);
    const bool accessedConverts = fs_.fileTimeToSystemTime(data_.lastAccess, accessed);
    if (!modifiedConverts) modified = {};
    if (!createdConverts) created = {};
    if (!accessedConverts) accessed = {};
    const bool conversionFailed = !modifiedConverts || !createdConverts || !accessedConverts;
    const bool isFolder = (data_.attributes & attr::kDirectory) != 0;
    const bool isDot = IsDotEntry(data_.name);
    const AnsiString name = fs_.toAnsi(data_.name);

    if (isFolder && !isDot && options_.searchSubfolders) {
      subfolders.push_back(PendingFolder{ResultFolder{head.exact + data_.name + u"\\", head.ansi + name + "\\"},
                                         volume, data_.fileId, (data_.attributes & attr::kReparsePoint) != 0});
    }
    if (isDot) return;

    const bool badChars = HasInvalidChars(name, nameSet_);
    const bool tooLong = IsTooLong(name, facts_);
    const bool modifiedValid = IsValidStamp(modified, true, currentYear_);
    const bool createdValid = IsValidStamp(created, true, currentYear_);
    const bool listed = conversionFailed || !modifiedValid || !createdValid ||
                        !IsValidStamp(accessed, options_.checkLastAccess, currentYear_) ||
                        (options_.flagUnicode && IsUnicodeName(name)) || badChars || tooLong;
    if (!listed) return;

    std::uint8_t marks = 0;
    if (modifiedValid) marks |= ResultRow::kModifiedValid;
    if (createdValid) marks |= ResultRow::kCreatedValid;
    if (IsValidStamp(accessed, true, currentYear_)) marks |= ResultRow::kLastAccessValid;
    if (badChars) marks |= ResultRow::kBadChars;
    if (tooLong) marks |= ResultRow::kTooLong;
    if (!headIndex_) headIndex_ = table_.addFolder(head);
    table_.add(ResultRow(*headIndex_, data_, marks));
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
  FindData data_;  // one record, reused for every entry of every folder
  std::vector<PendingFolder> pending_;
  std::optional<std::uint32_t> headIndex_;  // the table's index of the folder being read, once it has a row
  std::unordered_set<FolderId, FolderIdHash> seenFolders_;
  std::uint32_t lastPump_ = 0;
  // The clock's year, read at each folder and each pump rather than three times an entry: the
  // scan reads hundreds of thousands of stamps, and a stale year lasts a quarter of a second.
  std::uint16_t currentYear_ = 0;
};

}  // namespace

WideString SearchPattern(WideView folderPath) { return ExtendedLengthPath(folderPath) + u"*.*"; }

ScanOutcome ScanFolder(FileSystem& fs, WideView folderText, const ScanOptions& options, ResultTable& table,
                       ScanObserver& observer) {
  const auto facts = ProbeVolume(fs, folderText);
  if (!facts) return ScanOutcome::InvalidFolder;
  WideString root(folderText);
  if (root.empty() || root.back() != u'\\') root += u'\\';
  observer.scanStarted(root);
  table.reset(std::move(root), *facts);
  Scan(fs, options, table, observer, *facts).run();
  return table.empty() ? ScanOutcome::NoProblems : ScanOutcome::ProblemsListed;
}

}  // namespace kestrin
