// The journal of a fix: UTF-8 text, one record a line, each line
//
//   SEQUENCE <TAB> KIND <TAB> FIELD ... <TAB> CHECKSUM <CR LF>
//
// where SEQUENCE is the line's number (from 1), and CHECKSUM the CRC-32 of the line's bytes before
// its last tab, in eight lowercase hex digits: a changed field, a missing, doubled or moved line
// is seen. Text fields are the exact UTF-16 names in UTF-8, with "%" and the bytes below 0x20 (tab,
// CR, LF among them) and 0x7F written as "%XX", and an unpaired surrogate as "%uXXXX". Times are
// raw FILETIME values in decimal, in the order creation, last access, last write.
//
//   1  kestrin-journal  2  STARTED  ROOT            the first line: the version, the local time
//                                                   the fix began (YYYY-MM-DD hh:mm:ss), the folder
//   N  times  PATH  ID  SIZE  C A W  C A W          the entry's times from the first three to the
//                                                   last
//   N  folder-dates  PATH  ID  SIZE  C A W  C A W   the same, of a folder listed for its own dates
//   N  rename  STEP  FOLDER  OLD  NEW  ID  SIZE  C W  the entry OLD of FOLDER to NEW in the same
//                                                   folder; C and W its creation and last write
//   N  folder-times  FOLDER  C A W                  the folder's own times before the fix's first
//                                                   rename in it
//   N  done  M                                      the change of line M (times) was made
//   N  renamed  M  ID                               the rename of line M was made, and the entry's
//                                                   file ID is ID after it
//   N  failed  M  ERROR                             the change of line M failed with that code
//   N  end  finished|stopped                        the fix ended (its last line)
//
// ID is the entry's file ID on its volume in decimal (0 where the volume keeps none), SIZE its size
// in bytes, both read through the handle the change is made through, with C and W: the undo acts
// only on the entry that still shows them, as a new entry given a freed ID does not. The times,
// rename and folder-times lines are written and flushed before the change they announce; a change
// with no result line may or may not have been made. A journal without its end line was cut short:
// the fix was killed, or the file was.
//
// Version 1 (still read) has no SIZE, C or W in its records, no renamed line (a rename's result is
// a done line) and no end line.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/FileSystem.h"
#include "repair/FixRecorder.h"
#include "repair/TimestampRepair.h"

namespace kestrin {

inline constexpr std::string_view kJournalMagic = "kestrin-journal";
inline constexpr unsigned kJournalVersion = 2;

// The kinds of line, each with its KIND text and its number of fields (from KIND to the last before
// the checksum) in each version: the writer and the reader both take them from here.
enum class RecordKind : std::uint8_t { Header, Times, FolderDates, Rename, FolderTimes, Done, Renamed, Failed, End };

struct RecordSchema {
  RecordKind kind;
  std::string_view text;
  std::size_t fieldsInVersion1;  // 0: no such line in version 1
  std::size_t fieldsInVersion2;
  std::size_t fields(unsigned version) const { return version == 1 ? fieldsInVersion1 : fieldsInVersion2; }
};

inline constexpr RecordSchema kRecordSchemas[] = {
    {RecordKind::Header, kJournalMagic, 4, 4},
    {RecordKind::Times, "times", 9, 10},
    {RecordKind::FolderDates, "folder-dates", 0, 10},
    {RecordKind::Rename, "rename", 6, 9},
    {RecordKind::FolderTimes, "folder-times", 5, 5},
    {RecordKind::Done, "done", 2, 2},
    {RecordKind::Renamed, "renamed", 0, 3},
    {RecordKind::Failed, "failed", 3, 3},
    {RecordKind::End, "end", 0, 2},
};

const RecordSchema& SchemaOf(RecordKind kind);
// The schema whose KIND text is `text`, or null.
const RecordSchema* SchemaNamed(std::string_view text);

inline constexpr std::string_view kEndFinished = "finished";
inline constexpr std::string_view kEndStopped = "stopped";

// The texts of the rename steps in a journal.
std::string_view RenameStepText(RenameStep step);
std::optional<RenameStep> RenameStepFromText(std::string_view text);

// CRC-32 (the polynomial of zip and PNG).
std::uint32_t Crc32(std::string_view bytes);

// A text field in the journal's form, and back; nothing when `field` is not one.
std::string JournalField(WideView text);
std::optional<WideString> JournalText(std::string_view field);

// One whole line: the sequence number, the fields, the checksum and CR LF.
std::string JournalLine(std::uint64_t sequence, const std::vector<std::string>& fields);

// A change the journal announces, with what it says came of it.
struct JournalChange {
  enum class Kind : std::uint8_t { Times, Rename, FolderTimes };
  enum class Result : std::uint8_t { Unknown, Done, Failed };

  Kind kind = Kind::Times;
  std::uint64_t line = 0;
  WideString path;      // Times: the entry; Rename and FolderTimes: the folder, ending in a backslash
  bool folder = false;  // Times: the entry is a folder (a folder-dates line)
  RenameStep step = RenameStep::Clean;
  WideString oldName;
  WideString newName;
  std::uint64_t fileId = 0;  // Times and Rename: the entry's, 0 where the volume keeps none
  StampTriple before;        // Times and FolderTimes
  StampTriple after;         // Times
  // Version 2, Times and Rename: what else the entry showed when the change was announced (for
  // Times, the creation and last write are those of `before`). Nothing in a version 1 journal.
  std::optional<std::uint64_t> size;
  std::optional<FileTime> creation;   // Rename
  std::optional<FileTime> lastWrite;  // Rename
  Result result = Result::Unknown;
  std::uint32_t error = 0;                   // of a failed change
  std::optional<std::uint64_t> fileIdAfter;  // version 2, a rename made: the entry's file ID after it
};

struct Journal {
  unsigned version = kJournalVersion;
  std::string started;
  WideString root;                     // the folder the fix was of, ending in a backslash
  std::vector<JournalChange> changes;  // in the order of their lines
  bool tornEnd = false;                // the last line was cut short and is left out
  // How the fix ended, from its end line: nothing when the journal has none (version 1, or a fix
  // killed, or a file cut short).
  enum class End : std::uint8_t { Finished, Stopped };
  std::optional<End> end;
};

// Why a file is not taken as a journal: the line (from 1) and what is wrong with it.
struct JournalProblem {
  std::size_t line = 0;
  std::string reason;
};

}  // namespace kestrin
