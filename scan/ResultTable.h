// The result rows of a scan, kept compact: a row holds the numbers its texts follow from and the
// entry's exact name; the folder path is shared by all the rows of one folder.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// The nine columns, in their order on screen.
enum class Column : int {
  Filename,
  Subfolder,
  Size,
  Modified,
  Created,
  LastAccess,
  Attributes,
  DosFilename,
  Notes,
};
inline constexpr int kColumnCount = 9;
inline constexpr const char* kColumnTitles[kColumnCount] = {
    "Filename", "Subfolder", "Size", "Modified", "Created", "Last Access", "Attributes", "DOS Filename", "Notes"};

// A folder below the scanned one, relative to it; every component ends in a backslash and the
// scanned folder itself is the empty text.
struct ResultFolder {
  WideString exact;  // the names as they are on disk: these address the folder
  AnsiString ansi;   // the names in ANSI form: the Subfolder column
};

inline constexpr const char* kBadCharsNote = "Invalid or invisible characters in name.";
inline constexpr const char* kEndsWithBlankOrDotNote = "Name ends with a blank or a dot.";
inline constexpr const char* kDeviceNameNote = "Name is reserved for a device.";
inline constexpr const char* kSeveralNamesNote = "Name holds a character Windows does not allow.";
inline constexpr const char* kNotUtf8Note = "Name is not valid UTF-8.";
// The Created cell of an entry whose file system keeps no creation time.
inline constexpr const char* kCreationNotKeptText = "Not kept";

class ResultRow {
 public:
  // What the scan found out about the entry, beside its find record.
  enum Mark : std::uint16_t {
    kModifiedValid = 1 << 0,  // the stamp converts and passes the timestamp rule
    kCreatedValid = 1 << 1,
    kLastAccessValid = 1 << 2,
    kBadChars = 1 << 3,            // the name breaks the character rule
    kTooLong = 1 << 4,             // the name breaks the length rule
    kEndsWithBlankOrDot = 1 << 5,  // a plain path would drop the name's last characters
    kDeviceName = 1 << 6,          // a plain path would name a device
    kSeveralNames = 1 << 7,        // the name holds a backslash or a slash: no path can address it
    // Marks of names made by another system (VolumeFacts::foreignNames):
    kRefusedCharacters = 1 << 8,  // the name holds < > : " | ? *, which Windows refuses
    kNotUtf8 = 1 << 9,            // the name's bytes are not UTF-8
    kCaseTwin = 1 << 10,          // an earlier name of its folder is the same to Windows
    // The file system keeps no creation time for the entry: its Created column says so, and its
    // creation (the last write, see FindData::creationKept) is not judged.
    kCreationNotKept = 1 << 11,
  };

  ResultRow(std::uint32_t folder, const FindData& data, std::uint16_t marks);

  std::uint32_t folder() const { return folder_; }
  std::uint32_t attributes() const { return attributes_; }
  bool isFolder() const { return (attributes_ & attr::kDirectory) != 0; }
  FileTime lastWrite() const { return lastWrite_; }
  FileTime creation() const { return creation_; }
  FileTime lastAccess() const { return lastAccess_; }
  std::uint32_t sizeHigh() const { return sizeHigh_; }
  std::uint32_t sizeLow() const { return sizeLow_; }
  // The entry's file ID as the scan listed it: the identity a command confirms before it acts.
  std::uint64_t fileId() const { return fileId_; }
  bool has(Mark mark) const { return (marks_ & mark) != 0; }
  std::uint16_t marks() const { return marks_; }
  // The entry's exact name, and its short name (empty when it has none).
  WideView name() const;
  WideView shortName() const;
  // The entry was moved to `name`; the short name stays as the scan found it.
  void rename(WideView name);
  // The entry's times were set to these; `timeMarks` are the three stamp marks they now earn.
  void redate(FileTime creation, FileTime lastAccess, FileTime lastWrite, std::uint8_t timeMarks) {
    creation_ = creation;
    lastAccess_ = lastAccess;
    lastWrite_ = lastWrite;
    constexpr std::uint8_t kTimeMarks = kModifiedValid | kCreatedValid | kLastAccessValid;
    marks_ = static_cast<std::uint16_t>((marks_ & ~kTimeMarks) | (timeMarks & kTimeMarks));
  }
  // Notes that commands have set; null while the row keeps the scan's own notes.
  const std::string* changedNotes() const { return notes_.get(); }
  void setNotes(std::string notes) { notes_ = std::make_unique<std::string>(std::move(notes)); }

  // Heap bytes the row owns besides itself.
  std::size_t heapBytes() const;

 private:
  std::uint32_t folder_;
  std::uint32_t attributes_;
  std::uint32_t sizeHigh_;
  std::uint32_t sizeLow_;
  FileTime lastWrite_;
  FileTime creation_;
  FileTime lastAccess_;
  std::uint64_t fileId_;
  std::uint16_t marks_;
  std::unique_ptr<char16_t[]> names_;  // the name, NUL, the short name, NUL
  std::unique_ptr<std::string> notes_;
};

class ResultTable {
 public:
  // Empties the table for a scan of `root` (the folder text, ending in a backslash).
  void reset(WideString root, VolumeFacts facts);

  // The scanned folder with its trailing backslash, exactly as typed; empty before the first scan.
  const WideString& root() const { return root_; }

  std::uint32_t addFolder(ResultFolder folder);
  void add(ResultRow row) { rows_.push_back(std::move(row)); }
  // Removes the rows at `ascendingIndices` (strictly ascending, each below size()) in one pass;
  // the rows that stay keep their order.
  void removeRows(const std::vector<std::size_t>& ascendingIndices);

  std::size_t size() const { return rows_.size(); }
  bool empty() const { return rows_.empty(); }
  const ResultRow& row(std::size_t index) const { return rows_[index]; }
  ResultRow& row(std::size_t index) { return rows_[index]; }
  const ResultFolder& folder(std::size_t index) const { return folders_[index]; }

  // The text of one cell, in ANSI form, as the list shows it.
  AnsiString text(std::size_t index, Column column, FileSystem& fs) const;
  // The full path of a row's entry: root, subfolder and name, exactly as on disk.
  WideString exactPath(std::size_t index) const;
  // The row's folder: root and subfolder, exactly as on disk.
  WideString exactFolder(std::size_t index) const;

  // The entry of row `index` was moved, in its folder, to `newName`. When it is a folder, the rows
  // below it address and show it by its new name: one update for each folder of the table below it.
  void entryRenamed(std::size_t index, WideView newName, FileSystem& fs);

  // The times of row `index`'s entry were set by a command: the row shows them, and the next
  // command confirms the entry by them (see ResultRow::redate).
  void entryRedated(std::size_t index, FileTime creation, FileTime lastAccess, FileTime lastWrite,
                    std::uint8_t timeMarks) {
    rows_[index].redate(creation, lastAccess, lastWrite, timeMarks);
  }

  // Notes extension after a failed call: the old notes, two blanks and the error text, the whole
  // trimmed of bytes 0 to 32 at both ends.
  void extendNotes(std::size_t index, std::string_view errorText, FileSystem& fs);

  // Bytes the rows and their folders take, for measuring.
  std::size_t memoryBytes() const;

 private:
  WideString root_;
  VolumeFacts facts_;
  std::vector<ResultFolder> folders_;
  std::vector<ResultRow> rows_;
};

// The Attributes column: one letter per set bit, in the order A C E O T D S H R.
AnsiString AttributeLetters(std::uint32_t attributes);

// The Notes the scan gives a row with `marks` (ResultRow::Mark): the character note, the note of a
// name holding a path separator, the notes of names Windows does not open as themselves, the
// length note, joined by two blanks.
AnsiString ScanNotes(std::uint16_t marks, std::uint32_t maxComponentLength);

// The note of a name that Windows takes for the earlier name `twin` (ANSI form) of its folder.
AnsiString CaseTwinNote(AnsiView twin);

// Two notes as one cell shows them, two blanks between.
AnsiString JoinNotes(AnsiView first, AnsiView second);

}  // namespace kestrin
