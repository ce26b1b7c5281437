// The operating-system services that the scanner and the repairs rely on.
//
// The core reaches the file system only through this interface; Win32FileSystem binds it to
// kernel32 and the tests bind it to an in-memory fake. Nothing here includes <windows.h>: the
// value types mirror the Win32 records field for field, with our own names.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

namespace kestrin {

// UTF-16 text, exactly as the file system holds names and as the wide calls take paths.
using WideString = std::u16string;
using WideView = std::u16string_view;

// 8-bit text in the system ANSI code page, as every rule judges names and every column shows them.
using AnsiString = std::string;
using AnsiView = std::string_view;

// A Win32 FILETIME: 100-ns intervals since 1601-01-01, kept as its two halves would combine.
struct FileTime {
  std::uint64_t value = 0;
  friend bool operator==(FileTime, FileTime) = default;
};

// A Win32 SYSTEMTIME: the eight words in their Win32 order.
struct SystemTime {
  std::uint16_t year = 0;
  std::uint16_t month = 0;
  std::uint16_t dayOfWeek = 0;
  std::uint16_t day = 0;
  std::uint16_t hour = 0;
  std::uint16_t minute = 0;
  std::uint16_t second = 0;
  std::uint16_t milliseconds = 0;
  friend bool operator==(const SystemTime&, const SystemTime&) = default;
};

// File attribute bits, with their Win32 values.
namespace attr {
inline constexpr std::uint32_t kReadOnly = 0x1;
inline constexpr std::uint32_t kHidden = 0x2;
inline constexpr std::uint32_t kSystem = 0x4;
inline constexpr std::uint32_t kDirectory = 0x10;
inline constexpr std::uint32_t kArchive = 0x20;
inline constexpr std::uint32_t kTemporary = 0x100;
inline constexpr std::uint32_t kReparsePoint = 0x400;
inline constexpr std::uint32_t kCompressed = 0x800;
inline constexpr std::uint32_t kOffline = 0x1000;
inline constexpr std::uint32_t kEncrypted = 0x4000;
}  // namespace attr

// Win32 error codes the core names.
namespace err {
inline constexpr std::uint32_t kFileNotFound = 2;
inline constexpr std::uint32_t kPathNotFound = 3;
inline constexpr std::uint32_t kAccessDenied = 5;
inline constexpr std::uint32_t kNoMoreFiles = 18;
inline constexpr std::uint32_t kSharingViolation = 32;
inline constexpr std::uint32_t kFileExists = 80;
inline constexpr std::uint32_t kCallNotImplemented = 120;
inline constexpr std::uint32_t kInvalidName = 123;
inline constexpr std::uint32_t kAlreadyExists = 183;
inline constexpr std::uint32_t kFileTooLarge = 223;
// Codes of our own, for refusals no system call gives; bit 29 marks an application's code, which
// the system never uses.
inline constexpr std::uint32_t kNotTheListedEntry = 0x2000'0001;  // the path now names another entry
inline constexpr std::uint32_t kLinkNotReached = 0x2000'0002;     // opening the link reached its target
inline constexpr std::uint32_t kNotConfirmed = 0x2000'0003;       // whether it is the listed entry is unknown
inline constexpr std::uint32_t kNameGivenBack = 0x2000'0004;      // a moved entry was given its former name back
inline constexpr std::uint32_t kNameNotConfirmed = 0x2000'0005;   // which name a moved entry has is unknown
inline constexpr std::uint32_t kNothingLeftOfName = 0x2000'0006;  // the repaired name would be empty
}  // namespace err

// How a binding of a volume with foreign names (VolumeFacts::foreignNames) shows a backslash inside
// a name, where the backslash is no separator: the lone surrogate U+DC5C, which no name in UTF-8
// holds and which is no separator of any path of ours, so such a name is joined into paths, kept in
// journals and given back like any other. (Bytes that are not UTF-8 are U+DC80..U+DCFF, the same
// way.)
inline constexpr char16_t kForeignBackslash = 0xDC5C;

// What a volume tells about itself.
struct VolumeFacts {
  std::uint32_t maxComponentLength = 0;  // characters in one name
  std::uint32_t flags = 0;               // file-system flags
  // The names were made by another system (a POSIX file system's bytes), not by Windows: each is
  // also judged for what Windows refuses in a name that its own file systems never hold (the
  // characters < > : " | ? *, bytes that are not UTF-8, two names of one folder that Windows takes
  // for one).
  bool foreignNames = false;
  // Served from another machine or process (a share, a network or FUSE mount): every folder read
  // is a round trip, so a walk keeps several in flight.
  bool remote = false;
};
inline constexpr std::uint32_t kCasePreservedNames = 0x2;

// One entry of a directory search (the fields of WIN32_FIND_DATAW that callers use).
struct FindData {
  std::uint32_t attributes = 0;
  FileTime creation;
  FileTime lastAccess;
  FileTime lastWrite;
  std::uint32_t sizeHigh = 0;
  std::uint32_t sizeLow = 0;
  WideString name;       // cFileName
  WideString shortName;  // cAlternateFileName; empty when the entry has none
  // The entry's file ID on its volume where the search can tell it cheaply, else 0. For a link,
  // the ID may be the link's own or its target's; callers use it for ordinary folders only.
  std::uint64_t fileId = 0;
  // False where the file system keeps no creation time for the entry (a POSIX file system without
  // birth times): `creation` then holds the last write, which the binding keeps with it.
  bool creationKept = true;
};

// File systems and redirectors that keep no file IDs give 0 or all ones for every entry: such an
// ID tells nothing about which entry it is, and matches nothing.
inline bool IsUsableFileId(std::uint64_t id) { return id != 0 && id != ~std::uint64_t{0}; }

// Identifies a folder on its volume, for noticing that a walk has come back to it.
struct FolderId {
  std::uint64_t volume = 0;
  std::uint64_t fileHigh = 0;  // the upper half of a 128-bit file ID; 0 for 64-bit IDs
  std::uint64_t fileLow = 0;
  friend bool operator==(const FolderId&, const FolderId&) = default;
};

// The outcome of a call that can fail: success, or the error code the system gave for the failure.
// The binding captures the code right at the failed call, so nothing that runs afterwards (a handle
// closed, a buffer freed) can change it before a row's Notes are written.
class [[nodiscard]] CallResult {
 public:
  static constexpr CallResult Success() { return CallResult(true, 0); }
  static constexpr CallResult Failure(std::uint32_t error) { return CallResult(false, error); }

  constexpr explicit operator bool() const { return ok_; }
  // The failed call's error code; 0 after a success.
  constexpr std::uint32_t error() const { return error_; }

 private:
  constexpr CallResult(bool ok, std::uint32_t error) : ok_(ok), error_(error) {}
  bool ok_;
  std::uint32_t error_;
};

// What a call opened, or, when it could not open anything, the error code of the failure.
template <class T>
struct [[nodiscard]] Opened {
  std::unique_ptr<T> object;
  std::uint32_t error = 0;

  static Opened Failure(std::uint32_t code) { return Opened{nullptr, code}; }
  explicit operator bool() const { return object != nullptr; }
  T* operator->() const { return object.get(); }
  T& operator*() const { return *object; }
};

// An open directory search; destroying it closes the search. A search may be used on any thread,
// by one thread at a time.
class DirectorySearch {
 public:
  DirectorySearch() = default;
  DirectorySearch(const DirectorySearch&) = delete;
  DirectorySearch& operator=(const DirectorySearch&) = delete;
  virtual ~DirectorySearch() = default;

  // Fills `data` with the next entry; false after the last one, or when the listing failed.
  virtual bool next(FindData& data) = 0;
  // The code of the failure that ended the listing before its last entry; 0 while it goes on and
  // once it has ended after its last entry.
  virtual std::uint32_t endError() const = 0;
  // The identity of the folder being searched, where the binding can tell it. This may cost a
  // round trip of its own; the entries' fileId comes with the listing.
  virtual std::optional<FolderId> folderId() const = 0;
  // The path the system gives the folder being searched once every link on the way is resolved
  // (GetFinalPathNameByHandle), where the binding can tell it. Two folders with the same final
  // path are the same folder, whatever their IDs say.
  virtual std::optional<WideString> finalPath() const = 0;
};

// What an open entry is: its file ID on its volume (0 where the volume keeps none) and its
// attributes, both read through the handle. A freed ID is given to the next new entry on some
// volumes (Linux's, through Wine): the size and the creation and last-write times, read with them,
// tell a new entry from the one that had the ID.
struct EntryIdentity {
  std::uint64_t fileId = 0;
  std::uint32_t attributes = 0;
  std::uint64_t size = 0;
  FileTime creation;
  FileTime lastWrite;
};

// What a command opens an entry for; each asks only the access its calls need.
enum class EntryAccess : std::uint8_t {
  // Reading and writing its times: attribute access only, sharing everything, so that a read-only
  // file is re-dated and nobody is kept from the file while it is.
  Times,
  Change,  // renaming or deleting it: delete access, sharing everything
  // Both of the above through one handle, for an entry whose times and name a fix repairs: a
  // system that refuses the one refuses the whole open, and the caller asks for each on its own.
  TimesAndChange,
  // A folder's own times, read and set back around renames in it: attribute access only, sharing
  // everything, so that nobody is kept from the folder or the entries in it.
  FolderTimes,
};

// An entry opened by its exact path without following a link at its end; every command acts
// through it, so what it changes is the entry it looked at. Destroying it closes the handle (and
// deletes the entry once marked).
class OpenedEntry {
 public:
  OpenedEntry() = default;
  OpenedEntry(const OpenedEntry&) = delete;
  OpenedEntry& operator=(const OpenedEntry&) = delete;
  virtual ~OpenedEntry() = default;

  virtual const EntryIdentity& identity() const = 0;
  // The path the system gives the open entry (see DirectorySearch::finalPath); nothing where it
  // cannot tell.
  virtual std::optional<WideString> finalPath() const = 0;
  // GetFileTime and SetFileTime, the three times in their Win32 order.
  virtual CallResult getTimes(FileTime& creation, FileTime& lastAccess, FileTime& lastWrite) = 0;
  virtual CallResult setTimes(FileTime creation, FileTime lastAccess, FileTime lastWrite) = 0;
  // Gives the entry the full path `newPath` (extended-length form, same volume), never replacing
  // an entry that is already there. Once moved, identity() tells the entry's file ID as the handle
  // reads it again: a FAT volume's ID is the place of the entry's record in its folder, which a
  // longer name can move.
  virtual CallResult renameTo(WideView newPath) = 0;
  // Marks the entry to be deleted when it is closed.
  virtual CallResult markForDeletion() = 0;
};

// A file opened to have text appended to it; destroying it closes the handle.
class AppendFile {
 public:
  AppendFile() = default;
  AppendFile(const AppendFile&) = delete;
  AppendFile& operator=(const AppendFile&) = delete;
  virtual ~AppendFile() = default;

  // WriteFile of all of `bytes` at the end of the file.
  virtual CallResult append(std::string_view bytes) = 0;
  // FlushFileBuffers: what was appended is on the disk when this succeeds.
  virtual CallResult flush() = 0;
};

// How the user's locale writes dates and numbers.
struct FormatSettings {
  std::string shortMonthNames[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                     "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  std::string timeSeparator = ":";
  char decimalSeparator = '.';
};

// Threads: findFirst, and the searches it opens, may be called from several threads at once, beside
// any other call on the scan's thread (a walk reads folders ahead on worker threads); every other
// call comes from one thread at a time.
class FileSystem {
 public:
  FileSystem() = default;
  FileSystem(const FileSystem&) = delete;
  FileSystem& operator=(const FileSystem&) = delete;
  virtual ~FileSystem() = default;

  // GetVolumeInformation of a root ("C:\" or "\\server\share\"); false when the volume does not answer.
  virtual bool volumeInformation(WideView root, VolumeFacts& facts) = 0;
  // Whether the folder at `folder` is served from another machine or process (VolumeFacts::remote),
  // where the binding tells it below the root: a POSIX system mounts its shares and FUSE volumes
  // anywhere below the one root that volumeInformation answers for. Nothing where the root's
  // answer stands for every folder on it, or the binding cannot tell.
  virtual std::optional<bool> remoteFolder(WideView folder) {
    (void)folder;
    return std::nullopt;
  }

  // FindFirstFileW: the first entry goes into `data`; the error code when nothing can be listed.
  virtual Opened<DirectorySearch> findFirst(WideView pattern, FindData& data) = 0;
  // GetFullPathNameW: `path` resolved as the system resolves a path it is given ("." and ".."
  // taken out, "/" made "\", trailing blanks and dots of the last name dropped); nothing when
  // the system cannot resolve it.
  virtual std::optional<WideString> fullPath(WideView path) = 0;
  // The final path of the folder at `path` (see DirectorySearch::finalPath); nothing when it
  // cannot be opened or the system cannot tell.
  virtual std::optional<WideString> finalPath(WideView path) = 0;

  // FileTimeToSystemTime, with no time-zone shift; false when the value cannot be converted.
  virtual bool fileTimeToSystemTime(FileTime time, SystemTime& out) = 0;
  // SystemTimeToFileTime, with no time-zone shift.
  virtual bool systemTimeToFileTime(const SystemTime& time, FileTime& out) = 0;
  // GetLocalTime: the local clock's fields.
  virtual SystemTime localTime() = 0;
  // GetTickCount: milliseconds since start-up, wrapping at 2^32.
  virtual std::uint32_t tickCount() = 0;

  // The existing entry at `path` (exact, extended-length form), opened for `access` as itself: a
  // link at its end is not followed, and a folder opens like a file.
  virtual Opened<OpenedEntry> openEntry(WideView path, EntryAccess access) = 0;
  // The entry whose file ID is `fileId` on the volume of the folder at `folder` (exact,
  // extended-length form), opened for `access` as itself (OpenFileById, the folder's handle the
  // volume hint): for a name that no path can hold (Windows and Wine refuse every path with a
  // control character or one of < > " | ? * in it, error 123). The entry may be anywhere on the
  // volume: the caller confirms it. kCallNotImplemented where the binding cannot open by ID.
  virtual Opened<OpenedEntry> openEntryById(WideView folder, std::uint64_t fileId, EntryAccess access) {
    (void)folder;
    (void)fileId;
    (void)access;
    return Opened<OpenedEntry>::Failure(err::kCallNotImplemented);
  }

  // FindFirstFileW on the exact path of one entry: its find record, whose name is the entry's name
  // as it is on disk (a search by a short name finds the entry of its long name). Nothing when no
  // entry is there, or when the last name holds a wildcard.
  virtual std::optional<FindData> findEntry(WideView path) = 0;

  // CreateFileW of a file that is not there yet (never an existing one), for appending.
  virtual Opened<AppendFile> createNewFile(WideView path) = 0;
  // The whole content of the file at `path`, up to `limit` bytes: a larger file is a failure with
  // the error kFileTooLarge.
  virtual CallResult readFile(WideView path, std::size_t limit, std::string& bytes) = 0;
  // CreateDirectoryW; a folder that is already there is a success.
  virtual CallResult createFolder(WideView path) = 0;
  // The user's local application-data folder (%LOCALAPPDATA%), without a trailing backslash;
  // nothing when the system does not tell it.
  virtual std::optional<WideString> localAppDataFolder() = 0;

  // WideCharToMultiByte in the ANSI code page with no best-fit mapping: a character without an
  // exact ANSI form becomes the default character "?".
  virtual AnsiString toAnsi(WideView text) = 0;
  // MultiByteToWideChar from the ANSI code page.
  virtual WideString fromAnsi(AnsiView text) = 0;
  // The user's locale settings for dates and numbers.
  virtual const FormatSettings& formatSettings() = 0;

  // Each UTF-16 unit of `text` in upper case, as Windows compares names that differ only by case
  // (one unit for one, a surrogate left as it is). Only names of a volume with foreignNames are
  // compared so: this answer, "a" to "z" alone, stands where the binding knows no better.
  virtual WideString upperCaseUnits(WideView text) {
    WideString upper(text);
    for (char16_t& unit : upper) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
    }
    return upper;
  }
};

}  // namespace kestrin
