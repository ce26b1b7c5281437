/*
 * Takes the bytes of a journal apart line by line and builds a Journal from them, or names the
 * first line that rules it out. The loop in read() cuts out one CR LF line at a time and hands it
 * to line(), which checks the line as a whole before it looks at single fields. The first line
 * sets the version and the root that later lines are judged by, so the order of reading matters.
 * Lines that tell of a change are appended to the journal and remembered by line number, and a
 * later result line finds its change through that number.
 */
#include "repair/JournalReader.h"

#include <charconv>
#include <functional>
#include <map>
#include <vector>

#include "lib/ExtendedPath.h"

namespace kestrin {

namespace {

// Gives at least one field, and keeps empty ones: "a", two tabs and "b" give "a", "" and "b". The
// fields are views into `line`, so they last only as long as its bytes.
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
  // "0" passes and "07" does not, so each value has one spelling only.
  if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
  // from_chars stops at the first character that is no digit, so "12a" ends short of the text and
  // is refused. A value too large for 64 bits sets the error code.
  if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

bool IsLowerHex(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'); }

// Takes exactly eight lowercase digits, as JournalLine writes them; the same value in capitals is
// refused.
bool ChecksumMatches(std::string_view body, std::string_view checksum) {
  if (checksum.size() != 8) return false;
  std::uint32_t value = 0;
  for (const char c : checksum) {
    if (!IsLowerHex(c)) return false;
    // Each digit moves the earlier ones up four bits: after "1", an "f" makes 0x1f. Comparing with
    // '9' is enough to tell digits from letters, since IsLowerHex let nothing else through.
    value = value << 4 | static_cast<std::uint32_t>(c <= '9' ? c - '0' : c - 'a' + 10);
  }
  return value == Crc32(body);
}

// The caller must have checked the field count: the three fields from `first` on are read without
// a bounds check. `times` is written only when all three are numbers.
bool ReadTriple(const std::vector<std::string_view>& fields, std::size_t first, StampTriple& times) {
  const auto creation = Number(fields[first]);
  const auto lastAccess = Number(fields[first + 1]);
  const auto lastWrite = Number(fields[first + 2]);
  if (!creation || !lastAccess || !lastWrite) return false;
  times = StampTriple{FileTime{*creation}, FileTime{*lastAccess}, FileTime{*lastWrite}};
  return true;
}

// NUL counts as a control character here too.
bool HoldsControlCharacter(WideView name) {
  for (const char16_t c : name) {
    if (c < 0x20) return true;
  }
  return false;
}

// A name a folder can hold: not empty, not "." or "..", with no separator and no NUL. Control
// characters other than NUL are names' own (the fix cleans them away).
bool IsPlainName(WideView name) {
  return !name.empty() && name != u"." && name != u".." && name.find_first_of(u"\\/") == WideView::npos &&
         name.find(char16_t{0}) == WideView::npos;
}

// Whether `parts` is names each followed by a backslash but the last, which may be bare: no part
// empty, "." or "..", nor holding NUL or "/".
bool ArePlainNames(WideView parts) {
  // Nothing left after the root means the root itself, which is allowed.
  if (parts.empty()) return true;
  // One closing backslash is dropped, so "a\b\" is checked as "a" and "b". A doubled one still
  // leaves an empty part, which IsPlainName refuses.
  if (parts.ends_with(u'\\')) parts.remove_suffix(1);
  for (;;) {
    const auto slash = parts.find(u'\\');
    if (!IsPlainName(parts.substr(0, slash))) return false;
    if (slash == WideView::npos) return true;
    parts.remove_prefix(slash + 1);
  }
}

// The bytes a record holds: a tab between fields, never another byte below 0x20 nor 0x7F.
bool HoldsOnlyRecordBytes(std::string_view text) {
  for (const char c : text) {
    // Without the cast, the bytes of a UTF-8 character would be negative where char is signed, and
    // would count as below 0x20.
    const auto byte = static_cast<unsigned char>(c);
    if ((byte < 0x20 && byte != '\t') || byte == 0x7F) return false;
  }
  return true;
}

// Good for one read: the version, the root and the line index gather in its members and are not
// reset.
class Reader {
 public:
  std::variant<Journal, JournalProblem> read(std::string_view bytes) {
    if (bytes.empty()) return JournalProblem{1, "not a Kestrin journal: the file is empty"};
    std::size_t start = 0;
    std::size_t number = 0;
    while (start < bytes.size()) {
      // Counted from 1, as the sequence number at the start of each line must be.
      ++number;
      const auto end = bytes.find('\n', start);
      if (end == std::string_view::npos) {
        // A last line without its CR LF: the start of a record, cut short by a kill while it was
        // written, is left out; anything else is not the fix's.
        if (journal_.end) return JournalProblem{number, "bytes after the end line"};
        if (!IsTornStart(number, bytes.substr(start))) {
          return JournalProblem{
              number, number == 1 ? "not a Kestrin journal" : "neither a record nor the start of one cut short"};
        }
        journal_.tornEnd = true;
        break;
      }
      // The test for an empty line comes first because bytes[end - 1] would otherwise lie before
      // this line, and for the first line before the buffer.
      if (end == start || bytes[end - 1] != '\r') {
        return JournalProblem{number, number == 1 && !bytes.starts_with("1\t")
                                          ? "not a Kestrin journal"
                                          : "the line ends in LF alone, not in CR LF: the file was changed since "
                                            "the fix wrote it"};
      }
      if (journal_.end) return JournalProblem{number, "a line after the end line"};
      // The length leaves out both CR and LF: for "ab" with its CR LF at 0, `end` is 3 and two
      // bytes are passed on.
      if (auto problem = line(number, bytes.substr(start, end - 1 - start))) return *problem;
      start = end + 1;
    }
    return std::move(journal_);
  }

 private:
  // Whether `text` is what a kill can leave of line `number`: the start of a record of a kind the
  // journal's version has, with no more fields than that kind and every whole field well formed.
  bool IsTornStart(std::size_t number, std::string_view text) const {
    if (!text.empty() && text.back() == '\r') text.remove_suffix(1);  // cut between CR and LF
    // A torn line mostly has no whole checksum to vouch for it, so its bytes are checked on their
    // own.
    if (!HoldsOnlyRecordBytes(text)) return false;
    const std::vector<std::string_view> fields = SplitTabs(text);
    const std::string sequence = std::to_string(number);
    if (fields.size() == 1) return std::string_view(sequence).starts_with(fields[0]);
    if (fields[0] != sequence) return false;
    const RecordSchema* schema = nullptr;
    for (const RecordSchema& candidate : kRecordSchemas) {
      const bool fits = (number == 1) == (candidate.kind == RecordKind::Header) &&
                        (number == 1 || candidate.fields(journal_.version) != 0);
      // With two fields the kind may be cut short, so a prefix is enough, and the first kind that
      // fits will do because nothing follows it. With more fields, the tab after the kind shows
      // that it is whole.
      if (fits && (fields.size() == 2 ? candidate.text.starts_with(fields[1]) : candidate.text == fields[1])) {
        schema = &candidate;
        break;
      }
    }
    if (!schema) return false;
    const std::size_t count = schema->fields(number == 1 ? kJournalVersion : journal_.version);
    // The kind and its fields, and the checksum after them.
    if (fields.size() > count + 2) return false;
    // The sequence number is not part of `count`, hence the 2: one for it and one for the
    // checksum. Eight digits can be compared with the text before them; fewer can only be checked
    // for being digits.
    if (fields.size() == count + 2) {
      const std::string_view checksum = fields.back();
      if (checksum.size() == 8) return ChecksumMatches(text.substr(0, text.rfind('\t')), checksum);
      for (const char c : checksum) {
        if (!IsLowerHex(c)) return false;
      }
    }
    // Every field but the last one is whole: each a text field's form at least.
    for (std::size_t i = 2; i + 1 < fields.size() && i < count + 1; ++i) {
      // The last field is passed over because the cut may have gone through an escape, leaving
      // "%0" of "%09".
      if (!JournalText(fields[i])) return false;
    }
    return true;
  }

  // Whether `path` (a folder ending in a backslash when `folder`) is the root or inside it.
  bool IsInsideRoot(const WideString& path, bool folder) const {
    // An exact comparison, case included. A folder must end in a backslash, and an entry's path
    // must not.
    if (!path.starts_with(extendedRoot_) || folder != path.ends_with(u'\\')) return false;
    return ArePlainNames(WideView(path).substr(extendedRoot_.size()));
  }

  std::optional<JournalProblem> header(const std::vector<std::string_view>& fields,
                                       const std::function<JournalProblem(std::string)>& problem) {
    // The version is settled before the fields are counted, because the count depends on it.
    if (fields.size() < 3 || (fields[2] != "1" && fields[2] != "2")) return problem("a journal of another version");
    journal_.version = fields[2] == "1" ? 1 : 2;
    if (fields.size() != SchemaOf(RecordKind::Header).fields(journal_.version) + 1) {
      return problem("the first line has the wrong number of fields");
    }
    const auto root = JournalText(fields[4]);
    if (!root) return problem("the folder is not text");
    // A full path as the fix is given one, ending in a backslash ("C:\Data\", "\\server\share\"),
    // whose parts hold no "." or "..": the undo acts in the folder the fix was of.
    const bool drive = root->size() >= 3 && (*root)[1] == u':' && (*root)[2] == u'\\';
    const bool share = root->starts_with(u"\\\\") && !root->starts_with(u"\\\\?\\");
    // What is checked for plain names begins after "C:\" or after the two leading backslashes, so
    // "C:\Data\" leaves "Data\" and a share leaves its server and share names.
    if (!(drive || share) || !root->ends_with(u'\\') || !ArePlainNames(WideView(*root).substr(drive ? 3 : 2))) {
      return problem("the folder is not a full path");
    }
    // Copied, because the fields are only views of the caller's bytes; the text is kept as
    // written, with no check of its form.
    journal_.started = std::string(fields[3]);
    journal_.root = *root;
    // The records give their paths in extended-length form, so the root is put in that form to be
    // compared with them.
    extendedRoot_ = ExtendedLengthPath(*root);
    return std::nullopt;
  }

  // Reads one line without its CR LF. The checksum comes before the number, the number before the
  // kind and the kind before the field count; only then are fields read by position.
  std::optional<JournalProblem> line(std::size_t number, std::string_view text) {
    const std::function<JournalProblem(std::string)> problem = [number](std::string reason) {
      return JournalProblem{number, std::move(reason)};
    };
    const auto lastTab = text.rfind('\t');
    // Asked before the checksum, so that some other file is called no journal instead of a damaged
    // one.
    if (number == 1 && !text.starts_with("1\t" + std::string(kJournalMagic) + "\t")) {
      return problem("not a Kestrin journal");
    }
    // The checksum covers all that stands before the last tab, the line's number included, just as
    // JournalLine computes it.
    if (lastTab == std::string_view::npos || !ChecksumMatches(text.substr(0, lastTab), text.substr(lastTab + 1))) {
      return problem("the checksum does not match the line");
    }
    // JournalField spells a CR as "%0D", so a bare one belongs to no encoded name or path.
    if (text.find('\r') != std::string_view::npos) return problem("a CR inside the line");
    const std::vector<std::string_view> fields = SplitTabs(text.substr(0, lastTab));
    if (fields.size() < 2 || Number(fields[0]) != number)
      return problem("the line's number is not " + std::to_string(number));
    if (number == 1) return header(fields, problem);
    const RecordSchema* schema = SchemaNamed(fields[1]);
    if (!schema || schema->kind == RecordKind::Header || schema->fields(journal_.version) == 0) {
      return problem("no such record kind");
    }
    // The 1 is for the sequence number. The fixed positions used below rely on this check.
    if (fields.size() != schema->fields(journal_.version) + 1) {
      return problem("a " + std::string(schema->text) + " line has " +
                     std::to_string(schema->fields(journal_.version) - 1) + " fields");
    }
    const bool v2 = journal_.version >= 2;
    JournalChange change;
    change.line = number;
    switch (schema->kind) {
      case RecordKind::Times:
      case RecordKind::FolderDates: {
        // Both kinds have the same fields and differ in this flag alone; even a folder's path
        // comes without a closing backslash here.
        change.folder = schema->kind == RecordKind::FolderDates;
        const auto path = JournalText(fields[2]);
        if (!path) return problem("the path is not text");
        if (!IsInsideRoot(*path, false)) return problem("the path is not an entry of the journal's folder");
        change.kind = JournalChange::Kind::Times;
        change.path = *path;
        const auto fileId = Number(fields[3]);
        if (!fileId) return problem("the file ID is not a number");
        change.fileId = *fileId;
        // Version 2 puts the size before the times, so the six times begin at field 4 in version 1
        // and at field 5 in version 2.
        std::size_t times = 4;
        if (v2) {
          change.size = Number(fields[4]);
          if (!change.size) return problem("the size is not a number");
          times = 5;
        }
        if (!ReadTriple(fields, times, change.before) || !ReadTriple(fields, times + 3, change.after)) {
          return problem("a time is not a number");
        }
        break;
      }
      case RecordKind::Rename: {
        const auto step = RenameStepFromText(fields[2]);
        const auto folder = JournalText(fields[3]);
        const auto oldName = JournalText(fields[4]);
        const auto newName = JournalText(fields[5]);
        if (!step) return problem("no such rename step");
        if (!folder) return problem("the folder is not text");
        if (!folder->ends_with(u'\\')) return problem("the folder does not end in a backslash");
        if (!IsInsideRoot(*folder, true)) return problem("the folder is not the journal's folder or one inside it");
        if (!oldName || !newName || !IsPlainName(*oldName) || !IsPlainName(*newName)) {
          return problem("a name is not a name");
        }
        // The fix's new names hold no control character, but for the way back to a name's own.
        if (*step != RenameStep::Back && HoldsControlCharacter(*newName)) {
          return problem("the new name holds a control character, which no fix writes");
        }
        change.kind = JournalChange::Kind::Rename;
        change.step = *step;
        change.path = *folder;
        change.oldName = *oldName;
        change.newName = *newName;
        const auto fileId = Number(fields[6]);
        if (!fileId) return problem("the file ID is not a number");
        change.fileId = *fileId;
        // A version 1 line ends with the file ID, so the size and the two times stay as
        // JournalChange starts them.
        if (v2) {
          change.size = Number(fields[7]);
          const auto creation = Number(fields[8]);
          const auto lastWrite = Number(fields[9]);
          if (!change.size) return problem("the size is not a number");
          if (!creation || !lastWrite) return problem("a time is not a number");
          change.creation = FileTime{*creation};
          change.lastWrite = FileTime{*lastWrite};
        }
        break;
      }
      case RecordKind::FolderTimes: {
        const auto folder = JournalText(fields[2]);
        if (!folder) return problem("the folder is not text");
        if (!folder->ends_with(u'\\')) return problem("the folder does not end in a backslash");
        if (!IsInsideRoot(*folder, true)) return problem("the folder is not the journal's folder or one inside it");
        change.kind = JournalChange::Kind::FolderTimes;
        change.path = *folder;
        // Only `before` is filled: the record holds the folder's times ahead of the first rename
        // and no later ones.
        if (!ReadTriple(fields, 3, change.before)) return problem("a time is not a number");
        break;
      }
      case RecordKind::Done:
      case RecordKind::Renamed:
      case RecordKind::Failed:
        // Returns before the index is written, so a result line can never be the target of another
        // result.
        return result(*schema, fields, problem);
      case RecordKind::End:
        // Once the end is set, read() refuses whatever follows, even a torn line.
        if (fields[2] == kEndFinished) {
          journal_.end = Journal::End::Finished;
        } else if (fields[2] == kEndStopped) {
          journal_.end = Journal::End::Stopped;
        } else {
          return problem("an end line of neither kind");
        }
        return std::nullopt;
      // Not reached, since a header kind was turned away before the switch.
      case RecordKind::Header:
        break;
    }
    // Must come before the push_back: the size at this point is the index the change is about to
    // get, 0 for the first one.
    byLine_[number] = journal_.changes.size();
    journal_.changes.push_back(std::move(change));
    return std::nullopt;
  }

  std::optional<JournalProblem> result(const RecordSchema& schema, const std::vector<std::string_view>& fields,
                                       const std::function<JournalProblem(std::string)>& problem) {
    const auto of = Number(fields[2]);
    // Only changes read so far are in the index, so a result that names a later line, its own line
    // or another result finds nothing.
    const auto at = of ? byLine_.find(*of) : byLine_.end();
    if (at == byLine_.end()) return problem("a result of no change");
    JournalChange& target = journal_.changes[at->second];
    if (target.result != JournalChange::Result::Unknown)
      return problem("a second result of line " + std::to_string(*of));
    switch (schema.kind) {
      case RecordKind::Failed: {
        const auto error = Number(fields[3]);
        // The limit makes the cast below lossless.
        if (!error || *error > 0xFFFFFFFFu) return problem("the error code is not a number");
        target.error = static_cast<std::uint32_t>(*error);
        target.result = JournalChange::Result::Failed;
        break;
      }
      case RecordKind::Renamed: {
        if (target.kind != JournalChange::Kind::Rename) return problem("a rename's result of a change that is none");
        // Set before it is checked, which does no harm: on a failure the whole journal is refused.
        target.fileIdAfter = Number(fields[3]);
        if (!target.fileIdAfter) return problem("the file ID is not a number");
        target.result = JournalChange::Result::Done;
        break;
      }
      default:
        // From version 2 on, a rename made is told by its own line, with the ID after it.
        if (journal_.version >= 2 && target.kind == JournalChange::Kind::Rename) {
          return problem("a rename's result without the file ID after it");
        }
        target.result = JournalChange::Result::Done;
        break;
    }
    return std::nullopt;
  }

  Journal journal_;
  WideString extendedRoot_;
  // From a change's line number to its place in journal_.changes. An index stays right when the
  // vector grows, where a pointer would not.
  std::map<std::uint64_t, std::size_t> byLine_;
};

}  // namespace

// A fresh Reader for each call, so nothing carries over from one journal to the next.
std::variant<Journal, JournalProblem> ReadJournal(std::string_view bytes) { return Reader().read(bytes); }

}  // namespace kestrin
