#include "scan/FolderScan.h"

#include <algorithm>
#include <optional>
#include <unordered_set>
#include <vector>

#include "lib/CharSets.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

struct FolderIdHash {
  std::size_t operator()(const FolderId& id) const {
    return std::hash<std::uint64_t>()(id.volume * 0x9E3779B97F4A7C15ull ^ id.fileLow ^ (id.fileHigh << 1));
  }
};

bool IsDotEntry(WideView name) { return name == u"." || name == u".."; }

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
    pending_.push_back(ResultFolder{});
    std::vector<ResultFolder> found;
    while (!pending_.empty()) {
      ResultFolder head = std::move(pending_.back());
      pending_.pop_back();
      found.clear();
      readFolder(head, found);
      for (auto it = found.rbegin(); it != found.rend(); ++it) pending_.push_back(std::move(*it));
    }
  }

 private:
  void readFolder(const ResultFolder& head, std::vector<ResultFolder>& subfolders) {
    observer_.folderStarted(head);
    headIndex_.reset();
    auto search = fs_.findFirst(SearchPattern(table_.root() + head.exact), data_);
    if (!search) return;
    // A link can lead back to a folder this scan has read already; reading it again would never end.
    if (const auto id = search->folderId(); id && !seenFolders_.insert(*id).second) return;
    do {
      judgeEntry(head, subfolders);
      pumpIfDue();
    } while (search->next(data_));
  }

  void judgeEntry(const ResultFolder& head, std::vector<ResultFolder>& subfolders) {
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
      subfolders.push_back(ResultFolder{head.exact + data_.name + u"\\", head.ansi + name + "\\"});
    }
    if (isDot) return;

    const bool badChars = HasInvalidChars(name, nameSet_);
    const bool tooLong = IsTooLong(name, facts_);
    const bool modifiedValid = IsValidStamp(fs_, modified, true);
    const bool createdValid = IsValidStamp(fs_, created, true);
    const bool listed = conversionFailed || !modifiedValid || !createdValid ||
                        !IsValidStamp(fs_, accessed, options_.checkLastAccess) ||
                        (options_.flagUnicode && IsUnicodeName(name)) || badChars || tooLong;
    if (!listed) return;

    std::uint8_t marks = 0;
    if (modifiedValid) marks |= ResultRow::kModifiedValid;
    if (createdValid) marks |= ResultRow::kCreatedValid;
    if (IsValidStamp(fs_, accessed, true)) marks |= ResultRow::kLastAccessValid;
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
    }
  }

  FileSystem& fs_;
  const ScanOptions& options_;
  ResultTable& table_;
  ScanObserver& observer_;
  const VolumeFacts facts_;
  const CharSet& nameSet_;
  FindData data_;  // one record, reused for every entry of every folder
  std::vector<ResultFolder> pending_;
  std::optional<std::uint32_t> headIndex_;  // the table's index of the folder being read, once it has a row
  std::unordered_set<FolderId, FolderIdHash> seenFolders_;
  std::uint32_t lastPump_ = 0;
};

}  // namespace

WideString SearchPattern(WideView folderPath) {
  WideString pattern;
  if (folderPath.size() >= 2 && folderPath[0] == u'\\' && folderPath[1] == u'\\') {
    // A share path takes the UNC form of the extended-length prefix.
    pattern = u"\\\\?\\UNC\\";
    pattern += folderPath.substr(2);
  } else {
    pattern = u"\\\\?\\";
    pattern += folderPath;
  }
  pattern += u"*.*";
  return pattern;
}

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
