/*
 * Journal lines are queued in memory and reach the disk only through commit(). The constructor
 * queues the header, and the intend calls, folderTimes, the result calls and ended() each queue a
 * line through add(), which numbers it. commit() makes the file when the first change is
 * announced, then appends and flushes all that is queued. A caller therefore queues an intent,
 * commits, and makes the change only if that commit succeeded. The first failure is kept in
 * brokenBy_ and ends all further writing.
 */
#include "repair/JournalWriter.h"

#include <cstdio>

#include "repair/JournalRecord.h"

namespace kestrin {

namespace {

std::string TimeText(const SystemTime& t) {
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u", unsigned{t.year}, unsigned{t.month},
                unsigned{t.day}, unsigned{t.hour}, unsigned{t.minute}, unsigned{t.second});
  return text;
}

void AddTriple(std::vector<std::string>& fields, const StampTriple& times) {
  fields.push_back(std::to_string(times.creation.value));
  fields.push_back(std::to_string(times.lastAccess.value));
  fields.push_back(std::to_string(times.lastWrite.value));
}

// `path` with " (n)" before its extension.
WideString Numbered(const WideString& path, unsigned n) {
  const auto slash = path.find_last_of(u'\\');
  const auto dot = path.find_last_of(u'.');
  // A dot counts only after the last backslash: "C:\a.b\log" has its dot in the folder, so number
  // 2 goes at the end, "C:\a.b\log (2)".
  const std::size_t at = dot != WideString::npos && (slash == WideString::npos || dot > slash) ? dot : path.size();
  WideString suffix = u" (";
  for (const char c : std::to_string(n)) suffix += static_cast<char16_t>(c);
  suffix += u")";
  return path.substr(0, at) + suffix + path.substr(at);
}

}  // namespace

JournalWriter::JournalWriter(FileSystem& fs, WideString path, WideView root, const SystemTime& started, bool numbered)
    : fs_(fs), path_(std::move(path)), numbered_(numbered) {
  // This takes line number 1. It leaves intentPending_ unset, so the header alone never causes a
  // file to be made.
  add(RecordKind::Header, {std::to_string(kJournalVersion), TimeText(started), JournalField(root)});
}

// The number given here is both the line's SEQUENCE and the ChangeId that a later result line
// quotes, so lines must go out in the order they were added.
FixRecorder::ChangeId JournalWriter::add(RecordKind kind, std::vector<std::string> fields) {
  const RecordSchema& schema = SchemaOf(kind);
  fields.insert(fields.begin(), std::string(schema.text));
  const ChangeId line = nextLine_++;
  pending_ += JournalLine(line, fields);
  return line;
}

FixRecorder::ChangeId JournalWriter::intendTimes(WideView path, const EntryIdentity& entry, const StampTriple& before,
                                                 const StampTriple& after) {
  // With the KIND text that add() puts in front, the fields are 1 + 3 + 3 + 3 = 10, the count
  // kRecordSchemas states for both kinds chosen below.
  std::vector<std::string> fields{JournalField(path), std::to_string(entry.fileId), std::to_string(entry.size)};
  AddTriple(fields, before);
  AddTriple(fields, after);
  ++changes_;
  intentPending_ = true;
  return add(entry.attributes & attr::kDirectory ? RecordKind::FolderDates : RecordKind::Times, std::move(fields));
}

FixRecorder::ChangeId JournalWriter::intendRename(RenameStep step, WideView folder, WideView oldName, WideView newName,
                                                  const EntryIdentity& entry) {
  ++changes_;
  intentPending_ = true;
  return add(RecordKind::Rename, {std::string(RenameStepText(step)), JournalField(folder), JournalField(oldName),
                                  JournalField(newName), std::to_string(entry.fileId), std::to_string(entry.size),
                                  std::to_string(entry.creation.value), std::to_string(entry.lastWrite.value)});
}

// Neither counted as a change nor marked as an intent: with no file yet, the line waits until a
// change is announced.
void JournalWriter::folderTimes(WideView folder, const StampTriple& times) {
  std::vector<std::string> fields{JournalField(folder)};
  AddTriple(fields, times);
  add(RecordKind::FolderTimes, std::move(fields));
}

// The line stays in memory until the next commit. If the process dies before that, the journal
// shows the change without a result.
void JournalWriter::result(ChangeId change, CallResult outcome) {
  if (outcome) {
    add(RecordKind::Done, {std::to_string(change)});
  } else {
    add(RecordKind::Failed, {std::to_string(change), std::to_string(outcome.error())});
  }
}

void JournalWriter::renamed(ChangeId change, std::uint64_t fileIdAfter) {
  add(RecordKind::Renamed, {std::to_string(change), std::to_string(fileIdAfter)});
}

void JournalWriter::ended(bool stopped) { add(RecordKind::End, {std::string(stopped ? kEndStopped : kEndFinished)}); }

CallResult JournalWriter::create() {
  // Creating the file is itself the test for a free name. Each candidate is built from the
  // original path_, which changes only on success, so the third try is "x (3).txt" and not "x (2)
  // (3).txt". The last one tried is " (100)".
  for (unsigned n = 1;; ++n) {
    const WideString candidate = n == 1 ? path_ : Numbered(path_, n);
    Opened<AppendFile> made = fs_.createNewFile(candidate);
    if (made) {
      path_ = candidate;
      file_ = std::move(made);
      return CallResult::Success();
    }
    const bool taken = made.error == err::kFileExists || made.error == err::kAlreadyExists;
    if (!numbered_ || !taken || n >= 100) return CallResult::Failure(made.error);
  }
}

CallResult JournalWriter::commit() {
  if (brokenBy_) return CallResult::Failure(*brokenBy_);
  // Lines queued before the file exists are kept through an early success here, and go out in
  // order behind the header.
  if (!file_) {
    // Results alone announce nothing: no file until there is a change to record.
    if (!intentPending_) return CallResult::Success();
    if (const CallResult made = create(); !made) {
      // A code set while file_ is still empty is what notStarted() reports.
      brokenBy_ = made.error();
      return made;
    }
  }
  if (pending_.empty()) return CallResult::Success();
  CallResult written = file_->append(pending_);
  if (written) written = file_->flush();
  // What is queued is not cleared, but brokenBy_ stops every later commit, so no line is written
  // twice.
  if (!written) {
    brokenBy_ = written.error();
    return written;
  }
  pending_.clear();
  intentPending_ = false;
  return CallResult::Success();
}

// Until create() succeeds, path_ is only the name asked for, which may belong to another file.
std::optional<WideString> JournalWriter::madePath() const {
  if (!file_) return std::nullopt;
  return path_;
}

std::optional<WideString> DefaultJournalPath(FileSystem& fs, const SystemTime& started, std::uint32_t& error) {
  const std::optional<WideString> appData = fs.localAppDataFolder();
  if (!appData) {
    error = err::kPathNotFound;
    return std::nullopt;
  }
  WideString folder = *appData;
  for (const WideView part : {WideView(u"\\Kestrin"), WideView(u"\\Journal")}) {
    folder += part;
    if (const CallResult made = fs.createFolder(folder); !made) {
      error = made.error();
      return std::nullopt;
    }
  }
  char name[64];
  // The time has no colons, which Windows does not allow in file names. Two fixes begun in the
  // same second get the same path, as nothing here looks whether it is free.
  std::snprintf(name, sizeof name, "\\fix-%04u-%02u-%02u-%02u%02u%02u.txt", unsigned{started.year},
                unsigned{started.month}, unsigned{started.day}, unsigned{started.hour}, unsigned{started.minute},
                unsigned{started.second});
  for (const char* c = name; *c; ++c) folder += static_cast<char16_t>(*c);
  return folder;
}

}  // namespace kestrin
