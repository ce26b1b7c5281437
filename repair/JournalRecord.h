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
//   1  kestrin-journal  1  STARTED  ROOT          the first line: version 1, the local time the
//                                                 fix began (YYYY-MM-DD hh:mm:ss), the folder
//   N  times  PATH  ID  C A W  C A W              the entry's times from the first three to the last
//   N  rename  STEP  FOLDER  OLD  NEW  ID         the entry OLD of FOLDER to NEW in the same folder
//   N  folder-times  FOLDER  C A W                the folder's own times before the fix's first
//                                                 rename in it
//   N  done  M                                    the change of line M was made
//   N  failed  M  ERROR                           the change of line M failed with that error code
//
// ID is the entry's file ID on its volume in decimal (0 where the volume keeps none): the undo acts
// only on the entry that has it. The times, rename and folder-times lines are written and flushed
// before the change they announce; a change with no result line may or may not have been made.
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
inline constexpr std::string_view kJournalVersion = "1";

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
  WideString path;  // Times: the entry; Rename and FolderTimes: the folder, ending in a backslash
  RenameStep step = RenameStep::Clean;
  WideString oldName;
  WideString newName;
  std::uint64_t fileId = 0;  // Times and Rename: the entry's, 0 where the volume keeps none
  StampTriple before;        // Times and FolderTimes
  StampTriple after;         // Times
  Result result = Result::Unknown;
  std::uint32_t error = 0;  // of a failed change
};

struct Journal {
  std::string started;
  WideString root;
  std::vector<JournalChange> changes;  // in the order of their lines
  bool tornEnd = false;                // the last line was cut short and is left out
};

// Why a file is not taken as a journal: the line (from 1) and what is wrong with it.
struct JournalProblem {
  std::size_t line = 0;
  std::string reason;
};

}  // namespace kestrin
