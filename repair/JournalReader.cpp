#include "repair/JournalReader.h"

#include <charconv>
#include <map>
#include <vector>

namespace kestrin {

namespace {

std::vector<std::string_view> SplitTabs(std::string_view line) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  for (;;) {
    const auto tab = line.find('\t', start);
    fields.push_back(line.substr(start, tab == std::string_view::npos ? std::string_view::npos : tab - start));
    if (tab == std::string_view::npos) return fields;
    start = tab + 1;
  }
}

// A decimal number with no sign, no leading zero and nothing around it.
std::optional<std::uint64_t> Number(std::string_view text) {
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool ChecksumMatches(std::string_view body, std::string_view checksum) {
  if (checksum.size() != 8) return false;
  std::uint32_t value = 0;
  for (const char c : checksum) {
    int digit;
    if (c >= '0' && c <= '9') {
      digit = c - '0';
    } else if (c >= 'a' && c <= 'f') {
      digit = c - 'a' + 10;
    } else {
      return false;
    }
    value = value << 4 | static_cast<std::uint32_t>(digit);
  }
  return value == Crc32(body);
}

bool ReadTriple(const std::vector<std::string_view>& fields, std::size_t first, StampTriple& times) {
  const auto creation = Number(fields[first]);
  const auto lastAccess = Number(fields[first + 1]);
  const auto lastWrite = Number(fields[first + 2]);
  if (!creation || !lastAccess || !lastWrite) return false;
  times = StampTriple{FileTime{*creation}, FileTime{*lastAccess}, FileTime{*lastWrite}};
  return true;
}

// A name within a folder: not empty, no separator, not "." or "..".
bool IsPlainName(const WideString& name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/") == WideString::npos;
}

// An extended-length path ("\\?\..."), as the fix gives every path.
bool IsFullPath(const WideString& path) { return path.starts_with(u"\\\\?\\") && path.size() > 4; }

class Reader {
 public:
  std::variant<Journal, JournalProblem> read(std::string_view bytes) {
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < bytes.size()) {
      ++number;
      const auto end = bytes.find("\r\n", start);
      if (end == std::string_view::npos) {
        // The last line, cut short by a kill while it was written.
        journal_.tornEnd = true;
        if (number == 1 && !IsHeaderPrefix(bytes)) return JournalProblem{1, "not a Kestrin journal"};
        break;
      }
      if (auto problem = line(number, bytes.substr(start, end - start))) return *problem;
      start = end + 2;
    }
    if (number == 0) return JournalProblem{1, "not a Kestrin journal: the file is empty"};
    return std::move(journal_);
  }

 private:
  static bool IsHeaderPrefix(std::string_view bytes) {
    const std::string header = "1\t" + std::string(kJournalMagic) + "\t";
    return bytes.size() < header.size() ? std::string_view(header).starts_with(bytes) : bytes.starts_with(header);
  }

  std::optional<JournalProblem> line(std::size_t number, std::string_view text) {
    const auto problem = [number](std::string reason) { return JournalProblem{number, std::move(reason)}; };
    const auto lastTab = text.rfind('\t');
    if (number == 1 && !IsHeaderPrefix(text)) return problem("not a Kestrin journal");
    if (lastTab == std::string_view::npos || !ChecksumMatches(text.substr(0, lastTab), text.substr(lastTab + 1))) {
      return problem("the checksum does not match the line");
    }
    const std::vector<std::string_view> fields = SplitTabs(text.substr(0, lastTab));
    if (fields.size() < 2 || Number(fields[0]) != number)
      return problem("the line's number is not " + std::to_string(number));
    const std::string_view kind = fields[1];
    if (number == 1) {
      if (fields.size() != 5 || fields[2] != kJournalVersion) return problem("a journal of another version");
      const auto root = JournalText(fields[4]);
      if (!root) return problem("the folder is not text");
      journal_.started = std::string(fields[3]);
      journal_.root = *root;
      return std::nullopt;
    }
    JournalChange change;
    change.line = number;
    if (kind == "times") {
      if (fields.size() != 10) return problem("a times record has 8 fields");
      const auto path = JournalText(fields[2]);
      if (!path || !IsFullPath(*path)) return problem("the path is not a full path");
      change.kind = JournalChange::Kind::Times;
      change.path = *path;
      const auto fileId = Number(fields[3]);
      if (!fileId) return problem("the file ID is not a number");
      change.fileId = *fileId;
      if (!ReadTriple(fields, 4, change.before) || !ReadTriple(fields, 7, change.after)) {
        return problem("a time is not a number");
      }
    } else if (kind == "rename") {
      if (fields.size() != 7) return problem("a rename record has 5 fields");
      const auto step = RenameStepFromText(fields[2]);
      const auto folder = JournalText(fields[3]);
      const auto oldName = JournalText(fields[4]);
      const auto newName = JournalText(fields[5]);
      if (!step) return problem("no such rename step");
      if (!folder || !IsFullPath(*folder) || !folder->ends_with(u'\\')) return problem("the folder is not a full path");
      if (!oldName || !newName || !IsPlainName(*oldName) || !IsPlainName(*newName)) {
        return problem("a name is not a name");
      }
      change.kind = JournalChange::Kind::Rename;
      change.step = *step;
      change.path = *folder;
      change.oldName = *oldName;
      change.newName = *newName;
      const auto fileId = Number(fields[6]);
      if (!fileId) return problem("the file ID is not a number");
      change.fileId = *fileId;
    } else if (kind == "folder-times") {
      if (fields.size() != 6) return problem("a folder-times record has 4 fields");
      const auto folder = JournalText(fields[2]);
      if (!folder || !IsFullPath(*folder) || !folder->ends_with(u'\\')) return problem("the folder is not a full path");
      change.kind = JournalChange::Kind::FolderTimes;
      change.path = *folder;
      if (!ReadTriple(fields, 3, change.before)) return problem("a time is not a number");
    } else if (kind == "done" || kind == "failed") {
      const bool failed = kind == "failed";
      if (fields.size() != (failed ? 4u : 3u)) return problem("a result record has the wrong number of fields");
      const auto of = Number(fields[2]);
      const auto at = of ? byLine_.find(*of) : byLine_.end();
      if (at == byLine_.end()) return problem("a result of no change");
      JournalChange& target = journal_.changes[at->second];
      if (target.result != JournalChange::Result::Unknown)
        return problem("a second result of line " + std::to_string(*of));
      if (failed) {
        const auto error = Number(fields[3]);
        if (!error || *error > 0xFFFFFFFFu) return problem("the error code is not a number");
        target.error = static_cast<std::uint32_t>(*error);
        target.result = JournalChange::Result::Failed;
      } else {
        target.result = JournalChange::Result::Done;
      }
      return std::nullopt;
    } else {
      return problem("no such record kind");
    }
    byLine_[number] = journal_.changes.size();
    journal_.changes.push_back(std::move(change));
    return std::nullopt;
  }

  Journal journal_;
  std::map<std::uint64_t, std::size_t> byLine_;
};

}  // namespace

std::variant<Journal, JournalProblem> ReadJournal(std::string_view bytes) { return Reader().read(bytes); }

}  // namespace kestrin
