/*
 * Stores scan rows compactly and builds their cell texts on request. A row refers to its folder by
 * index, so the folder must be added before a row using it is read, and a full path is the root,
 * the folder's text and the row's name put together. Renaming a folder therefore rewrites the
 * stored texts of the folders below it and leaves their rows alone. Notes come from the row's
 * marks until a command stores a text of its own, which then takes their place.
 */
#include "scan/ResultTable.h"

#include <algorithm>

#include "lib/DateTime.h"
#include "lib/ErrorText.h"
#include "lib/SizeText.h"
#include "lib/StampText.h"

namespace kestrin {

namespace {
// Puts both names in one block, each closed by a NUL: "ab" and "C" take 2 + 1 + 2 = 5 units.
// Readers find the ends by these NULs, so a name must not contain one.
std::unique_ptr<char16_t[]> PackNames(WideView name, WideView shortName) {
  auto packed = std::make_unique<char16_t[]>(name.size() + shortName.size() + 2);
  std::copy(name.begin(), name.end(), packed.get());
  packed[name.size()] = u'\0';
  std::copy(shortName.begin(), shortName.end(), packed.get() + name.size() + 1);
  packed[name.size() + 1 + shortName.size()] = u'\0';
  return packed;
}

// A malloc block's bookkeeping and rounding, as glibc and the Windows heap both roughly have it.
std::size_t HeapBlock(std::size_t bytes) { return (bytes + 8 + 15) / 16 * 16; }

// A stamp without its mark, one the system cannot convert and one the calendar conversion rejects
// all read "Invalid".
AnsiString StampColumn(FileSystem& fs, FileTime time, bool valid) {
  if (!valid) return "Invalid";
  SystemTime stamp;
  if (!fs.fileTimeToSystemTime(time, stamp)) return "Invalid";
  const auto value = SystemTimeToDateTime(stamp);
  return value ? StampText(*value, fs.formatSettings()) : "Invalid";
}
}  // namespace

ResultRow::ResultRow(std::uint32_t folder, const FindData& data, std::uint16_t marks)
    : folder_(folder),
      attributes_(data.attributes),
      sizeHigh_(data.sizeHigh),
      sizeLow_(data.sizeLow),
      lastWrite_(data.lastWrite),
      creation_(data.creation),
      lastAccess_(data.lastAccess),
      fileId_(data.fileId),
      marks_(marks),
      names_(PackNames(data.name, data.shortName)) {}

WideView ResultRow::name() const { return WideView(names_.get()); }

// The short name starts just past the first NUL; without one, the view stops at once on the second
// NUL and is empty.
WideView ResultRow::shortName() const {
  const WideView full = name();
  return WideView(names_.get() + full.size() + 1);
}

// The views passed in may point into the old block: PackNames copies them before the assignment
// frees it. Views taken earlier dangle afterwards.
void ResultRow::rename(WideView name) { names_ = PackNames(name, shortName()); }

// A name of 5 units with no short name needs (5 + 0 + 2) * 2 = 14 bytes, which HeapBlock counts as
// 32.
std::size_t ResultRow::heapBytes() const {
  std::size_t bytes = HeapBlock((name().size() + shortName().size() + 2) * sizeof(char16_t));
  // Up to 15 characters fit inside the string object itself; only a longer text has a block of its
  // own.
  if (notes_)
    bytes += HeapBlock(sizeof(std::string)) + (notes_->capacity() > 15 ? HeapBlock(notes_->capacity() + 1) : 0);
  return bytes;
}

void ResultTable::reset(WideString root, VolumeFacts facts) {
  root_ = std::move(root);
  facts_ = facts;
  folders_.clear();
  rows_.clear();
}

// The returned index is what rows keep, and it stays valid until reset() because folders are only
// appended.
std::uint32_t ResultTable::addFolder(ResultFolder folder) {
  folders_.push_back(std::move(folder));
  return static_cast<std::uint32_t>(folders_.size() - 1);
}

void ResultTable::removeRows(const std::vector<std::size_t>& ascendingIndices) {
  // Each row moves at most once, to its final place: erasing the rows one by one would move the
  // whole tail for every removed row.
  auto removed = ascendingIndices.begin();
  // Removing 1 and 3 from five rows moves row 2 to place 1 and row 4 to place 2, leaving kept at
  // 3.
  std::size_t kept = 0;
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    if (removed != ascendingIndices.end() && *removed == index) {
      ++removed;
      continue;
    }
    if (kept != index) rows_[kept] = std::move(rows_[index]);
    ++kept;
  }
  // ResultRow has no default constructor, so resize() would not compile here.
  rows_.erase(rows_.begin() + static_cast<std::ptrdiff_t>(kept), rows_.end());
}

AnsiString ResultTable::text(std::size_t index, Column column, FileSystem& fs) const {
  const ResultRow& r = rows_[index];
  switch (column) {
    case Column::Filename:
      return fs.toAnsi(r.name());
    case Column::Subfolder:
      return folders_[r.folder()].ansi;
    case Column::Size:
      if (r.isFolder()) return "Folder";
      // With the top bit set, the 64-bit size would turn negative in the signed conversion below.
      if (r.sizeHigh() & 0x8000'0000u) return "Invalid";
      // The high half counts units of 2^32: high 1 and low 5 make 4294967301 bytes.
      return SizeText(static_cast<std::int64_t>((std::uint64_t{r.sizeHigh()} << 32) | r.sizeLow()), " bytes",
                      fs.formatSettings().decimalSeparator);
    case Column::Modified:
      return StampColumn(fs, r.lastWrite(), r.has(ResultRow::kModifiedValid));
    case Column::Created:
      // Tested before the validity mark, because the creation field then holds the last write and
      // must not be shown as a creation date.
      if (r.has(ResultRow::kCreationNotKept)) return kCreationNotKeptText;
      return StampColumn(fs, r.creation(), r.has(ResultRow::kCreatedValid));
    case Column::LastAccess:
      return StampColumn(fs, r.lastAccess(), r.has(ResultRow::kLastAccessValid));
    case Column::Attributes:
      return AttributeLetters(r.attributes());
    case Column::DosFilename:
      return fs.toAnsi(r.shortName());
    case Column::Notes:
      // The pointer decides, not the text: notes set to an empty string still replace the scan's.
      if (const std::string* notes = r.changedNotes()) return *notes;
      return ScanNotes(r.marks(), facts_.maxComponentLength);
  }
  return {};
}

WideString ResultTable::exactFolder(std::size_t index) const { return root_ + folders_[rows_[index].folder()].exact; }

WideString ResultTable::exactPath(std::size_t index) const {
  WideString path = exactFolder(index);
  path += rows_[index].name();
  return path;
}

// The folder texts are updated before the row, since the old prefix is built from the row's
// current name. The four prefixes are copies, so changing folders_ in the loop does not disturb
// them.
void ResultTable::entryRenamed(std::size_t index, WideView newName, FileSystem& fs) {
  ResultRow& renamed = rows_[index];
  if (renamed.isFolder()) {
    const ResultFolder& parent = folders_[renamed.folder()];
    // The closing backslash keeps siblings apart: "a\b\" is a prefix of "a\b\c\" but not of
    // "a\bc\".
    const WideString oldExact = parent.exact + WideString(renamed.name()) + u"\\";
    const WideString newExact = parent.exact + WideString(newName) + u"\\";
    const AnsiString oldAnsi = parent.ansi + fs.toAnsi(renamed.name()) + "\\";
    const AnsiString newAnsi = parent.ansi + fs.toAnsi(newName) + "\\";
    for (ResultFolder& folder : folders_) {
      // Matching uses the exact names, as different names can share one ANSI form.
      if (!folder.exact.starts_with(oldExact)) continue;
      folder.exact.replace(0, oldExact.size(), newExact);
      // This cuts by length without comparing, so the ANSI text must be built from the same
      // components as the exact one.
      folder.ansi.replace(0, oldAnsi.size(), newAnsi);
    }
  }
  renamed.rename(newName);
}

// Starts from the notes as now shown, so errors of repeated failures add up.
void ResultTable::extendNotes(std::size_t index, std::string_view errorText, FileSystem& fs) {
  rows_[index].setNotes(ExtendedNotes(text(index, Column::Notes, fs), errorText));
}

std::size_t ResultTable::memoryBytes() const {
  std::size_t bytes = rows_.capacity() * sizeof(ResultRow) + folders_.capacity() * sizeof(ResultFolder);
  for (const ResultRow& r : rows_) bytes += r.heapBytes();
  for (const ResultFolder& f : folders_) {
    // 7 UTF-16 units or 15 bytes fit inside the string objects, which the capacity product above
    // already counts.
    if (f.exact.capacity() > 7) bytes += HeapBlock((f.exact.capacity() + 1) * sizeof(char16_t));
    if (f.ansi.capacity() > 15) bytes += HeapBlock(f.ansi.capacity() + 1);
  }
  return bytes;
}

AnsiString AttributeLetters(std::uint32_t attributes) {
  static constexpr struct {
    char letter;
    std::uint32_t bit;
  } kLetters[] = {{'A', attr::kArchive}, {'C', attr::kCompressed}, {'E', attr::kEncrypted},
                  {'O', attr::kOffline}, {'T', attr::kTemporary},  {'D', attr::kDirectory},
                  {'S', attr::kSystem},  {'H', attr::kHidden},     {'R', attr::kReadOnly}};
  AnsiString letters;
  // The table's order is the order of the letters: a hidden directory gives "DH", whatever the bit
  // values.
  for (const auto& [letter, bit] : kLetters) {
    if (attributes & bit) letters += letter;
  }
  return letters;
}

AnsiString ScanNotes(std::uint16_t marks, std::uint32_t maxComponentLength) {
  AnsiString notes;
  auto add = [&](std::string_view note) {
    if (!notes.empty()) notes += "  ";
    notes += note;
  };
  if (marks & ResultRow::kBadChars) add(kBadCharsNote);
  // Both marks lead to the same note, so one test keeps it from appearing twice.
  if (marks & (ResultRow::kSeveralNames | ResultRow::kRefusedCharacters)) add(kSeveralNamesNote);
  if (marks & ResultRow::kNotUtf8) add(kNotUtf8Note);
  if (marks & ResultRow::kEndsWithBlankOrDot) add(kEndsWithBlankOrDotNote);
  if (marks & ResultRow::kDeviceName) add(kDeviceNameNote);
  if (marks & ResultRow::kTooLong) add("Name is more than " + std::to_string(maxComponentLength) + " characters long.");
  return notes;
}

AnsiString CaseTwinNote(AnsiView twin) {
  return "Name is the same as \"" + AnsiString(twin) + "\" to Windows, which shows one of them.";
}

// An empty first note gives the second alone, with no separator in front.
AnsiString JoinNotes(AnsiView first, AnsiView second) {
  if (first.empty()) return AnsiString(second);
  return AnsiString(first) + "  " + AnsiString(second);
}

}  // namespace kestrin
