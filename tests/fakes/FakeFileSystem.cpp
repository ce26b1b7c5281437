/*
 * Keeps volumes, folders, files and links as a tree in memory and answers file system calls from
 * it, with failures, delays and counters that a test can set or read. A test adds a volume first,
 * then entries by path, since paths are resolved from a volume's root. Operations that can fail go
 * through failing, which numbers and logs the call and may answer with a chosen error, before they
 * look up entries. A search works on a snapshot, while open handles refer to live entries and must
 * not outlive the file system. Methods holding the mutex call others that take it again, so it has
 * to be recursive.
 */
#include "tests/fakes/FakeFileSystem.h"

#include <algorithm>
#include <cstdio>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <utility>

#include "lib/Csv.h"
#include "lib/FileTimeCalendar.h"

namespace kestrin {
// GoogleTest finds this printer through the namespace of FileTime, so it must stay in kestrin and
// not in testing. The calendar text stops at milliseconds; the ticks left over follow it, so two
// times that differ by less than a millisecond still print differently. A value of 12'345 ends in
// "(+2345 ticks)".
void PrintTo(const FileTime& time, std::ostream* out) {
  SystemTime st;
  if (!testing::FakeFileSystem().fileTimeToSystemTime(time, st)) {
    *out << "(no calendar form: " << time.value << ")";
    return;
  }
  char text[64];
  std::snprintf(text, sizeof text, "%04u-%02u-%02u %02u:%02u:%02u.%03u", unsigned{st.year}, unsigned{st.month},
                unsigned{st.day}, unsigned{st.hour}, unsigned{st.minute}, unsigned{st.second},
                unsigned{st.milliseconds});
  *out << text << " (+" << time.value % 10'000 << " ticks)";
}
}  // namespace kestrin

namespace kestrin::testing {

namespace {

// A FILETIME tick is 100 nanoseconds, so 10'000 of them make a millisecond.
constexpr std::uint64_t kTicksPerMs = 10'000;
constexpr std::uint64_t kTicksPerDay = 86'400'000ull * kTicksPerMs;

bool Leap(std::int64_t y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month runs from 1 to 12 and is not checked: it indexes the table directly.
int MonthDays(std::int64_t y, int m) {
  static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && Leap(y) ? 29 : kDays[m - 1];
}
// Days from 1601-01-01 (the FILETIME epoch).
std::int64_t DaysSince1601(std::int64_t y, int m, int d) {
  // 1601 opens a 400-year cycle of the calendar, so plain divisions of the years gone by count
  // their leap days. For 2001, py is 400: 146'000 + 100 - 4 + 1 = 146'097 days.
  const std::int64_t py = y - 1601;
  std::int64_t days = py * 365 + py / 4 - py / 100 + py / 400;
  // The whole months before m are added with the lengths they have in year y, so a leap day counts
  // from March on. Day 1 then adds nothing, which makes 1601-01-01 day 0.
  for (int i = 1; i < m; ++i) days += MonthDays(y, i);
  return days + d - 1;
}

// Windows-1252 in its 0x80 to 0x9F range; 0 marks the five bytes it leaves undefined.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

// Folds ASCII letters alone, so names that differ in the case of an accented letter count as
// different names.
char16_t Upper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - 32) : c; }
bool SameName(WideView a, WideView b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char16_t x, char16_t y) { return Upper(x) == Upper(y); });
}

// Brings extended paths to the plain form that lookups and failure rules compare. The UNC form has
// to be tested first, as it also begins with the shorter prefix: "\\?\UNC\srv\share" becomes
// "\\srv\share", where the second test would leave "UNC\srv\share".
WideString StripPrefix(WideView path) {
  if (path.substr(0, 8) == u"\\\\?\\UNC\\") return u"\\\\" + WideString(path.substr(8));
  if (path.substr(0, 4) == u"\\\\?\\") return WideString(path.substr(4));
  return WideString(path);
}

// Copies the entry's facts, so a later change to the entry does not reach a search already under
// way. The name is passed apart so that the dot entries can carry the folder's data under their
// own names.
FindData ToFindData(const FakeFileSystem::Entry& e, WideView name) {
  FindData d;
  d.attributes = e.attributes;
  d.creation = e.creation;
  d.lastAccess = e.lastAccess;
  d.lastWrite = e.lastWrite;
  d.sizeHigh = e.sizeHigh;
  d.sizeLow = e.sizeLow;
  d.name = WideString(name);
  d.shortName = e.shortName;
  d.fileId = e.id;
  d.creationKept = e.creationKept;
  return d;
}

}  // namespace

// The fields are taken as given, without range checks, and the year must be 1601 or later because
// the day count is cast to unsigned. 1601-01-02 00:00:01 is one day and one second:
// 864'000'000'000 + 10'000'000 ticks.
FileTime MakeFileTime(int year, int month, int day, int hour, int minute, int second, int ms) {
  const std::int64_t days = DaysSince1601(year, month, day);
  const std::uint64_t msOfDay = ((static_cast<std::uint64_t>(hour) * 60 + static_cast<std::uint64_t>(minute)) * 60 +
                                 static_cast<std::uint64_t>(second)) *
                                    1000 +
                                static_cast<std::uint64_t>(ms);
  return FileTime{static_cast<std::uint64_t>(days) * kTicksPerDay + msOfDay * kTicksPerMs};
}

// Lets tests write paths as UTF-8 literals. The loop relies on NextUtf8 to move i past the
// character it read.
WideString W(std::string_view utf8) {
  WideString out;
  for (std::size_t i = 0; i < utf8.size();) {
    const std::optional<char32_t> cp = NextUtf8(utf8, i);
    // Throwing makes a badly encoded literal fail the test at once instead of giving a path with
    // other characters.
    if (!cp) throw std::invalid_argument("W: the text is not UTF-8");
    AppendUtf16(out, *cp);
  }
  return out;
}

// A search over the list that findFirst collected. The caller already has entry 0 from findFirst,
// so next starts with entry 1.
class FakeFileSystem::Search final : public DirectorySearch {
 public:
  // The final path of the folder at `folderPath` is made when asked (finding it walks every entry);
  // where `finalPathFails`, there is none.
  Search(FakeFileSystem& fs, std::vector<FindData> entries, std::optional<FolderId> id, WideString folderPath,
         bool finalPathFails, std::optional<std::uint32_t> failAfterFirst)
      : fs_(fs),
        entries_(std::move(entries)),
        id_(id),
        folderPath_(std::move(folderPath)),
        finalPathFails_(finalPathFails),
        failAfterFirst_(failAfterFirst) {}
  bool next(FindData& data) override {
    // A chosen FindNext failure hits the first call of next and each one after it, so the caller
    // gets just the entry that findFirst delivered, and endError tells why.
    if (failAfterFirst_) {
      endError_ = *failAfterFirst_;
      return false;
    }
    // Moves on before reading: with two entries the first call returns entry 1, the second finds
    // position 2 and reports the end. endError stays 0 then, which tells a finished listing from a
    // broken one.
    if (++position_ >= entries_.size()) return false;
    data = entries_[position_];
    return true;
  }
  std::uint32_t endError() const override { return endError_; }
  std::optional<FolderId> folderId() const override {
    // The counters belong to the file system and are shared with searches on other threads, hence
    // the lock; next needs none, as it touches this search's own members alone.
    const std::lock_guard lock(fs_.mutex_);
    ++fs_.folderIdQueries_;
    return id_;
  }
  // Resolves the path against the tree as it is at the time of the call, so a folder renamed or
  // removed since the search began may give no path. The query is counted even when it fails.
  std::optional<WideString> finalPath() const override {
    const std::lock_guard lock(fs_.mutex_);
    ++fs_.finalPathQueries_;
    if (finalPathFails_) return std::nullopt;
    return fs_.finalPathOf(folderPath_);
  }

 private:
  FakeFileSystem& fs_;
  std::vector<FindData> entries_;
  std::size_t position_ = 0;
  std::optional<FolderId> id_;
  WideString folderPath_;
  bool finalPathFails_;
  // The error that next is to report, settled when the search was opened; empty when the listing
  // runs to its end.
  std::optional<std::uint32_t> failAfterFirst_;
  std::uint32_t endError_ = 0;
};

namespace {

// Whether a handle opened for `access` reads and writes times: another program holding the file
// refuses it, and it keeps the folder that holds the file from being renamed.
bool ForTimes(EntryAccess access) { return access == EntryAccess::Times || access == EntryAccess::TimesAndChange; }

}  // namespace

// An open handle on a live entry. It holds a reference, so the entry must stay allocated while the
// handle is open. The path it was opened with serves the call log and the failure rules; the entry
// itself is reached by address and stays right after a rename.
class FakeFileSystem::OpenFile final : public OpenedEntry {
 public:
  OpenFile(FakeFileSystem& fs, Entry& entry, WideString path, EntryAccess access)
      : fs_(fs),
        entry_(entry),
        path_(std::move(path)),
        identity_{entry.id, entry.attributes, std::uint64_t{entry.sizeHigh} << 32 | entry.sizeLow, entry.creation,
                  entry.lastWrite},
        access_(access) {
    // The constructor and destructor keep openHandles_ in balance, so a test can see from it
    // whether handles were left open.
    ++fs_.openHandles_;
    if (ForTimes(access_)) fs_.openForTimes_.insert(&entry_);
  }
  ~OpenFile() override {
    --fs_.openHandles_;
    // Erasing the iterator takes out one registration. Erasing by key would take out all that
    // equal it, those of other handles on the same entry included.
    if (ForTimes(access_)) fs_.openForTimes_.erase(fs_.openForTimes_.find(&entry_));
    // Deletion happens at close, as with a Windows handle marked for deletion. Taking the entry
    // out of its holder's children destroys it and all below it, so this has to be the last use of
    // entry_. An entry already detached by remove has no holder and is left alone.
    if (!deleteOnClose_) return;
    if (Entry* holder = fs_.holderOf(entry_)) {
      std::erase_if(holder->children, [&](const auto& child) { return child.get() == &entry_; });
    }
  }
  // The facts as they were at opening; later changes to the entry do not show here, except that
  // renameTo refreshes the file ID.
  const EntryIdentity& identity() const override { return identity_; }
  std::optional<WideString> finalPath() const override {
    if (fs_.failing(Op::FinalPath, path_)) return std::nullopt;
    // Searches the tree for the entry's address, so the answer follows renames and is empty once
    // the entry has been taken out.
    return fs_.pathOf(&entry_);
  }
  CallResult getTimes(FileTime& creation, FileTime& lastAccess, FileTime& lastWrite) override {
    if (const auto error = fs_.failing(Op::GetTimes, path_)) return CallResult::Failure(*error);
    creation = entry_.creation;
    lastAccess = entry_.lastAccess;
    lastWrite = entry_.lastWrite;
    return CallResult::Success();
  }
  CallResult setTimes(FileTime creation, FileTime lastAccess, FileTime lastWrite) override {
    if (const auto error = fs_.failing(Op::SetTimes, path_)) return CallResult::Failure(*error);
    // As SetFileTime: a time of 0 leaves it as it is, and so does one of all ones (which stops the
    // system's own updates of it).
    const auto set = [](FileTime& kept, FileTime time) {
      if (time.value != 0 && time.value != ~std::uint64_t{0}) kept = time;
    };
    set(entry_.creation, creation);
    set(entry_.lastAccess, lastAccess);
    set(entry_.lastWrite, lastWrite);
    return CallResult::Success();
  }
  // A folder is refused while a handle for times is open on something below it; a handle on the
  // folder itself does not count, since holdsOpenFile looks at descendants only.
  CallResult renameTo(WideView newPath) override {
    const std::lock_guard lock(fs_.mutex_);
    if (const auto error = fs_.failing(Op::Move, path_)) return CallResult::Failure(*error);
    // As on Windows, a folder with files open inside cannot be renamed.
    if (entry_.isFolder() && fs_.holdsOpenFile(entry_)) return CallResult::Failure(kSharingViolation);
    const CallResult moved = fs_.move(entry_, newPath);
    // Later calls are logged and matched against failure rules under the new path. The ID is read
    // again because move may have given the entry a new one.
    if (moved) {
      path_ = WideString(newPath);
      identity_.fileId = entry_.id;
    }
    return moved;
  }
  // Notes the path before any check, so deleteCalls_ also lists refused attempts. A read-only
  // entry and a folder with children are refused here; a success only sets the flag that the
  // destructor acts on.
  CallResult markForDeletion() override {
    fs_.deleteCalls_.push_back(path_);
    if (const auto error = fs_.failing(Op::Delete, path_)) return CallResult::Failure(*error);
    if (entry_.attributes & attr::kReadOnly) return CallResult::Failure(err::kAccessDenied);
    if (!entry_.children.empty()) return CallResult::Failure(kDirNotEmpty);
    deleteOnClose_ = true;
    return CallResult::Success();
  }

 private:
  static constexpr std::uint32_t kDirNotEmpty = 145;
  static constexpr std::uint32_t kSharingViolation = 32;
  FakeFileSystem& fs_;
  Entry& entry_;
  WideString path_;
  EntryIdentity identity_;
  EntryAccess access_;
  bool deleteOnClose_ = false;
};

// The write end of a file made by createNewFile. Bytes go straight into the entry's content, so
// readers see them without a flush.
class FakeFileSystem::Appender final : public AppendFile {
 public:
  Appender(FakeFileSystem& fs, Entry& entry, WideString path) : fs_(fs), entry_(entry), path_(std::move(path)) {
    ++fs_.openHandles_;
  }
  ~Appender() override { --fs_.openHandles_; }
  CallResult append(std::string_view bytes) override {
    // Has to be read before failing, which raises the call count: this very call could bring the
    // count up to the stop, and a failure chosen for it would then look like the torn append.
    const bool stopped = fs_.stopped();
    if (const auto error = fs_.failing(Op::Append, path_)) {
      // The first append after the stop is the one the kill tore.
      if (stopped && !fs_.tornOnce_) {
        fs_.tornOnce_ = true;
        // Leaves the first half of the bytes, rounded down: of "abcde", "ab" gets into the file.
        // tornOnce_ lives in the file system, so one append is torn however many files are open.
        entry_.content.append(bytes.substr(0, bytes.size() / 2));
      }
      return CallResult::Failure(*error);
    }
    ++fs_.appendCalls_;
    entry_.content.append(bytes);
    // Listings and identities report the size fields and not the length of the content, so the
    // field has to follow each append.
    entry_.sizeLow = static_cast<std::uint32_t>(entry_.content.size());
    return CallResult::Success();
  }
  // Has nothing to write out; it exists to be counted and to fail. flushCalls_ counts the flushes
  // that succeeded.
  CallResult flush() override {
    if (const auto error = fs_.failing(Op::Flush, path_)) return CallResult::Failure(*error);
    ++fs_.flushCalls_;
    return CallResult::Success();
  }

 private:
  FakeFileSystem& fs_;
  Entry& entry_;
  WideString path_;
};

FakeFileSystem::FakeFileSystem() = default;

// The root has to be spelled as split builds it, with its closing backslash: "C:\" or
// "\\srv\share\". Adding the same root again replaces the volume and destroys its entries, so
// references into the old tree end there.
void FakeFileSystem::addVolume(const WideString& root, VolumeFacts facts) {
  const std::lock_guard lock(mutex_);
  auto entry = std::make_unique<Entry>();
  entry->attributes = attr::kDirectory;
  entry->id = nextId_++;
  volumes_[root] = {facts, std::move(entry)};
}

// Give the root as it was given to addVolume, since serialOf looks the serial up by that key. A
// volume with no serial set reports 1.
void FakeFileSystem::setVolumeSerial(const WideString& root, std::uint64_t serial) {
  const std::lock_guard lock(mutex_);
  serials_[root] = serial;
}

// The seed makes the sequence of drawn delays repeatable, though not which thread draws which one.
// A maximum of 0 turns the delays off.
void FakeFileSystem::setSearchDelays(std::uint32_t seed, std::chrono::microseconds maxDelay) {
  const std::lock_guard lock(mutex_);
  delays_.seed(seed);
  maxDelay_ = maxDelay;
}

// Takes out the entry with everything below it, and returns false when the path leads to nothing.
bool FakeFileSystem::remove(const WideString& path) {
  const std::lock_guard lock(mutex_);
  WideString name;
  Entry* parent = parentOf(path, name);
  if (!parent) return false;
  const auto it = child(*parent, name);
  if (it == parent->children.end()) return false;
  // The entry is kept in removed_ instead of being destroyed, so open handles and references that
  // tests hold stay valid.
  removed_.push_back(std::move(*it));
  parent->children.erase(it);
  return true;
}

// Visits volume roots too, and a folder before its children. The lock is held throughout. A
// visitor must not add to or take from the children of a folder above the entry it is given,
// because the walk is iterating over them.
void FakeFileSystem::forEachEntry(const std::function<void(Entry&)>& visit) {
  const std::lock_guard lock(mutex_);
  std::function<void(Entry&)> walk = [&](Entry& entry) {
    visit(entry);
    for (auto& child : entry.children) walk(*child);
  };
  for (auto& [root, volume] : volumes_) walk(*volume.second);
}

// Finds an entry by address, depth first, building the path on the way down. It goes through
// children and does not follow links, so the answer is the entry's real place. An entry that
// remove took out has no path.
std::optional<WideString> FakeFileSystem::pathOf(const Entry* entry) const {
  std::function<bool(const Entry&, WideString&)> walk = [&](const Entry& folder, WideString& path) {
    if (&folder == entry) return true;
    for (const auto& child : folder.children) {
      const std::size_t length = path.size();
      // A volume root already ends in a backslash: "C:\" and "a" give "C:\a", and one more step
      // gives "C:\a\b".
      if (!path.empty() && path.back() != u'\\') path += u'\\';
      path += child->name;
      if (walk(*child, path)) return true;
      // Cuts the path back to this folder before the next child is tried.
      path.resize(length);
    }
    return false;
  };
  for (const auto& [root, volume] : volumes_) {
    WideString path = root;
    if (walk(*volume.second, path)) return path;
  }
  return std::nullopt;
}

// Finds the volume by the start of the entry's path. Roots end in a backslash, so "\\srv\a\" does
// not match a path on "\\srv\ab\". The result is 0 for an entry that is in no volume.
std::uint64_t FakeFileSystem::serialOf(const Entry* entry) const {
  const auto path = pathOf(entry);
  if (!path) return 0;
  for (const auto& [root, volume] : volumes_) {
    if (SameName(path->substr(0, std::min(path->size(), root.size())), root)) {
      const auto serial = serials_.find(root);
      return serial == serials_.end() ? 1 : serial->second;
    }
  }
  return 0;
}

FakeFileSystem::Entry* FakeFileSystem::volume(WideView root) {
  for (auto& [key, value] : volumes_) {
    if (SameName(key, root)) return value.second.get();
  }
  return nullptr;
}

// Splits a path into its volume's root entry and the names below it. "\\?\UNC\srv\share\a\\b"
// gives the root "\\srv\share\" and the names "a" and "b". Relative paths, a server without a
// share and unknown volumes give false. Dots and forward slashes get no special treatment;
// fullPath deals with those.
bool FakeFileSystem::split(WideView path, Entry*& vol, std::vector<WideString>& components) {
  const WideString plain = StripPrefix(path);
  WideString root;
  std::size_t rest = 0;
  if (plain.size() >= 3 && plain[1] == u':' && plain[2] == u'\\') {
    root = plain.substr(0, 3);
    rest = 3;
  } else if (plain.size() >= 2 && plain[0] == u'\\' && plain[1] == u'\\') {
    const auto server = plain.find(u'\\', 2);
    if (server == WideString::npos) return false;
    auto share = plain.find(u'\\', server + 1);
    if (share == WideString::npos) share = plain.size();
    root = plain.substr(0, share) + u"\\";
    // For "\\srv\share" without a closing backslash, share + 1 would lie past the end of the text.
    rest = std::min(share + 1, plain.size());
  } else {
    return false;
  }
  vol = volume(root);
  if (!vol) return false;
  components.clear();
  std::size_t start = rest;
  // Runs one step past the last character so that the last name is closed too. Empty names, from
  // doubled or closing backslashes, are dropped.
  for (std::size_t i = rest; i <= plain.size(); ++i) {
    if (i == plain.size() || plain[i] == u'\\') {
      if (i > start) components.push_back(plain.substr(start, i - start));
      start = i + 1;
    }
  }
  return true;
}

// Walks the path while keeping the entry and its real path side by side. With "C:\link" pointing
// to "D:\data", "C:\link\x" becomes "D:\data\x". The result is empty when a name or a link's
// target does not exist.
std::optional<WideString> FakeFileSystem::finalPathOf(WideView path) {
  Entry* entry = nullptr;
  std::vector<WideString> components;
  if (!split(path, entry, components)) return std::nullopt;
  std::optional<WideString> finalPath = pathOf(entry);
  const auto follow = [&] {
    // A mount point is not replaced by its target, so its own path stays in the result.
    if (entry->linkTarget.empty() || entry->mountPoint) return;
    entry = resolve(entry);
    if (entry) finalPath = pathOf(entry);
  };
  for (const WideString& component : components) {
    follow();
    if (!entry || !finalPath) return std::nullopt;
    const auto it = child(*entry, component);
    if (it == entry->children.end()) return std::nullopt;
    entry = it->get();
    // What is appended is the entry's stored name and not the text asked for, so a short name or
    // other letter case comes out as the long name in its own case.
    if (finalPath->back() != u'\\') *finalPath += u'\\';
    *finalPath += entry->name;
  }
  // The loop follows a link before stepping below it, so a link at the very end of the path is
  // still to be followed.
  follow();
  return entry ? finalPath : std::nullopt;
}

// Follows links to what they lead to, or to null when a target does not exist. The limit of 8 hops
// ends a ring such as a link to b and b to a; the entry reached by then is returned and may still
// be a link.
FakeFileSystem::Entry* FakeFileSystem::resolve(Entry* entry) {
  for (int hops = 0; entry && !entry->linkTarget.empty() && hops < 8; ++hops) entry = find(entry->linkTarget);
  return entry;
}

// Links on the way are followed, but a link in the last place is returned itself, so a caller that
// wants its target calls resolve on the result.
FakeFileSystem::Entry* FakeFileSystem::find(WideView path) {
  const std::lock_guard lock(mutex_);
  Entry* entry = nullptr;
  std::vector<WideString> components;
  if (!split(path, entry, components)) return nullptr;
  for (const WideString& component : components) {
    entry = resolve(entry);
    if (!entry) return nullptr;
    const auto it = child(*entry, component);
    if (it == entry->children.end()) return nullptr;
    entry = it->get();
  }
  return entry;
}

// Matches the long or the short name, as Windows does for a path. The iterator is valid until the
// folder's children change.
std::vector<std::unique_ptr<FakeFileSystem::Entry>>::iterator FakeFileSystem::child(Entry& folder, WideView name) {
  return std::find_if(folder.children.begin(), folder.children.end(), [&](const auto& c) {
    return SameName(c->name, name) || (!c->shortName.empty() && SameName(c->shortName, name));
  });
}

// Gives the folder that holds the path, with links followed, and the last name. The backslash
// stays on the folder's part so that "C:\a" yields the root "C:\". A path that ends in a backslash
// gives an empty name and the folder itself as the parent; callers must check for that.
FakeFileSystem::Entry* FakeFileSystem::parentOf(WideView path, WideString& name) {
  const WideString plain = StripPrefix(path);
  const auto slash = plain.find_last_of(u'\\');
  if (slash == WideString::npos) return nullptr;
  name = plain.substr(slash + 1);
  Entry* parent = resolve(find(plain.substr(0, slash + 1)));
  return parent && parent->isFolder() ? parent : nullptr;
}

// Makes the folders that do not exist yet and returns the last one; existing entries are returned
// as they are. It compares long names only and does not follow links. The reference survives later
// additions, because children are held by pointer.
FakeFileSystem::Entry& FakeFileSystem::addFolder(const WideString& path) {
  const std::lock_guard lock(mutex_);
  Entry* entry = nullptr;
  std::vector<WideString> components;
  if (!split(path, entry, components)) throw std::invalid_argument("no volume for the path");
  for (const WideString& component : components) {
    auto it = std::find_if(entry->children.begin(), entry->children.end(),
                           [&](const auto& child) { return SameName(child->name, component); });
    if (it == entry->children.end()) {
      auto folder = std::make_unique<Entry>();
      folder->name = component;
      folder->attributes = attr::kDirectory;
      folder->id = nextId_++;
      entry->children.push_back(std::move(folder));
      // push_back may move the vector's storage, which would leave the old iterator invalid.
      it = entry->children.end() - 1;
    }
    entry = it->get();
  }
  return *entry;
}

// Does not look for an existing entry of that name, so a second call adds a second one and lookups
// find the first. The size only fills the size fields; the content stays empty until a test or an
// append fills it.
FakeFileSystem::Entry& FakeFileSystem::addFile(const WideString& path, std::uint64_t size) {
  const std::lock_guard lock(mutex_);
  const auto slash = path.find_last_of(u'\\');
  Entry& parent = addFolder(path.substr(0, slash + 1));
  auto file = std::make_unique<Entry>();
  file->name = path.substr(slash + 1);
  // The size is kept in two halves, as Windows reports it: 5 GiB is 0x1'4000'0000, so 1 goes in
  // the high part and 0x4000'0000 in the low.
  file->sizeHigh = static_cast<std::uint32_t>(size >> 32);
  file->sizeLow = static_cast<std::uint32_t>(size);
  file->id = nextId_++;
  parent.children.push_back(std::move(file));
  return *parent.children.back();
}

// The target is not looked up here, so it can be added later or left out to make a broken link.
FakeFileSystem::Entry& FakeFileSystem::addLink(const WideString& path, const WideString& target) {
  const std::lock_guard lock(mutex_);
  Entry& link = addFolder(path);
  link.attributes = attr::kDirectory | attr::kReparsePoint;
  link.linkTarget = target;
  return link;
}

FakeFileSystem::Entry& FakeFileSystem::addFileLink(const WideString& path, const WideString& target) {
  const std::lock_guard lock(mutex_);
  Entry& link = addFile(path);
  link.attributes = attr::kArchive | attr::kReparsePoint;
  link.linkTarget = target;
  return link;
}

// Searches the whole tree for the folder that has the entry among its children; null for a volume
// root and for an entry that remove took out.
FakeFileSystem::Entry* FakeFileSystem::holderOf(const Entry& entry) {
  Entry* holder = nullptr;
  forEachEntry([&](Entry& folder) {
    for (const auto& child : folder.children) {
      if (child.get() == &entry) holder = &folder;
    }
  });
  return holder;
}

// The rule stays in force for all later matching calls. An empty path matches any path, and when
// several rules match, the one added first decides.
void FakeFileSystem::failOn(Op op, const WideString& path, std::uint32_t error) {
  const std::lock_guard lock(mutex_);
  failures_.emplace_back(op, StripPrefix(path), error);
}

// A first value of 0 means no stop. With 3, calls 1 to 3 go through and all from the fourth on
// fail, as if the program had been killed.
bool FakeFileSystem::stopped() const { return stop_.first > 0 && fallibleCalls_ >= stop_.first; }

// Operations ask here before they act. The order matters: after the stop, calls are neither
// counted nor logged; otherwise the call is logged and numbered even if it then fails. failCall_
// picks out a single call by number, counted from 1, and comes before the rules of failOn.
std::optional<std::uint32_t> FakeFileSystem::failing(Op op, WideView path) {
  if (stopped()) return stop_.second;
  callLog_.emplace_back(op, StripPrefix(path));
  if (++fallibleCalls_ == failCall_.first) return failCall_.second;
  return chosenFailure(op, path);
}

// Looks at the rules without counting or logging. openEntry uses it for its second check, so that
// one open stays one call in the numbering.
std::optional<std::uint32_t> FakeFileSystem::chosenFailure(Op op, WideView path) const {
  const WideString plain = StripPrefix(path);
  for (const auto& [failOp, failPath, error] : failures_) {
    if (failOp == op && (failPath.empty() || SameName(failPath, plain))) return error;
  }
  return std::nullopt;
}

bool FakeFileSystem::volumeInformation(WideView root, VolumeFacts& facts) {
  const std::lock_guard lock(mutex_);
  ++volumeQueries_;
  if (failing(Op::Volume, root)) return false;
  for (auto& [key, value] : volumes_) {
    if (SameName(key, root)) {
      facts = value.first;
      return true;
    }
  }
  return false;
}

// Empty unless a test has set an answer for the folder. The path is looked up as given, without
// taking off a prefix.
std::optional<bool> FakeFileSystem::remoteFolder(WideView folder) {
  const std::lock_guard lock(mutex_);
  const auto it = remoteFolders_.find(folder);
  if (it == remoteFolders_.end()) return std::nullopt;
  return it->second;
}

// Lists the whole folder; the pattern is not used as a filter, only its closing "*.*" is cut off
// to get the folder's path.
Opened<DirectorySearch> FakeFileSystem::findFirst(WideView pattern, FindData& data) {
  std::unique_lock lock(mutex_);
  if (maxDelay_.count() > 0) {
    // The delay is drawn under the lock because the random generator is shared by all searches.
    const std::chrono::microseconds delay(std::uniform_int_distribution<std::int64_t>(0, maxDelay_.count())(delays_));
    // The round trip of a share, during which the other searches and calls go on.
    lock.unlock();
    std::this_thread::sleep_for(delay);
    lock.lock();
  }
  searchedPatterns_.emplace_back(pattern);
  // Runs after the pattern is noted and before the folder is looked up, so changes that the hook
  // makes to the tree show in this listing.
  if (onSearch_) onSearch_();
  WideString folderPath(pattern);
  if (folderPath.size() >= 3 && folderPath.ends_with(u"*.*")) folderPath.resize(folderPath.size() - 3);
  if (const auto error = failing(Op::FindFirst, folderPath)) return Opened<DirectorySearch>::Failure(*error);
  Entry* folder = resolve(find(folderPath));
  if (!folder || !folder->isFolder()) return Opened<DirectorySearch>::Failure(err::kPathNotFound);
  std::vector<FindData> entries;
  // Volume roots list no dot entries, as on Windows, so an empty root leads to the file-not-found
  // answer below while an empty folder with dot entries still opens.
  const bool isVolumeRoot =
      std::any_of(volumes_.begin(), volumes_.end(), [&](const auto& v) { return v.second.second.get() == folder; });
  if (dotEntries_ && !isVolumeRoot) {
    for (const WideView dots : {u".", u".."}) {
      entries.push_back(ToFindData(*folder, dots));
      // Both dot entries carry the folder's own data; the attributes are reset so that none of the
      // folder's other flags show on them.
      entries.back().attributes = attr::kDirectory;
      if (dotEntryId_) entries.back().fileId = *dotEntryId_;
    }
  }
  for (const auto& child : folder->children) entries.push_back(ToFindData(*child, child->name));
  if (entries.empty()) return Opened<DirectorySearch>::Failure(err::kFileNotFound);
  data = entries.front();
  // The failures for the final path and for the next entry are decided now. A search that opens
  // without a stop therefore takes three numbers in the call count, even if the caller never asks
  // for either.
  return Opened<DirectorySearch>{std::make_unique<Search>(
      // Every volume's serial is 1 until a test sets one: finding the folder's volume walks every entry.
      *this, std::move(entries), FolderId{serials_.empty() ? 1 : serialOf(folder), 0, folder->id}, folderPath,
      failing(Op::FinalPath, folderPath).has_value(), failing(Op::FindNext, folderPath))};
}

// Works on the text alone and looks nothing up. "C:/a/./b/../c. " becomes "C:\a\c": the slashes
// are turned, "." is dropped, ".." takes back "b", and the last name loses its closing dot and
// space.
std::optional<WideString> FakeFileSystem::fullPath(WideView path) {
  const std::lock_guard lock(mutex_);
  if (failing(Op::FullPath, path)) return std::nullopt;
  WideString text(path);
  if (text.starts_with(u"\\\\?\\")) return text;  // taken as it is, as Windows takes it
  std::replace(text.begin(), text.end(), u'/', u'\\');
  WideString root;
  if (text.size() >= 3 && text[1] == u':' && text[2] == u'\\') {
    root = text.substr(0, 3);
  } else if (text.starts_with(u"\\\\")) {
    const auto server = text.find(u'\\', 2);
    if (server == WideString::npos) return std::nullopt;
    const auto share = text.find(u'\\', server + 1);
    // A bare "\\srv\share" gets its closing backslash here. The root is then longer than the text,
    // so the loop below does not run and the root alone is the result.
    root = share == WideString::npos ? text + u"\\" : text.substr(0, share + 1);
  } else {
    return std::nullopt;  // a relative text: the tests never resolve one
  }
  const bool endsInSeparator = text.size() > root.size() && text.back() == u'\\';
  std::vector<WideString> names;
  std::size_t start = root.size();
  for (std::size_t i = start; i <= text.size(); ++i) {
    if (i < text.size() && text[i] != u'\\') continue;
    WideString name = text.substr(start, i - start);
    start = i + 1;
    if (name.empty() || name == u".") continue;
    if (name == u"..") {
      // At the root there is nothing to take back, so ".." has no effect there.
      if (!names.empty()) names.pop_back();
      continue;
    }
    // The last name loses all closing dots and spaces, whereas a name before a separator loses one
    // single dot: "a." becomes "a", but "a.." stays. Reading the last but one character is in
    // range, since "." was skipped above.
    if (i == text.size()) {  // the last name, with no separator after it
      while (!name.empty() && (name.back() == u'.' || name.back() == u' ')) name.pop_back();
    } else if (name.back() == u'.' && name[name.size() - 2] != u'.') {
      name.pop_back();
    }
    if (!name.empty()) names.push_back(std::move(name));
  }
  WideString full = root;
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (i > 0) full += u'\\';
    full += names[i];
  }
  if (endsInSeparator && !names.empty()) full += u'\\';
  return full;
}

std::optional<WideString> FakeFileSystem::finalPath(WideView path) {
  const std::lock_guard lock(mutex_);
  ++finalPathQueries_;
  if (failing(Op::FinalPath, path)) return std::nullopt;
  return finalPathOf(path);
}

// Leaves out unchanged when the time has no calendar form; systemTimeToFileTime does the same in
// the other direction.
bool FakeFileSystem::fileTimeToSystemTime(FileTime time, SystemTime& out) {
  const std::optional<SystemTime> calendar = CalendarOfFileTime(time);
  if (calendar) out = *calendar;
  return calendar.has_value();
}

bool FakeFileSystem::systemTimeToFileTime(const SystemTime& time, FileTime& out) {
  const std::optional<FileTime> value = FileTimeOfCalendar(time);
  if (value) out = *value;
  return value.has_value();
}

// The checks run in a fixed order: failures by call, refused names, failures for opening with
// times, then the lookup. An injected error thus wins over a path that does not exist.
Opened<OpenedEntry> FakeFileSystem::openEntry(WideView path, EntryAccess access) {
  const std::lock_guard lock(mutex_);
  // The hook is cleared before it runs, so it fires once and may itself open entries or set a new
  // hook.
  if (beforeNextOpen_) std::exchange(beforeNextOpen_, nullptr)();
  if (access != EntryAccess::FolderTimes) ++changingCalls_;
  const Op open = access == EntryAccess::FolderTimes ? Op::OpenFolder : Op::Open;
  if (const auto error = failing(open, path)) return Opened<OpenedEntry>::Failure(*error);
  if (refusedName(path)) return Opened<OpenedEntry>::Failure(err::kInvalidName);
  if (ForTimes(access)) {
    if (const auto error = chosenFailure(Op::OpenForTimes, path)) return Opened<OpenedEntry>::Failure(*error);
  }
  Entry* entry = find(path);
  // Without this setting a link opens as itself, since find does not follow the last name.
  if (entry && linksOpenAsTargets_) entry = resolve(entry);
  if (!entry) return Opened<OpenedEntry>::Failure(err::kFileNotFound);
  return Opened<OpenedEntry>{std::make_unique<OpenFile>(*this, *entry, WideString(path), access)};
}

// The folder has to exist but serves only to choose the volume: the ID is searched for in the
// whole of it, as Windows does when opening by ID.
Opened<OpenedEntry> FakeFileSystem::openEntryById(WideView folder, std::uint64_t fileId, EntryAccess access) {
  if (access != EntryAccess::FolderTimes) ++changingCalls_;
  if (const auto error = failing(Op::Open, folder)) return Opened<OpenedEntry>::Failure(*error);
  Entry* root = nullptr;
  std::vector<WideString> components;
  if (!split(folder, root, components) || !resolve(find(folder)))
    return Opened<OpenedEntry>::Failure(err::kPathNotFound);
  Entry* found = nullptr;
  std::function<void(Entry&)> walk = [&](Entry& entry) {
    // The volume's root is left out, so its ID counts as not found.
    if (entry.id == fileId && &entry != root) found = &entry;
    for (auto& child : entry.children) walk(*child);
  };
  walk(*root);
  if (!found || !IsUsableFileId(fileId)) return Opened<OpenedEntry>::Failure(87);  // ERROR_INVALID_PARAMETER
  const std::optional<WideString> path = pathOf(found);
  return Opened<OpenedEntry>{std::make_unique<OpenFile>(*this, *found, path ? *path : WideString(folder), access)};
}

// Looks at all depths below the folder, but not at the folder itself.
bool FakeFileSystem::holdsOpenFile(const Entry& folder) const {
  for (const auto& child : folder.children) {
    if (openForTimes_.count(child.get()) || holdsOpenFile(*child)) return true;
  }
  return false;
}

std::optional<FindData> FakeFileSystem::findEntry(WideView path) {
  const std::lock_guard lock(mutex_);
  if (failing(Op::FindEntry, path) || refusedName(path)) return std::nullopt;
  WideString name;
  Entry* parent = parentOf(path, name);
  // A path ending in a backslash names no entry, and a wildcard would ask for a search instead of
  // a single entry.
  if (!parent || name.empty() || name.find_first_of(u"*?") != WideString::npos) return std::nullopt;
  const auto it = child(*parent, name);
  if (it == parent->children.end()) return std::nullopt;
  // Gives the stored name, so asking by short name or in other letter case tells the caller the
  // real long name. A link is described as itself.
  return ToFindData(**it, (*it)->name);
}

Opened<AppendFile> FakeFileSystem::createNewFile(WideView path) {
  const std::lock_guard lock(mutex_);
  ++changingCalls_;
  if (const auto error = failing(Op::Create, path)) return Opened<AppendFile>::Failure(*error);
  WideString name;
  Entry* parent = parentOf(path, name);
  if (!parent) return Opened<AppendFile>::Failure(err::kPathNotFound);
  // The short names of other entries count as taken too, since child matches both.
  if (child(*parent, name) != parent->children.end()) return Opened<AppendFile>::Failure(err::kFileExists);
  auto file = std::make_unique<Entry>();
  file->name = name;
  file->id = nextId_++;
  parent->children.push_back(std::move(file));
  return Opened<AppendFile>{std::make_unique<Appender>(*this, *parent->children.back(), WideString(path))};
}

CallResult FakeFileSystem::readFile(WideView path, std::size_t limit, std::string& bytes) {
  const std::lock_guard lock(mutex_);
  if (const auto error = failing(Op::Read, path)) return CallResult::Failure(*error);
  const Entry* entry = find(path);
  if (!entry) return CallResult::Failure(err::kFileNotFound);
  if (entry->isFolder()) return CallResult::Failure(err::kAccessDenied);
  // Content of exactly limit bytes is still read. On each failure bytes keeps its old value.
  if (entry->content.size() > limit) return CallResult::Failure(err::kFileTooLarge);
  bytes = entry->content;
  return CallResult::Success();
}

CallResult FakeFileSystem::createFolder(WideView path) {
  const std::lock_guard lock(mutex_);
  if (const auto error = failing(Op::CreateFolder, path)) return CallResult::Failure(*error);
  WideString plain = StripPrefix(path);
  while (plain.size() > 3 && plain.back() == u'\\') plain.pop_back();
  // A folder that already exists counts as success, while a file in its place is an error.
  if (const Entry* entry = find(plain)) {
    return entry->isFolder() ? CallResult::Success() : CallResult::Failure(err::kAlreadyExists);
  }
  WideString name;
  // The check has to come before addFolder, which would make the whole chain of parents; here one
  // level is made and its parent must exist.
  if (!parentOf(plain, name)) return CallResult::Failure(err::kPathNotFound);
  addFolder(plain);
  return CallResult::Success();
}

// Off unless a test turns it on. The colon is not in the list because the whole path is tested,
// drive included.
bool FakeFileSystem::refusedName(WideView path) const {
  if (!refusesControlCharacters_) return false;
  const WideString plain = StripPrefix(path);  // the "?" of "\\?\" is the prefix's own
  return std::any_of(plain.begin(), plain.end(), [](char16_t c) {
    return (c >= 0x01 && c <= 0x1F) || WideView(u"<>\"|?*").find(c) != WideView::npos;
  });
}

// Renames or moves an entry within the tree. The checks come first, so a refused move changes
// nothing.
CallResult FakeFileSystem::move(Entry& entry, WideView to) {
  if (refusedName(to)) return CallResult::Failure(err::kInvalidName);
  WideString toName;
  Entry* fromParent = holderOf(entry);
  Entry* toParent = parentOf(to, toName);
  if (!fromParent || !toParent) return CallResult::Failure(err::kPathNotFound);
  if (toName.empty()) return CallResult::Failure(err::kAlreadyExists);  // the target is the folder itself
  const auto it = std::find_if(fromParent->children.begin(), fromParent->children.end(),
                               [&](const auto& child) { return child.get() == &entry; });
  const auto target = child(*toParent, toName);
  const Entry* taken = target != toParent->children.end() ? target->get() : nullptr;
  // The name may be taken by the entry itself, which is how a change of letter case gets through.
  if (taken && taken != &entry) return CallResult::Failure(err::kAlreadyExists);
  if (taken && !SameName(taken->name, toName)) {
    // The entry's own short name: Wine answers success and renames nothing (measured).
    return CallResult::Success();
  }
  std::unique_ptr<Entry> moved = std::move(*it);
  // The slot is empty once its pointer has been moved out, and child would dereference it, so it
  // has to go before the lookups below. This also stops the entry's own old names from counting as
  // taken.
  fromParent->children.erase(it);
  // A new letter case, or a move to another folder under the same name, keeps the short name and
  // the ID.
  if (SameName(moved->name, toName)) {
    moved->name = toName;
  } else {
    // The system makes a new short name for a new name; the fake makes none.
    WideString name = toName;
    WideString shortName;
    if (tunnelling_) {
      // Imitates the tunnelling of Windows: a name that left a folder is remembered, and an entry
      // that takes that name there gets the long and short pair back. If "long name.txt" with
      // "LONGNA~1.TXT" was renamed away, an entry renamed to "LONGNA~1.TXT" becomes "long
      // name.txt".
      const auto remembered = std::find_if(tunnelled_.begin(), tunnelled_.end(), [&](const TunnelledName& t) {
        return t.folder == toParent->id &&
               (SameName(t.name, toName) || (!t.shortName.empty() && SameName(t.shortName, toName)));
      });
      const auto untaken = [&](WideView given) {
        return given.empty() || child(*toParent, given) == toParent->children.end();
      };
      if (remembered != tunnelled_.end()) {
        // The pair is restored only when both names are free; an empty short name counts as free.
        if (untaken(remembered->name) && untaken(remembered->shortName)) {
          name = remembered->name;
          shortName = remembered->shortName;
        }
        // A remembered name is used up by the first match, even when it could not be restored. It
        // is erased before the next entry is added, as adding may invalidate the iterator.
        tunnelled_.erase(remembered);
      }
      tunnelled_.push_back({fromParent->id, moved->name, moved->shortName});
    }
    // Compares with the old name, so it must come before the name is replaced: "a.txt" to "bb.txt"
    // gives a new ID, while a name of equal or smaller length keeps the old one.
    if (idsChangeOnLongerRename_ && name.size() > moved->name.size()) moved->id = nextId_++;
    moved->name = std::move(name);
    moved->shortName = std::move(shortName);
  }
  toParent->children.push_back(std::move(moved));
  // As on the system, a rename dates the folders that hold the entry with the clock's time.
  FileTime now;
  systemTimeToFileTime(now_, now);
  fromParent->lastWrite = toParent->lastWrite = now;
  return CallResult::Success();
}

namespace {

// Characters of code page 932 and their two bytes: trail bytes 0xA0 ("\u3042"), 0x62 ("b") and
// 0x5C (a backslash) among them, as in the real code page.
constexpr std::pair<char16_t, const char*> kCp932Sample[] = {
    {0x3042, "\x82\xA0"}, {0x3057, "\x82\xB5"}, {0x305F, "\x82\xBD"}, {0x30E3, "\x83\x62"}, {0x8868, "\x95\x5C"},
};

// The lead byte carries the length and the top bits, each further byte six bits more: U+20AC
// becomes E2 82 AC.
void AppendUtf8(AnsiString& out, char32_t c) {
  const auto byte = [&](char32_t b) { out += static_cast<char>(b & 0xFFu); };
  if (c < 0x80) {
    byte(c);
  } else if (c < 0x800) {
    byte(0xC0 | (c >> 6)), byte(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    byte(0xE0 | (c >> 12)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F));
  } else {
    byte(0xF0 | (c >> 18)), byte(0x80 | ((c >> 12) & 0x3F)), byte(0x80 | ((c >> 6) & 0x3F)), byte(0x80 | (c & 0x3F));
  }
}

AnsiString ToUtf8(WideView text) {
  AnsiString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    const bool high = c >= 0xD800 && c <= 0xDBFF;
    if (high && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      // Joins the two halves and steps over the second: D83D DE00 is 0x10000 + 0xF400 + 0x200 =
      // U+1F600.
      c = 0x10000 + ((c - 0xD800) << 10) + (text[++i] - 0xDC00u);
    } else if (c >= 0xD800 && c <= 0xDFFF) {
      c = 0xFFFD;  // an unpaired surrogate, as the system converts it
    }
    AppendUtf8(out, c);
  }
  return out;
}

// Expects well-formed UTF-8, since it takes the length of a character from the lead byte and does
// not check the bytes after it. A character cut off by the end of the text is built from the bytes
// there are.
WideString FromUtf8(AnsiView text) {
  WideString out;
  for (std::size_t i = 0; i < text.size();) {
    const auto lead = static_cast<unsigned char>(text[i]);
    const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
    // Strips the length bits from the lead byte: the mask is 0x1F for two bytes, 0x0F for three
    // and 0x07 for four.
    char32_t c = length == 1 ? lead : lead & (0x3Fu >> (length - 1));
    for (std::size_t k = 1; k < length && i + k < text.size(); ++k)
      c = (c << 6) | (static_cast<unsigned char>(text[i + k]) & 0x3Fu);
    i += length;
    if (c >= 0x10000) {
      out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
      out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace

// Code page 65001 is UTF-8, 932 knows ASCII and the sample characters above, and any other number
// is treated as Windows-1252. What has no form in the code page becomes "?"; outside UTF-8 a
// surrogate pair gives two of them, as it is converted unit by unit.
AnsiString FakeFileSystem::toAnsi(WideView text) {
  if (codePage_ == 65001) return ToUtf8(text);
  AnsiString out;
  out.reserve(text.size());
  for (char16_t c : text) {
    if (codePage_ == 932) {
      const auto* hit = std::find_if(std::begin(kCp932Sample), std::end(kCp932Sample),
                                     [&](const auto& sample) { return sample.first == c; });
      out += c < 0x80 ? AnsiString(1, static_cast<char>(c)) : hit != std::end(kCp932Sample) ? hit->second : "?";
      continue;
    }
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
      out += static_cast<char>(c);
      continue;
    }
    const auto* hit = std::find(std::begin(kCp1252High), std::end(kCp1252High), c);
    // The place in the table gives the byte: U+2122 stands at index 25, so it becomes 0x99.
    out += hit != std::end(kCp1252High) && c != 0 ? static_cast<char>(0x80 + (hit - std::begin(kCp1252High))) : '?';
  }
  return out;
}

WideString FakeFileSystem::fromAnsi(AnsiView text) {
  if (codePage_ == 65001) return FromUtf8(text);
  WideString out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (codePage_ == 932) {
      const auto* hit = std::find_if(std::begin(kCp932Sample), std::end(kCp932Sample),
                                     [&](const auto& sample) { return text.substr(i, 2) == AnsiView(sample.second); });
      // Steps over the trail byte of a known pair. Otherwise the 0x5C of 95 5C would be read again
      // and come out as a backslash in the path.
      if (c >= 0x80 && hit != std::end(kCp932Sample)) ++i;
      out += c < 0x80 ? static_cast<char16_t>(c) : hit != std::end(kCp932Sample) ? hit->first : u'?';
    } else if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80] != 0) {
      out += kCp1252High[c - 0x80];
    } else {
      // The bytes that Windows-1252 leaves undefined come through with their own value, 0x81 as
      // U+0081, like ASCII and the range from 0xA0 up.
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

}  // namespace kestrin::testing
