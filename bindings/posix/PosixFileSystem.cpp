#include "bindings/posix/PosixFileSystem.h"

#include <dirent.h>
#include <fcntl.h>
#include <locale.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>
#include <wctype.h>

#include <algorithm>
#include <cerrno>
#include <memory>
#include <utility>
#include <vector>

#include "bindings/posix/Descriptor.h"
#include "bindings/posix/PosixErrors.h"
#include "bindings/posix/PosixNames.h"
#include "lib/CodePageText.h"
#include "lib/FileTimeCalendar.h"

namespace kestrin::posix {

namespace {

// A FILETIME no calendar date has (FileTimeToSystemTime refuses the top bit): a time before 1601.
constexpr FileTime kNoCalendarTime{~std::uint64_t{0}};

CallResult Failed(int error) { return CallResult::Failure(ErrorCode(error)); }

FileTime ToFileTime(UnixTime time) {
  FileTime out;
  return FileTimeFromUnix(time, out) ? out : kNoCalendarTime;
}

// Where the file system keeps no birth time, the creation is the last write (FindData::creationKept
// says so), so that the identity and the times a fix sets hold together: setTimes moves it with the
// last write.
FileTime CreationOf(const EntryStatus& status) { return ToFileTime(status.birth ? *status.birth : status.lastWrite); }

std::uint32_t AttributesOf(const EntryStatus& status) {
  if (S_ISLNK(status.mode)) return attr::kReparsePoint;
  if (S_ISDIR(status.mode)) return attr::kDirectory;
  return attr::kArchive;
}

// Everything but the name, which the caller sets.
void FillFindData(const EntryStatus& status, FindData& data) {
  data.attributes = AttributesOf(status);
  data.creation = CreationOf(status);
  data.creationKept = status.birth.has_value();
  data.lastAccess = ToFileTime(status.lastAccess);
  data.lastWrite = ToFileTime(status.lastWrite);
  data.sizeHigh = static_cast<std::uint32_t>(status.size >> 32);
  data.sizeLow = static_cast<std::uint32_t>(status.size);
  data.shortName.clear();
  data.fileId = status.inode;
}

// A path of the core split at its last backslash: the folder (with that backslash) and the name.
struct SplitPath {
  WideView folder;
  WideView name;
};
std::optional<SplitPath> Split(WideView path) {
  const std::size_t slash = path.find_last_of(u'\\');
  if (slash == WideView::npos || slash + 1 == path.size()) return std::nullopt;
  return SplitPath{path.substr(0, slash + 1), path.substr(slash + 1)};
}

// Whether the absolute path has a name "." or "..".
bool HoldsDotName(std::string_view path) {
  for (std::size_t at = 0; at < path.size();) {
    const std::size_t end = std::min(path.find('/', at + 1), path.size());
    const std::string_view name = path.substr(at + 1, end - at - 1);
    if (name == "." || name == "..") return true;
    at = end;
  }
  return false;
}

Descriptor OpenFolder(const std::string& path) {
  return Descriptor(open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// The core's extended form of an absolute POSIX path.
WideString ExtendedOf(const std::string& path) { return u"\\\\?\\" + PathFromBytes(path); }

// A folder's listing. The entries and their status are read a batch at a time, then handed out:
// on a virtual machine each system call leaves the processor's caches cold for the code that
// runs after it, and the judging of an entry after each statx cost more than the judging of a
// batch after its statx calls (measured on the 2-core VM over 201,200 entries).
class PosixSearch final : public DirectorySearch {
 public:
  // `lies` where the folder was opened with no link on the way: its path is where it lies.
  PosixSearch(SystemCalls& calls, DIR* folder, std::string path, bool lies)
      : calls_(calls), folder_(folder), path_(std::move(path)), liesAtPath_(lies) {}
  ~PosixSearch() override { closedir(folder_); }

  bool next(FindData& data) override {
    if (handed_ == batch_.size()) {
      if (!listed_) readBatch();
      if (handed_ == batch_.size()) {
        endError_ = listingError_;
        return false;
      }
    }
    const Listed& entry = batch_[handed_++];
    FillFindData(entry.status, data);
    NameFromBytes(std::string_view(names_).substr(entry.nameAt, entry.nameLength), data.name);
    return true;
  }
  std::uint32_t endError() const override { return endError_; }
  std::optional<FolderId> folderId() const override {
    EntryStatus status;
    if (calls_.status(dirfd(folder_), "", status) != 0) return std::nullopt;
    return FolderId{status.device, 0, status.inode};
  }
  std::optional<WideString> finalPath() const override {
    if (liesAtPath_) return ExtendedOf(path_);
    const auto path = calls_.pathOf(dirfd(folder_), path_);
    if (!path) return std::nullopt;
    return ExtendedOf(*path);
  }

 private:
  struct Listed {
    EntryStatus status;
    std::size_t nameAt;
    std::size_t nameLength;
  };

  // The next entries of the listing with their status, up to kBatch of them; at the listing's end
  // or a failure, listed_ and listingError_ say so.
  void readBatch() {
    batch_.clear();
    names_.clear();
    handed_ = 0;
    while (batch_.size() < kBatch) {
      errno = 0;
      const dirent* entry = readdir(folder_);
      if (!entry) {
        if (errno != 0) listingError_ = ErrorCode(errno);
        listed_ = true;
        return;
      }
      const std::string_view name = entry->d_name;
      if (name == "." || name == "..") continue;
      Listed& listed = batch_.emplace_back();
      const int error = calls_.status(dirfd(folder_), entry->d_name, listed.status);
      if (error != 0) batch_.pop_back();
      if (error == ENOENT) continue;  // gone since the folder listed it
      if (error != 0) {
        listingError_ = ErrorCode(error);
        listed_ = true;
        return;
      }
      listed.nameAt = names_.size();
      listed.nameLength = name.size();
      names_ += name;
    }
  }

  static constexpr std::size_t kBatch = 64;
  SystemCalls& calls_;
  DIR* folder_;
  std::string path_;
  bool liesAtPath_;
  std::vector<Listed> batch_;
  std::string names_;
  std::size_t handed_ = 0;
  bool listed_ = false;
  std::uint32_t listingError_ = 0;
  std::uint32_t endError_ = 0;
};

class PosixOpenedEntry final : public OpenedEntry {
 public:
  // `status` is the entry's, read through `self` (or by its name in `folder`) as it was opened.
  PosixOpenedEntry(SystemCalls& calls, std::shared_ptr<const Descriptor> folder, std::string folderPath,
                   WideString folderText, std::string name, Descriptor self, EntryStatus status)
      : calls_(calls),
        folder_(std::move(folder)),
        folderPath_(std::move(folderPath)),
        folderText_(std::move(folderText)),
        name_(std::move(name)),
        self_(std::move(self)),
        status_(status),
        identity_{status.inode, AttributesOf(status), status.size, CreationOf(status), ToFileTime(status.lastWrite)} {}

  ~PosixOpenedEntry() override {
    if (!deleteOnClose_) return;
    if (confirm() == 0) unlinkat(folder_->get(), name_.c_str(), S_ISDIR(status_.mode) ? AT_REMOVEDIR : 0);
  }

  const EntryIdentity& identity() const override { return identity_; }

  std::optional<WideString> finalPath() const override {
    const auto folder = calls_.pathOf(folder_->get(), folderPath_);
    if (!folder) return std::nullopt;
    return ExtendedOf(*folder + (folder->ends_with('/') ? "" : "/") + name_);
  }

  CallResult getTimes(FileTime& creation, FileTime& lastAccess, FileTime& lastWrite) override {
    EntryStatus now = status_;
    // Asked right after the open or a write, the status those read is the one now: a fix reads the
    // times it is about to rebuild, and the times a write left, one status for each.
    if (!std::exchange(fresh_, false)) {
      if (const int error = current(now)) return Failed(error);
    }
    creation = CreationOf(now);
    lastAccess = ToFileTime(now.lastAccess);
    lastWrite = ToFileTime(now.lastWrite);
    return CallResult::Success();
  }

  CallResult setTimes(FileTime creation, FileTime lastAccess, FileTime lastWrite) override {
    fresh_ = false;
    EntryStatus now;
    if (const int error = current(now)) return Failed(error);
    // As SetFileTime: 0 and all ones leave a time alone.
    const auto leaves = [](FileTime time) { return time.value == 0 || time.value == ~std::uint64_t{0}; };
    // No call writes a birth time: a creation other than the one there fails before anything is
    // changed. Without a birth time the creation is the last write, and goes with it.
    const FileTime creationNow = CreationOf(now);
    const FileTime creationAfter = now.birth || leaves(lastWrite) ? creationNow : lastWrite;
    if (!leaves(creation) && creation != creationAfter) return CallResult::Failure(kBirthTimeNotSettable);
    struct timespec times[2];
    const auto set = [&](struct timespec& out, FileTime wanted, UnixTime there) {
      // A time asked to be what it shows is left alone: it keeps its nanoseconds.
      if (leaves(wanted) || wanted == ToFileTime(there)) {
        out.tv_sec = 0;
        out.tv_nsec = UTIME_OMIT;
        return;
      }
      const UnixTime time = UnixFromFileTime(wanted);
      out.tv_sec = static_cast<time_t>(time.seconds);
      out.tv_nsec = static_cast<long>(time.nanoseconds);
    };
    set(times[0], lastAccess, now.lastAccess);
    set(times[1], lastWrite, now.lastWrite);
    if (times[0].tv_nsec == UTIME_OMIT && times[1].tv_nsec == UTIME_OMIT) return CallResult::Success();
    const int result =
        self_ ? futimens(self_.get(), times) : utimensat(folder_->get(), name_.c_str(), times, AT_SYMLINK_NOFOLLOW);
    if (result != 0) return Failed(errno);
    EntryStatus written;
    if (current(written) == 0) {
      status_ = written;
      fresh_ = true;
    }
    return CallResult::Success();
  }

  CallResult renameTo(WideView newPath) override {
    const auto split = Split(newPath);
    const auto newName = split ? NameToBytes(split->name) : std::nullopt;
    const auto newFolder = split ? PathToBytes(split->folder) : std::nullopt;
    if (!newName || !newFolder) return CallResult::Failure(err::kInvalidName);
    fresh_ = false;
    if (const int error = confirm()) return Failed(error);
    std::shared_ptr<const Descriptor> other;
    int target = folder_->get();
    if (WideString(split->folder) != folderText_) {
      other = std::make_shared<const Descriptor>(OpenFolder(*newFolder));
      if (!*other) return Failed(errno);
      target = other->get();
    }
    // What the status holds beyond the device, inode and kind is not asked again: a rename
    // changes none of them.
    if (const int error = calls_.renameNoReplace(folder_->get(), name_.c_str(), target, newName->c_str(), status_)) {
      return Failed(error);
    }
    if (other) {
      folder_ = std::move(other);
      folderPath_ = *newFolder;
      folderText_ = WideString(split->folder);
    }
    name_ = *newName;
    return CallResult::Success();
  }

  CallResult markForDeletion() override {
    fresh_ = false;
    if (const int error = confirm()) return Failed(error);
    deleteOnClose_ = true;
    return CallResult::Success();
  }

 private:
  // The entry's status now, through its own descriptor where it has one, else by its name in its
  // confirmed folder, checked to be the entry opened.
  int current(EntryStatus& now) {
    const int error = self_ ? calls_.status(self_.get(), "", now) : calls_.status(folder_->get(), name_.c_str(), now);
    if (error) return error;
    if (now.device != status_.device || now.inode != status_.inode) return ESTALE;
    return 0;
  }
  // Whether the name in the folder still leads to the entry opened: 0, or why not.
  int confirm() {
    EntryStatus there;
    if (const int error = calls_.status(folder_->get(), name_.c_str(), there)) return error;
    return there.device == status_.device && there.inode == status_.inode ? 0 : ESTALE;
  }

  SystemCalls& calls_;
  std::shared_ptr<const Descriptor> folder_;  // shared with the entries opened in it at the same time
  std::string folderPath_;
  WideString folderText_;  // the folder as the core names it, ending in a backslash
  std::string name_;
  Descriptor self_;  // the entry's own descriptor; none for a link or a special file
  EntryStatus status_;
  EntryIdentity identity_;
  bool fresh_ = true;  // status_ was read by the call just before
  bool deleteOnClose_ = false;
};

class PosixAppendFile final : public AppendFile {
 public:
  explicit PosixAppendFile(Descriptor fd) : fd_(std::move(fd)) {}
  CallResult append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const ssize_t written = write(fd_.get(), bytes.data(), bytes.size());
      if (written < 0) {
        if (errno == EINTR) continue;
        return Failed(errno);
      }
      bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return CallResult::Success();
  }
  CallResult flush() override { return fsync(fd_.get()) == 0 ? CallResult::Success() : Failed(errno); }

 private:
  Descriptor fd_;
};

bool MakeFolders(const std::string& path) {
  for (std::size_t at = 1; at <= path.size(); ++at) {
    if (at != path.size() && path[at] != '/') continue;
    if (mkdir(path.substr(0, at).c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

PosixFileSystem::PosixFileSystem(std::uint32_t codePage, SystemCalls& calls) : calls_(calls), codePage_(codePage) {}

bool PosixFileSystem::volumeInformation(WideView root, VolumeFacts& facts) {
  if (root != WideString(kRootDrive) + u"\\") return false;
  // Names are judged as Windows takes them: 255 UTF-16 units, case kept, and made elsewhere.
  facts = VolumeFacts{255, kCasePreservedNames, true};
  return true;
}

std::optional<bool> PosixFileSystem::remoteFolder(WideView folder) {
  const auto path = PathToBytes(folder);
  if (!path) return std::nullopt;
  return calls_.remoteVolume(path->c_str());
}

Opened<DirectorySearch> PosixFileSystem::findFirst(WideView pattern, FindData& data) {
  // "*.*" lists everything in a folder; the core asks for nothing else.
  constexpr WideView kAll = u"\\*.*";
  if (!pattern.ends_with(kAll)) return Opened<DirectorySearch>::Failure(err::kInvalidName);
  const auto path = PathToBytes(pattern.substr(0, pattern.size() - kAll.size() + 1));
  if (!path) return Opened<DirectorySearch>::Failure(err::kPathNotFound);
  bool noLinkOnTheWay = false;
  Descriptor fd(calls_.openFolder(path->c_str(), noLinkOnTheWay));
  if (!fd) {
    const int error = errno;
    return Opened<DirectorySearch>::Failure(error == ENOENT ? err::kPathNotFound : ErrorCode(error));
  }
  DIR* folder = fdopendir(fd.get());
  if (!folder) return Opened<DirectorySearch>::Failure(ErrorCode(errno));
  fd.release();
  // A path with "." or ".." in it names its folder by another way than the one it lies at.
  const bool lies = noLinkOnTheWay && !HoldsDotName(*path);
  auto search = std::make_unique<PosixSearch>(calls_, folder, *path, lies);
  if (!search->next(data)) {
    // As FindFirstFileW: a folder with no entry at all is "file not found".
    const std::uint32_t error = search->endError();
    return Opened<DirectorySearch>::Failure(error == 0 ? err::kFileNotFound : error);
  }
  return Opened<DirectorySearch>{std::move(search)};
}

std::optional<WideString> PosixFileSystem::fullPath(WideView path) {
  // "." and ".." are taken out by the text alone, as GetFullPathNameW does; nothing else changes
  // (a POSIX name's trailing blank or dot is part of it).
  WideView rest = path;
  if (rest.starts_with(u"\\\\?\\")) rest.remove_prefix(4);
  if (!rest.starts_with(kRootDrive)) return std::nullopt;
  rest.remove_prefix(kRootDrive.size());
  std::vector<WideView> names;
  while (!rest.empty()) {
    if (rest.front() == u'\\') {
      rest.remove_prefix(1);
      continue;
    }
    const std::size_t end = std::min(rest.find(u'\\'), rest.size());
    const WideView name = rest.substr(0, end);
    rest.remove_prefix(end);
    if (name == u"..") {
      if (!names.empty()) names.pop_back();
    } else if (name != u".") {
      names.push_back(name);
    }
  }
  WideString full(kRootDrive);
  for (const WideView name : names) full += u"\\" + WideString(name);
  if (names.empty()) full += u'\\';
  return full;
}

std::optional<WideString> PosixFileSystem::finalPath(WideView path) {
  const auto bytes = PathToBytes(path);
  if (!bytes) return std::nullopt;
  // Links on the way are followed here: the final path is where they lead.
  const Descriptor fd(open(bytes->c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd) return std::nullopt;
  const auto final = calls_.pathOf(fd.get(), *bytes);
  if (!final) return std::nullopt;
  return ExtendedOf(*final);
}

bool PosixFileSystem::fileTimeToSystemTime(FileTime time, SystemTime& out) {
  const std::optional<SystemTime> calendar = CalendarOfFileTime(time);
  if (calendar) out = *calendar;
  return calendar.has_value();
}

bool PosixFileSystem::systemTimeToFileTime(const SystemTime& time, FileTime& out) {
  const std::optional<FileTime> value = FileTimeOfCalendar(time);
  if (value) out = *value;
  return value.has_value();
}

SystemTime PosixFileSystem::localTime() {
  struct timespec now;
  clock_gettime(CLOCK_REALTIME, &now);
  struct tm local;
  localtime_r(&now.tv_sec, &local);
  return SystemTime{
      static_cast<std::uint16_t>(local.tm_year + 1900), static_cast<std::uint16_t>(local.tm_mon + 1),
      static_cast<std::uint16_t>(local.tm_wday),        static_cast<std::uint16_t>(local.tm_mday),
      static_cast<std::uint16_t>(local.tm_hour),        static_cast<std::uint16_t>(local.tm_min),
      static_cast<std::uint16_t>(local.tm_sec),         static_cast<std::uint16_t>(now.tv_nsec / 1'000'000)};
}

std::uint32_t PosixFileSystem::tickCount() {
  // The scan asks once an entry whether it is time to let the window answer. GetTickCount itself
  // moves in steps of 10 to 16 ms; Linux's coarse clock moves in steps of a few ms and is read
  // without the timer (measured on the 2-core VM: 8 ns a call against 45 ns).
#if defined(CLOCK_MONOTONIC_COARSE)
  constexpr clockid_t kTicks = CLOCK_MONOTONIC_COARSE;
#else
  constexpr clockid_t kTicks = CLOCK_MONOTONIC;
#endif
  struct timespec now;
  clock_gettime(kTicks, &now);
  return static_cast<std::uint32_t>(static_cast<std::uint64_t>(now.tv_sec) * 1000 +
                                    static_cast<std::uint64_t>(now.tv_nsec) / 1'000'000);
}

Opened<OpenedEntry> PosixFileSystem::openEntry(WideView path, EntryAccess) {
  const auto split = Split(path);
  const auto name = split ? NameToBytes(split->name) : std::nullopt;
  const auto folderPath = split ? PathToBytes(split->folder) : std::nullopt;
  if (!name || !folderPath || *name == "." || *name == "..") return Opened<OpenedEntry>::Failure(err::kInvalidName);
  // The folder of entries still open is theirs: the entries a fix holds open in one batch share
  // their folder's descriptor, looked up once.
  std::shared_ptr<const Descriptor> folder = lastFolderPath_ == *folderPath ? lastFolder_.lock() : nullptr;
  if (!folder) {
    folder = std::make_shared<const Descriptor>(OpenFolder(*folderPath));
    if (!*folder) {
      const int error = errno;
      return Opened<OpenedEntry>::Failure(error == ENOENT ? err::kPathNotFound : ErrorCode(error));
    }
    lastFolderPath_ = *folderPath;
    lastFolder_ = folder;
  }
  EntryStatus status;
  if (const int error = calls_.status(folder->get(), name->c_str(), status)) {
    return Opened<OpenedEntry>::Failure(ErrorCode(error));
  }
  // A file or folder is held by a descriptor of its own (never opened through a link, never
  // blocking on a pipe); a link or a special file by its name in the confirmed folder.
  Descriptor self;
  if (S_ISREG(status.mode) || S_ISDIR(status.mode)) {
    self =
        Descriptor(openat(folder->get(), name->c_str(),
                          O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC | (S_ISDIR(status.mode) ? O_DIRECTORY : 0)));
    if (self) {
      EntryStatus opened;
      if (const int error = calls_.status(self.get(), "", opened))
        return Opened<OpenedEntry>::Failure(ErrorCode(error));
      if (!SameEntry(opened, status)) return Opened<OpenedEntry>::Failure(err::kNotTheListedEntry);
      status = opened;
    } else if (errno != EACCES) {
      return Opened<OpenedEntry>::Failure(errno == ELOOP ? err::kNotTheListedEntry : ErrorCode(errno));
    }
  }
  return Opened<OpenedEntry>{std::make_unique<PosixOpenedEntry>(
      calls_, std::move(folder), *folderPath, WideString(split->folder), *name, std::move(self), status)};
}

std::optional<FindData> PosixFileSystem::findEntry(WideView path) {
  const auto split = Split(path);
  const auto bytes = PathToBytes(path);
  if (!split || !bytes) return std::nullopt;
  EntryStatus status;
  if (calls_.status(AT_FDCWD, bytes->c_str(), status) != 0) return std::nullopt;
  FindData data;
  FillFindData(status, data);
  data.name = split->name;
  return data;
}

Opened<AppendFile> PosixFileSystem::createNewFile(WideView path) {
  const auto bytes = PathToBytes(path);
  if (!bytes) return Opened<AppendFile>::Failure(err::kInvalidName);
  Descriptor fd(open(bytes->c_str(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
  if (!fd) {
    const int error = errno;
    return Opened<AppendFile>::Failure(error == EEXIST ? err::kFileExists : ErrorCode(error));
  }
  return Opened<AppendFile>{std::make_unique<PosixAppendFile>(std::move(fd))};
}

CallResult PosixFileSystem::readFile(WideView path, std::size_t limit, std::string& bytes) {
  const auto name = PathToBytes(path);
  if (!name) return CallResult::Failure(err::kInvalidName);
  const Descriptor fd(open(name->c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
  if (!fd) return Failed(errno);
  struct stat st;
  if (fstat(fd.get(), &st) != 0) return Failed(errno);
  if (!S_ISREG(st.st_mode)) return Failed(EINVAL);
  if (static_cast<std::uint64_t>(st.st_size) > limit) return CallResult::Failure(err::kFileTooLarge);
  std::string content(static_cast<std::size_t>(st.st_size), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    const ssize_t got = read(fd.get(), content.data() + done, content.size() - done);
    if (got < 0) {
      if (errno == EINTR) continue;
      return Failed(errno);
    }
    if (got == 0) break;  // the file shrank since its size was read
    done += static_cast<std::size_t>(got);
  }
  content.resize(done);
  bytes = std::move(content);
  return CallResult::Success();
}

CallResult PosixFileSystem::createFolder(WideView path) {
  const auto bytes = PathToBytes(path);
  if (!bytes) return CallResult::Failure(err::kInvalidName);
  if (mkdir(bytes->c_str(), 0700) == 0) return CallResult::Success();
  const int error = errno;
  struct stat st;
  if (error == EEXIST && lstat(bytes->c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return CallResult::Success();
  return Failed(error);
}

std::optional<WideString> PosixFileSystem::localAppDataFolder() {
  const char* home = getenv("HOME");
  std::string folder;
#if defined(__APPLE__)
  if (home && *home == '/') folder = std::string(home) + "/Library/Application Support";
#else
  const char* state = getenv("XDG_STATE_HOME");
  if (state && *state == '/') {
    folder = state;
  } else if (home && *home == '/') {
    folder = std::string(home) + "/.local/state";
  }
#endif
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (folder.empty() || !MakeFolders(folder)) return std::nullopt;
  return PathFromBytes(folder);
}

WideString PosixFileSystem::upperCaseUnits(WideView text) {
  // The C library's simple upper case of each code point, from a UTF-8 locale whatever the user's
  // is; a surrogate is left as it is, as Windows compares names unit by unit.
  static const locale_t kUtf8 = [] {
    locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", nullptr);
    return made ? made : newlocale(LC_CTYPE_MASK, "en_US.UTF-8", nullptr);
  }();
  if (!kUtf8) return FileSystem::upperCaseUnits(text);
  WideString upper(text);
  for (char16_t& unit : upper) {
    if (unit < 0x80) {
      if (unit >= u'a' && unit <= u'z') unit = static_cast<char16_t>(unit - u'a' + u'A');
      continue;
    }
    if (unit >= 0xD800 && unit <= 0xDFFF) continue;
    const auto mapped = static_cast<std::uint32_t>(towupper_l(static_cast<wint_t>(unit), kUtf8));
    if (mapped < 0x10000 && (mapped < 0xD800 || mapped > 0xDFFF)) unit = static_cast<char16_t>(mapped);
  }
  return upper;
}

AnsiString PosixFileSystem::toAnsi(WideView text) {
  // The scan asks once an entry, mostly for a name of ASCII alone: its own form, made in one pass.
  if (codePage_.keepsAscii() && std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
    return AnsiString(text.begin(), text.end());
  }
  AnsiString ansi = ToCodePage(text, codePage_);
  // A backslash inside a POSIX name (kForeignBackslash, PosixNames.h), which no code page converts,
  // is shown as the name holds it rather than as a character the code page lacks ("?"). Where a
  // code page of several bytes a character makes the forms unlike, the "?" stays.
  if (ansi.size() == text.size()) {
    for (std::size_t i = 0; i < text.size(); ++i) {
      if (text[i] == kForeignBackslash) ansi[i] = '\\';
    }
  }
  return ansi;
}

WideString PosixFileSystem::fromAnsi(AnsiView text) { return FromCodePage(text, codePage_); }

std::optional<WideString> CorePathOf(std::string_view path) {
  if (path.starts_with('/')) return PathFromBytes(path);
  char* here = getcwd(nullptr, 0);
  if (!here) return std::nullopt;
  std::string full(here);
  free(here);
  full += '/';
  full += path;
  return PathFromBytes(full);
}

std::string UserPath(WideView path) {
  if (auto bytes = PathToBytes(path)) {
    // A folder's path keeps its last separator.
    if (path.ends_with(u'\\') && !bytes->ends_with('/')) *bytes += '/';
    return *bytes;
  }
  std::string text;
  for (const char16_t unit : path) text += unit < 0x80 ? static_cast<char>(unit) : '?';
  return text;
}

}  // namespace kestrin::posix
