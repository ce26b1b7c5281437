// An in-memory file system for the core's tests: volumes, folders and files with any name, stamp,
// attribute, size and short name, and any call made to fail with a chosen error code. One lock
// guards it all, so the scan's workers may search folders while its thread, or a test, calls or
// changes anything else.
#pragma once

#include <chrono>
#include <functional>
#include <iosfwd>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <random>
#include <set>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {
// Stamps in test failures, as calendar fields.
void PrintTo(const FileTime& time, std::ostream* out);
}  // namespace kestrin

namespace kestrin::testing {

// A FILETIME from calendar fields (no time-zone shift).
FileTime MakeFileTime(int year, int month, int day, int hour = 0, int minute = 0, int second = 0, int ms = 0);

class FakeFileSystem final : public FileSystem {
 public:
  struct Entry {
    WideString name;
    std::uint32_t attributes = attr::kArchive;
    FileTime creation = MakeFileTime(2005, 6, 1, 12);
    FileTime lastAccess = MakeFileTime(2005, 6, 1, 12);
    FileTime lastWrite = MakeFileTime(2005, 6, 1, 12);
    std::uint32_t sizeHigh = 0;
    std::uint32_t sizeLow = 0;
    WideString shortName;  // also finds the entry, as a short name does on Windows
    // A link: searching a folder link lists this folder (a full path); opening a link reaches it
    // only where the platform does not open links as themselves.
    WideString linkTarget;
    // With a link target: a file system mounted here, which the system shows as the folder it is
    // (its final path is its own path, as Wine shows a Linux mount point), not as its target.
    bool mountPoint = false;
    std::string content;  // a file's bytes, for the files the program writes and reads
    std::vector<std::unique_ptr<Entry>> children;
    std::uint64_t id = 0;
    bool creationKept = true;  // false: listed as a file system without creation times lists it
    bool isFolder() const { return (attributes & attr::kDirectory) != 0; }
  };

  // The operations whose failure a test can choose.
  // FindNext: the folder's listing fails after its first entry. Open is openEntry for any access,
  // OpenForTimes only for reading and writing times (another program holding the file); GetTimes,
  // SetTimes, Move (a rename), Delete (the mark) and FinalPath are the opened entry's calls, on the
  // path it was opened by or last renamed to. OpenFolder is openEntry of a folder for its own
  // times, whose handle reads and sets them as GetTimes and SetTimes.
  enum class Op {
    Volume,
    FindFirst,
    FindNext,
    Open,
    OpenForTimes,
    GetTimes,
    SetTimes,
    Move,
    Delete,
    FullPath,
    FinalPath,
    OpenFolder,
    FindEntry,
    Create,
    Append,
    Flush,
    Read,
    CreateFolder,
  };

  FakeFileSystem();

  // Adds a volume ("C:\" or "\\nas\share\").
  void addVolume(const WideString& root, VolumeFacts facts = {255, kCasePreservedNames | 0x1});
  // The serial number that the volume's folders give in their identity (1 unless set).
  void setVolumeSerial(const WideString& root, std::uint64_t serial);
  // What remoteFolder answers for the folder at the full path `folder` (nothing unless set): a
  // mount below a volume's root, as a POSIX system has them.
  void setRemoteFolder(const WideString& folder, bool remote) { remoteFolders_[folder] = remote; }
  // Adds a folder or file at a full path, making missing parent folders; returns it for changes.
  Entry& addFolder(const WideString& path);
  Entry& addFile(const WideString& path, std::uint64_t size = 0);
  // A folder link at `path` whose search lists the folder `target`.
  Entry& addLink(const WideString& path, const WideString& target);
  // A link to a file at `path`, listed as a link with times of its own, whose target is the
  // entry at the full path `target`.
  Entry& addFileLink(const WideString& path, const WideString& target);
  // The entry at a full path, or null.
  Entry* find(WideView path);
  // Every entry of every volume, the volume roots included.
  void forEachEntry(const std::function<void(Entry&)>& visit);

  // Makes `op` on `path` fail with `error` (an empty path: every path).
  void failOn(Op op, const WideString& path, std::uint32_t error);
  // Makes the `number`th call (counted from 1) of those whose failure a test can choose fail with
  // `error`, whatever it is.
  void failCall(int number, std::uint32_t error) { failCall_ = {number, error}; }
  // Stands for the program killed right after its `number`th such call: every later one fails with
  // `error` and changes nothing, except that an append met first writes the first half of its bytes
  // (a record torn by the kill). resume() brings the calls back, as for a new run of the program.
  void stopAfter(int number, std::uint32_t error) { stop_ = {number, error}; }
  void resume() { stop_ = {0, 0}; }
  // How many of those calls were made.
  int fallibleCalls() const { return fallibleCalls_; }
  // Those calls in the order they were made, each with its path (without the "\\?\" prefix).
  const std::vector<std::pair<Op, WideString>>& callLog() const { return callLog_; }
  // Whether folders other than volume roots list "." and ".." first (as Windows does).
  void setDotEntries(bool on) { dotEntries_ = on; }
  // The ID every "." and ".." entry carries instead of its folder's, as on a file system that
  // numbers entries by their place in their folder (FAT); nothing gives each its folder's ID.
  void setDotEntryId(std::optional<std::uint64_t> id) { dotEntryId_ = id; }
  void setLocalTime(SystemTime now) { now_ = now; }
  // Each tickCount() call advances the clock by this many milliseconds.
  void setTickStep(std::uint32_t step) { tickStep_ = step; }
  // Whether opening a link reaches its target, as on a platform that cannot open links as
  // themselves (Wine); off, a link opens as itself.
  void setLinksOpenAsTargets(bool on) { linksOpenAsTargets_ = on; }
  // Whether renames imitate Windows' name tunnelling: the long and short name that a rename takes
  // out of a folder are remembered, and an entry that a rename brings into that folder under either
  // of them (in any capitals) gets the remembered pair instead of its new name, unless another
  // entry has one of them. A pair is given once; the creation time Windows keeps with it and its
  // time limit are not imitated. Off, as it is by default, renames remember nothing.
  void setTunnelling(bool on) {
    tunnelling_ = on;
    if (!on) tunnelled_.clear();
  }
  // Whether a rename to a longer name gives the entry a new file ID, as on FAT, where the ID is the
  // place of the entry's record in its folder and a longer name needs more of them.
  void setIdsChangeOnLongerRename(bool on) { idsChangeOnLongerRename_ = on; }
  // Whether paths holding a control character (U+0001 to U+001F) or one of < > " | ? * are
  // refused with kInvalidName, as NTFS and FAT refuse such names and Wine every such path:
  // opening, finding and renaming to one fail; openEntryById reaches the entry all the same.
  void setRefusesControlCharacters(bool on) { refusesControlCharacters_ = on; }
  // Makes every folder search (findFirst) wait a random time of up to `maxDelay` before it answers,
  // drawn from `seed`, without holding the lock: searches made at once answer in a random order, as
  // on a share. Zero: no wait.
  void setSearchDelays(std::uint32_t seed, std::chrono::microseconds maxDelay);
  // Runs at every folder search, under the lock, after it was counted in searchedPatterns().
  void onSearch(std::function<void()> hook) { onSearch_ = std::move(hook); }
  // Takes the entry at a full path, with everything in it, out of its folder, as another program
  // deleting it would; false when none is there. A handle still open on it reads and writes it as
  // a handle on a deleted file does, and cannot rename it.
  bool remove(const WideString& path);
  // Runs once, at the next openEntry, before the entry is looked up: for replacing entries
  // between the look and the act.
  void beforeNextOpen(std::function<void()> action) { beforeNextOpen_ = std::move(action); }

  void setLocalAppData(std::optional<WideString> folder) { localAppData_ = std::move(folder); }
  // How many appends and flushes reached the file system.
  int appendCalls() const { return appendCalls_; }
  int flushCalls() const { return flushCalls_; }
  // Opens that could change an entry (for its times, for a rename or deletion, a new file), made
  // or refused.
  int changingCalls() const { return changingCalls_; }

  int volumeQueries() const { return volumeQueries_; }
  const std::vector<WideString>& searchedPatterns() const { return searchedPatterns_; }
  int openHandles() const { return openHandles_; }
  // How often a search was asked for its folder's identity.
  int folderIdQueries() const { return folderIdQueries_; }
  // How often a final path was asked, of a search or of a path.
  int finalPathQueries() const { return finalPathQueries_; }
  // Every path of an entry marked for deletion, as it was opened.
  const std::vector<WideString>& deleteCalls() const { return deleteCalls_; }

  bool volumeInformation(WideView root, VolumeFacts& facts) override;
  std::optional<bool> remoteFolder(WideView folder) override;
  Opened<DirectorySearch> findFirst(WideView pattern, FindData& data) override;
  // Resolves as Windows does: "/" becomes "\", runs of separators are one, "." and ".." go
  // (never above the root), and the last name loses its trailing dots and blanks.
  std::optional<WideString> fullPath(WideView path) override;
  // The entry's path through folders only, links resolved: "C:\Data\A" with no trailing backslash.
  std::optional<WideString> finalPath(WideView path) override;
  bool fileTimeToSystemTime(FileTime time, SystemTime& out) override;
  bool systemTimeToFileTime(const SystemTime& time, FileTime& out) override;
  SystemTime localTime() override { return now_; }
  std::uint32_t tickCount() override { return tick_ += tickStep_; }
  Opened<OpenedEntry> openEntry(WideView path, EntryAccess access) override;
  // Any entry of the folder's volume with that ID; the call fails as Open on the folder's path.
  Opened<OpenedEntry> openEntryById(WideView folder, std::uint64_t fileId, EntryAccess access) override;
  std::optional<FindData> findEntry(WideView path) override;
  Opened<AppendFile> createNewFile(WideView path) override;
  CallResult readFile(WideView path, std::size_t limit, std::string& bytes) override;
  CallResult createFolder(WideView path) override;
  std::optional<WideString> localAppDataFolder() override { return localAppData_; }
  AnsiString toAnsi(WideView text) override;
  WideString fromAnsi(AnsiView text) override;
  const FormatSettings& formatSettings() override { return settings_; }
  FormatSettings& mutableFormatSettings() { return settings_; }
  // The ANSI code page of toAnsi and fromAnsi: 1252 (the default), 65001 (UTF-8), or 932, of
  // which the fake knows ASCII and the few characters of kCp932Sample (anything else is "?").
  void useCodePage(std::uint32_t number) { codePage_ = number; }

 private:
  class Search;
  class OpenFile;
  class Appender;
  friend class Search;
  friend class OpenFile;
  friend class Appender;

  Entry* volume(WideView root);
  // Splits a full path into its volume and components; false when no volume matches.
  bool split(WideView path, Entry*& volume, std::vector<WideString>& components);
  Entry* resolve(Entry* entry);
  // Counts a call of `op` on `path`; the error code it is set to fail with, if any.
  std::optional<std::uint32_t> failing(Op op, WideView path);
  // Whether a file below `folder` is open for its times.
  bool holdsOpenFile(const Entry& folder) const;
  // Whether the program stands killed (see stopAfter).
  bool stopped() const;
  // The error code `op` on `path` is set to fail with, if any; counts nothing.
  std::optional<std::uint32_t> chosenFailure(Op op, WideView path) const;
  // The child of `folder` whose name or short name is `name`.
  std::vector<std::unique_ptr<Entry>>::iterator child(Entry& folder, WideView name);
  // Gives `entry` the full path `to`, never replacing another entry.
  CallResult move(Entry& entry, WideView to);
  // The folder that holds `entry`, or null.
  Entry* holderOf(const Entry& entry);
  Entry* parentOf(WideView path, WideString& name);
  // The path of `entry` through folders only, or nothing when it is in no volume.
  std::optional<WideString> pathOf(const Entry* entry) const;
  // The final path of the entry at `path`: links resolved, mount points kept as they are.
  std::optional<WideString> finalPathOf(WideView path);
  std::uint64_t serialOf(const Entry* entry) const;

  // Held by every call that reads or changes the entries or the counts.
  mutable std::recursive_mutex mutex_;
  std::mt19937 delays_;
  std::chrono::microseconds maxDelay_{0};
  std::function<void()> onSearch_;
  std::map<WideString, std::pair<VolumeFacts, std::unique_ptr<Entry>>> volumes_;
  std::map<WideString, std::uint64_t> serials_;
  std::map<WideString, bool, std::less<>> remoteFolders_;
  std::vector<std::tuple<Op, WideString, std::uint32_t>> failures_;
  std::pair<int, std::uint32_t> failCall_{0, 0};
  std::pair<int, std::uint32_t> stop_{0, 0};
  bool tornOnce_ = false;
  std::optional<WideString> localAppData_;
  int appendCalls_ = 0;
  int flushCalls_ = 0;
  int changingCalls_ = 0;
  std::multiset<const Entry*> openForTimes_;
  int fallibleCalls_ = 0;
  bool dotEntries_ = true;
  std::optional<std::uint64_t> dotEntryId_;
  SystemTime now_{2026, 12, 2, 15, 10, 0, 0, 0};
  std::uint32_t tick_ = 0;
  std::uint32_t tickStep_ = 0;
  bool linksOpenAsTargets_ = false;
  bool idsChangeOnLongerRename_ = false;
  bool refusesControlCharacters_ = false;
  // Whether `path` is refused for a control character in it (see setRefusesControlCharacters).
  bool refusedName(WideView path) const;
  // A name a rename took out of the folder whose ID is `folder`, remembered while tunnelling is on.
  struct TunnelledName {
    std::uint64_t folder = 0;
    WideString name;
    WideString shortName;
  };
  bool tunnelling_ = false;
  std::vector<TunnelledName> tunnelled_;
  std::function<void()> beforeNextOpen_;
  std::uint64_t nextId_ = 1;
  int volumeQueries_ = 0;
  int openHandles_ = 0;
  int folderIdQueries_ = 0;
  int finalPathQueries_ = 0;
  std::vector<WideString> searchedPatterns_;
  std::vector<WideString> deleteCalls_;
  std::vector<std::pair<Op, WideString>> callLog_;
  std::vector<std::unique_ptr<Entry>> removed_;  // kept for the handles still open on them
  FormatSettings settings_;
  std::uint32_t codePage_ = 1252;
};

// UTF-16 from a UTF-8 literal, for readable tests.
WideString W(std::string_view utf8);

}  // namespace kestrin::testing
