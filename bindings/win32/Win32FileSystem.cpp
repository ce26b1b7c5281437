#include "bindings/win32/Win32FileSystem.h"

#include <windows.h>

#include <algorithm>
#include <cstring>
#include <iterator>

#include "bindings/win32/Win32Handle.h"
#include "lib/CodePageText.h"

namespace kestrin {

namespace {

using win32::FileHandle;
using win32::FindHandle;

WideString Terminated(WideView text) { return WideString(text); }
const wchar_t* Arg(const WideString& text) { return win32::WideArg(text); }

FILETIME ToWin32(FileTime time) {
  return FILETIME{static_cast<DWORD>(time.value), static_cast<DWORD>(time.value >> 32)};
}
FileTime FromWin32(const FILETIME& time) {
  return FileTime{(std::uint64_t{time.dwHighDateTime} << 32) | time.dwLowDateTime};
}
FileTime FromLarge(const LARGE_INTEGER& time) { return FileTime{static_cast<std::uint64_t>(time.QuadPart)}; }

// A call's result with its error code, read before anything else can run: pass the call itself.
CallResult Checked(BOOL succeeded) { return succeeded ? CallResult::Success() : CallResult::Failure(GetLastError()); }

void AssignWide(WideString& target, const wchar_t* text, std::size_t count) {
  target.resize(count);
  if (count) std::memcpy(target.data(), text, count * sizeof(wchar_t));
}

void FromFindData(const WIN32_FIND_DATAW& record, FindData& data) {
  data.attributes = record.dwFileAttributes;
  data.creation = FromWin32(record.ftCreationTime);
  data.lastAccess = FromWin32(record.ftLastAccessTime);
  data.lastWrite = FromWin32(record.ftLastWriteTime);
  data.sizeHigh = record.nFileSizeHigh;
  data.sizeLow = record.nFileSizeLow;
  AssignWide(data.name, record.cFileName, wcsnlen(record.cFileName, MAX_PATH));
  AssignWide(data.shortName, record.cAlternateFileName, wcsnlen(record.cAlternateFileName, 14));
  data.fileId = 0;
}

// The volume part of an extended-length path, as the system's final paths begin: "\\?\C:" or
// "\\?\UNC"; empty for any other form.
WideString VolumePrefix(WideView path) {
  constexpr WideView kPrefix = u"\\\\?\\";
  if (!path.starts_with(kPrefix)) return {};
  const WideView rest = path.substr(kPrefix.size());
  if (rest.starts_with(u"UNC\\")) return WideString(kPrefix) + u"UNC";
  if (rest.size() >= 2 && rest[1] == u':') return WideString(kPrefix) + WideString(rest.substr(0, 2));
  return {};
}

// The path of an open entry with every link on the way resolved, as "\\?\C:\..." or
// "\\?\UNC\...". Asked once, into room for the paths most entries have, and again at the size
// the answer names only when it is longer: each call costs a command a round trip to Wine's server
// for every entry it acts on. Wine answers GetFinalPathNameByHandle only for paths that fit in
// MAX_PATH; for a longer one the handle's own name on its volume (FileNameInfo, of any length,
// naming a link's target as the target just the same) follows the volume part of `openedBy`, the
// path the handle was opened by.
std::optional<WideString> FinalPathOf(HANDLE handle, WideView openedBy = {}) {
  constexpr DWORD kFlags = FILE_NAME_NORMALIZED | VOLUME_NAME_DOS;
  std::wstring path(2 * MAX_PATH, L'\0');
  DWORD length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), kFlags);
  if (length >= path.size()) {
    // Too long for the room given: the answer is the size needed, its closing NUL counted.
    path.assign(length, L'\0');
    length = GetFinalPathNameByHandleW(handle, path.data(), static_cast<DWORD>(path.size()), kFlags);
    if (length == 0 || length >= path.size()) return std::nullopt;
  }
  if (length != 0) return WideString(reinterpret_cast<const char16_t*>(path.data()), length);
  const WideString volume = VolumePrefix(openedBy);
  if (volume.empty()) return std::nullopt;
  // FILE_NAME_INFO: a length in bytes, then the name; room for the longest name a path can hold.
  constexpr std::size_t kBytes = sizeof(DWORD) + 32768 * sizeof(WCHAR);
  const std::unique_ptr<std::uint64_t[]> buffer(new std::uint64_t[kBytes / sizeof(std::uint64_t) + 1]);
  auto* info = reinterpret_cast<FILE_NAME_INFO*>(buffer.get());
  if (!GetFileInformationByHandleEx(handle, FileNameInfo, info, static_cast<DWORD>(kBytes))) return std::nullopt;
  const std::size_t units = info->FileNameLength / sizeof(WCHAR);
  if (units == 0 || info->FileName[0] != L'\\') return std::nullopt;
  return volume + WideString(reinterpret_cast<const char16_t*>(info->FileName), units);
}

// The plain FindFirstFileW/FindNextFileW search.
class PlainSearch final : public DirectorySearch {
 public:
  explicit PlainSearch(FindHandle handle) : handle_(std::move(handle)) {}
  bool next(FindData& data) override {
    if (!FindNextFileW(handle_.get(), &record_)) {
      const DWORD error = GetLastError();
      if (error != ERROR_NO_MORE_FILES) endError_ = error;
      return false;
    }
    FromFindData(record_, data);
    return true;
  }
  std::uint32_t endError() const override { return endError_; }
  std::optional<FolderId> folderId() const override { return std::nullopt; }
  std::optional<WideString> finalPath() const override { return std::nullopt; }

 private:
  FindHandle handle_;
  WIN32_FIND_DATAW record_{};
  DWORD endError_ = 0;
};

// Reads a whole folder through its handle, a buffer of entries per call: the same entries, in the
// same order, as FindFirstFileW and FindNextFileW give, in far fewer round trips, and the folder's
// identity on the way.
class HandleSearch final : public DirectorySearch {
 public:
  // A whole folder of a few thousand entries in one call. Some network redirectors refuse more
  // than 64 KB a call; a refused first call is asked again with that.
  static constexpr DWORD kBufferBytes = 256 * 1024;
  static constexpr DWORD kNetworkBufferBytes = 64 * 1024;

  static Opened<DirectorySearch> open(const WideString& folder, FindData& first) {
    FileHandle handle(CreateFileW(Arg(folder), FILE_LIST_DIRECTORY | SYNCHRONIZE,
                                  FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                                  FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!handle) {
      const DWORD error = GetLastError();
      // FindFirstFileW names a missing folder in the pattern a missing path, whichever part is missing.
      return Opened<DirectorySearch>::Failure(error == ERROR_FILE_NOT_FOUND ? ERROR_PATH_NOT_FOUND : error);
    }
    auto search = std::unique_ptr<HandleSearch>(new HandleSearch(std::move(handle), folder));
    if (!search->next(first)) {
      // FindFirstFileW reports a folder with no entry at all as "file not found".
      const DWORD error = search->endError();
      return Opened<DirectorySearch>::Failure(error == 0 ? ERROR_FILE_NOT_FOUND : error);
    }
    return Opened<DirectorySearch>{std::move(search)};
  }

  bool next(FindData& data) override {
    if (!current_ && !fill()) return false;
    const auto* info = current_;
    data.attributes = info->FileAttributes;
    data.creation = FromLarge(info->CreationTime);
    data.lastAccess = FromLarge(info->LastAccessTime);
    data.lastWrite = FromLarge(info->LastWriteTime);
    data.sizeHigh = static_cast<std::uint32_t>(static_cast<std::uint64_t>(info->EndOfFile.QuadPart) >> 32);
    data.sizeLow = static_cast<std::uint32_t>(info->EndOfFile.QuadPart);
    AssignWide(data.name, info->FileName, info->FileNameLength / sizeof(wchar_t));
    AssignWide(data.shortName, info->ShortName, static_cast<std::size_t>(info->ShortNameLength) / sizeof(wchar_t));
    data.fileId = static_cast<std::uint64_t>(info->FileId.QuadPart);
    current_ = info->NextEntryOffset ? reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(
                                           reinterpret_cast<const char*>(info) + info->NextEntryOffset)
                                     : nullptr;
    return true;
  }

  std::uint32_t endError() const override { return endError_; }

  std::optional<FolderId> folderId() const override {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle_.get(), &info)) return std::nullopt;
    return FolderId{info.dwVolumeSerialNumber, 0, (std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow};
  }

  // The scan asks this of every folder it reads: a folder beyond MAX_PATH has one too.
  std::optional<WideString> finalPath() const override { return FinalPathOf(handle_.get(), openedBy_); }

 private:
  HandleSearch(FileHandle handle, WideString openedBy)
      : handle_(std::move(handle)),
        openedBy_(std::move(openedBy)),
        buffer_(new std::uint64_t[kBufferBytes / sizeof(std::uint64_t)]) {}

  bool fill() {
    if (!GetFileInformationByHandleEx(handle_.get(), FileIdBothDirectoryInfo, buffer_.get(), bufferBytes_)) {
      const DWORD error = GetLastError();
      if (!filled_ && bufferBytes_ != kNetworkBufferBytes && error == ERROR_INVALID_PARAMETER) {
        bufferBytes_ = kNetworkBufferBytes;
        return fill();
      }
      if (error != ERROR_NO_MORE_FILES) endError_ = error;
      return false;
    }
    filled_ = true;
    current_ = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer_.get());
    return true;
  }

  FileHandle handle_;
  WideString openedBy_;                      // the folder's path, for its final path where the system gives none
  std::unique_ptr<std::uint64_t[]> buffer_;  // 8-byte aligned, as the records need
  DWORD bufferBytes_ = kBufferBytes;
  bool filled_ = false;
  DWORD endError_ = 0;
  const FILE_ID_BOTH_DIR_INFO* current_ = nullptr;
};

CallResult ReadIdentity(HANDLE handle, EntryIdentity& identity);

class Win32OpenedEntry final : public OpenedEntry {
 public:
  Win32OpenedEntry(FileHandle handle, EntryIdentity identity, WideString openedBy)
      : handle_(std::move(handle)), identity_(identity), openedBy_(std::move(openedBy)) {}

  const EntryIdentity& identity() const override { return identity_; }
  std::optional<WideString> finalPath() const override { return FinalPathOf(handle_.get(), openedBy_); }

  CallResult getTimes(FileTime& creation, FileTime& lastAccess, FileTime& lastWrite) override {
    FILETIME c, a, w;
    const CallResult result = Checked(GetFileTime(handle_.get(), &c, &a, &w));
    if (!result) return result;
    creation = FromWin32(c);
    lastAccess = FromWin32(a);
    lastWrite = FromWin32(w);
    return result;
  }
  CallResult setTimes(FileTime creation, FileTime lastAccess, FileTime lastWrite) override {
    const FILETIME c = ToWin32(creation), a = ToWin32(lastAccess), w = ToWin32(lastWrite);
    return Checked(SetFileTime(handle_.get(), &c, &a, &w));
  }

  CallResult renameTo(WideView newPath) override {
    // The rename record takes the name as the kernel does, in its own form ("\??\C:\..."):
    // Windows hands it on unchanged, and a bare name would be taken against the process's current
    // folder under Wine (measured). FileRenameInfoEx would say "no replacing" in flags, but Wine
    // does not know it; FileRenameInfo's ReplaceIfExists does the same.
    WideString name(newPath);
    if (name.starts_with(u"\\\\?\\")) name[1] = u'?';
    const std::size_t bytes = sizeof(FILE_RENAME_INFO) + name.size() * sizeof(wchar_t);
    auto record = std::unique_ptr<std::uint64_t[]>(new std::uint64_t[(bytes + 7) / 8]());
    auto* info = reinterpret_cast<FILE_RENAME_INFO*>(record.get());
    info->ReplaceIfExists = FALSE;
    info->RootDirectory = nullptr;
    info->FileNameLength = static_cast<DWORD>(name.size() * sizeof(wchar_t));
    std::memcpy(info->FileName, name.data(), name.size() * sizeof(wchar_t));
    const CallResult moved =
        Checked(SetFileInformationByHandle(handle_.get(), FileRenameInfo, info, static_cast<DWORD>(bytes)));
    // The ID as the volume keeps it after the move; where it cannot be read, the one from before.
    EntryIdentity now;
    if (moved && ReadIdentity(handle_.get(), now)) identity_.fileId = now.fileId;
    return moved;
  }

  CallResult markForDeletion() override {
    FILE_DISPOSITION_INFO disposition{TRUE};
    return Checked(SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition, sizeof disposition));
  }

 private:
  FileHandle handle_;
  EntryIdentity identity_;
  WideString openedBy_;  // the path it was opened by, for its final path where the system gives none
};

std::string LocaleText(LCTYPE type, FileSystem& fs) {
  wchar_t buffer[80];
  const int length = GetLocaleInfoW(LOCALE_USER_DEFAULT, type, buffer, 80);
  if (length <= 1) return {};
  return fs.toAnsi(WideView(reinterpret_cast<const char16_t*>(buffer), static_cast<std::size_t>(length - 1)));
}

}  // namespace

Win32FileSystem::Win32FileSystem() { readFormatSettings(); }

Win32FileSystem::Win32FileSystem(std::uint32_t codePage) : codePage_(codePage) { readFormatSettings(); }

void Win32FileSystem::readFormatSettings() {
  for (int month = 0; month < 12; ++month) {
    std::string name = LocaleText(static_cast<LCTYPE>(LOCALE_SABBREVMONTHNAME1 + month), *this);
    if (!name.empty()) settings_.shortMonthNames[month] = std::move(name);
  }
  if (std::string separator = LocaleText(LOCALE_STIME, *this); !separator.empty()) {
    settings_.timeSeparator = std::move(separator);
  }
  if (std::string decimal = LocaleText(LOCALE_SDECIMAL, *this); !decimal.empty()) {
    settings_.decimalSeparator = decimal.front();
  }
}

bool Win32FileSystem::volumeInformation(WideView root, VolumeFacts& facts) {
  DWORD maxLength = 0, flags = 0;
  if (!GetVolumeInformationW(Arg(Terminated(root)), nullptr, 0, nullptr, &maxLength, &flags, nullptr, 0)) {
    return false;
  }
  facts = VolumeFacts{maxLength, flags};
  // A share (a UNC root or a mapped drive) answers every read across the network.
  facts.remote = GetDriveTypeW(Arg(Terminated(root))) == DRIVE_REMOTE;
  return true;
}

Opened<DirectorySearch> Win32FileSystem::findFirstPlain(WideView pattern, FindData& data) {
  WIN32_FIND_DATAW record{};
  // The pattern outlives the error's capture: freeing it in between could change the last error.
  const WideString terminated = Terminated(pattern);
  FindHandle handle(FindFirstFileW(Arg(terminated), &record));
  if (!handle) return Opened<DirectorySearch>::Failure(GetLastError());
  FromFindData(record, data);
  return Opened<DirectorySearch>{std::make_unique<PlainSearch>(std::move(handle))};
}

Opened<DirectorySearch> Win32FileSystem::findFirst(WideView pattern, FindData& data) {
  // "*.*" lists everything in a folder; that is the one pattern the fast read stands in for.
  constexpr WideView kAll = u"*.*";
  if (pattern.size() > kAll.size() && pattern.ends_with(kAll) && pattern[pattern.size() - 4] == u'\\') {
    return HandleSearch::open(WideString(pattern.substr(0, pattern.size() - kAll.size())), data);
  }
  return findFirstPlain(pattern, data);
}

std::optional<WideString> Win32FileSystem::fullPath(WideView path) {
  const WideString terminated = Terminated(path);
  // The size is asked first; the answer counts the closing NUL, the second call's does not.
  const DWORD needed = GetFullPathNameW(Arg(terminated), 0, nullptr, nullptr);
  if (needed == 0) return std::nullopt;
  std::wstring full(needed, L'\0');
  const DWORD length = GetFullPathNameW(Arg(terminated), needed, full.data(), nullptr);
  if (length == 0 || length >= needed) return std::nullopt;
  return WideString(reinterpret_cast<const char16_t*>(full.data()), length);
}

std::optional<WideString> Win32FileSystem::finalPath(WideView path) {
  // No access asked: reading the path of an open folder needs none.
  FileHandle handle(CreateFileW(Arg(Terminated(path)), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return std::nullopt;
  return FinalPathOf(handle.get(), path);
}

bool Win32FileSystem::fileTimeToSystemTime(FileTime time, SystemTime& out) {
  const FILETIME ft = ToWin32(time);
  SYSTEMTIME st;
  if (!FileTimeToSystemTime(&ft, &st)) return false;
  out = SystemTime{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
  return true;
}

bool Win32FileSystem::systemTimeToFileTime(const SystemTime& time, FileTime& out) {
  const SYSTEMTIME st{time.year, time.month,  time.dayOfWeek, time.day,
                      time.hour, time.minute, time.second,    time.milliseconds};
  FILETIME ft;
  if (!SystemTimeToFileTime(&st, &ft)) return false;
  out = FromWin32(ft);
  return true;
}

SystemTime Win32FileSystem::localTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return SystemTime{st.wYear, st.wMonth, st.wDayOfWeek, st.wDay, st.wHour, st.wMinute, st.wSecond, st.wMilliseconds};
}

std::uint32_t Win32FileSystem::tickCount() { return GetTickCount(); }

namespace {

// NtQueryInformationFile with FileInternalInformation: the entry's 64-bit file index alone.
using QueryInformationFile = LONG(WINAPI*)(HANDLE, void* ioStatus, void* information, ULONG length, int infoClass);
constexpr int kFileInternalInformation = 6;

QueryInformationFile InternalInformationQuery() {
  static const QueryInformationFile query = [] {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Through the generic function type: GetProcAddress's own type says nothing of the signature.
    return ntdll ? reinterpret_cast<QueryInformationFile>(
                       reinterpret_cast<void (*)()>(GetProcAddress(ntdll, "NtQueryInformationFile")))
                 : nullptr;
  }();
  return query;
}

// The open entry's file ID and attributes. GetFileInformationByHandle gives both, but also the
// volume's serial number, which Wine looks up anew on every call (about 0.5 ms, ten times the open
// itself, measured): the attributes and the file index, the same number, are asked alone where the
// system answers that.
CallResult ReadIdentity(HANDLE handle, EntryIdentity& identity) {
  FILE_BASIC_INFO basic{};
  FILE_STANDARD_INFO standard{};
  struct {
    ULONG_PTR status[2];
  } ioStatus{};
  LARGE_INTEGER index{};
  const QueryInformationFile query = InternalInformationQuery();
  if (query && GetFileInformationByHandleEx(handle, FileBasicInfo, &basic, sizeof basic) &&
      GetFileInformationByHandleEx(handle, FileStandardInfo, &standard, sizeof standard) &&
      query(handle, &ioStatus, &index, sizeof index, kFileInternalInformation) >= 0) {
    const auto time = [](const LARGE_INTEGER& value) { return FileTime{static_cast<std::uint64_t>(value.QuadPart)}; };
    identity = EntryIdentity{static_cast<std::uint64_t>(index.QuadPart), basic.FileAttributes,
                             static_cast<std::uint64_t>(standard.EndOfFile.QuadPart), time(basic.CreationTime),
                             time(basic.LastWriteTime)};
    return CallResult::Success();
  }
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(handle, &info)) return CallResult::Failure(GetLastError());
  identity = EntryIdentity{(std::uint64_t{info.nFileIndexHigh} << 32) | info.nFileIndexLow, info.dwFileAttributes,
                           (std::uint64_t{info.nFileSizeHigh} << 32) | info.nFileSizeLow,
                           FromWin32(info.ftCreationTime), FromWin32(info.ftLastWriteTime)};
  return CallResult::Success();
}

}  // namespace

namespace {

// The access and sharing each use asks. Reading and setting times needs attribute access alone,
// which no other program's sharing refuses and which a read-only file grants (read and write
// access, asked before, was refused "Access is denied" for one, and kept every other reader out
// while a batch ran). A rename or deletion asks for delete access; a fix of both, both. Each shares everything, as the
// move and delete calls do.
DWORD DesiredAccess(EntryAccess access) {
  switch (access) {
    case EntryAccess::Change:
      return DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES;
    case EntryAccess::TimesAndChange:
      return DELETE | SYNCHRONIZE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
    case EntryAccess::Times:
    case EntryAccess::FolderTimes:
      break;
  }
  return FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES;
}
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

Opened<OpenedEntry> Identified(FileHandle handle, WideString openedBy) {
  EntryIdentity identity;
  if (const CallResult read = ReadIdentity(handle.get(), identity); !read)
    return Opened<OpenedEntry>::Failure(read.error());
  return Opened<OpenedEntry>{std::make_unique<Win32OpenedEntry>(std::move(handle), identity, std::move(openedBy))};
}

}  // namespace

Opened<OpenedEntry> Win32FileSystem::openEntry(WideView path, EntryAccess access) {
  // The path outlives the error's capture: freeing it in between could change the last error.
  const WideString terminated(path);
  FileHandle handle(CreateFileW(Arg(terminated), DesiredAccess(access), kShareAll, nullptr, OPEN_EXISTING,
                                FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle) return Opened<OpenedEntry>::Failure(GetLastError());
  return Identified(std::move(handle), terminated);
}

Opened<OpenedEntry> Win32FileSystem::openEntryById(WideView folder, std::uint64_t fileId, EntryAccess access) {
  // Any handle on the volume names it; the folder's, opened with no access, keeps nobody out.
  const WideString folderPath(folder);
  FileHandle hint(
      CreateFileW(Arg(folderPath), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!hint) return Opened<OpenedEntry>::Failure(GetLastError());
  FILE_ID_DESCRIPTOR id{};
  id.dwSize = sizeof id;
  id.Type = FileIdType;
  id.FileId.QuadPart = static_cast<LONGLONG>(fileId);
  FileHandle handle(OpenFileById(hint.get(), &id, DesiredAccess(access), kShareAll, nullptr,
                                 FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS));
  if (!handle) return Opened<OpenedEntry>::Failure(GetLastError());
  // Its final path gives its name; the folder's volume part stands in where the system gives none.
  return Identified(std::move(handle), folderPath);
}

AnsiString Win32FileSystem::toAnsi(WideView text) {
  // The scan asks once an entry, mostly for a name of ASCII alone: its own form, made in one pass
  // rather than by two calls to the system (the size, then the text).
  if (codePage_.keepsAscii() && std::all_of(text.begin(), text.end(), [](char16_t unit) { return unit < 0x80; })) {
    return AnsiString(text.begin(), text.end());
  }
  // No best fit where the code page allows it: left to itself the conversion writes "l" for "ł"
  // and "8" for "∞", and a name so converted neither shows that it holds characters the code page
  // lacks nor names the entry.
  return ToCodePage(text, codePage_);
}

WideString Win32FileSystem::fromAnsi(AnsiView text) { return FromCodePage(text, codePage_); }

std::optional<FindData> Win32FileSystem::findEntry(WideView path) {
  const auto slash = path.find_last_of(u'\\');
  const WideView name = slash == WideView::npos ? path : path.substr(slash + 1);
  // A wildcard would find some other entry: only an exact name is looked for.
  if (name.empty() || name.find_first_of(u"*?") != WideView::npos) return std::nullopt;
  FindData data;
  if (!findFirstPlain(path, data)) return std::nullopt;
  return data;
}

namespace {

class Win32AppendFile final : public AppendFile {
 public:
  explicit Win32AppendFile(FileHandle handle) : handle_(std::move(handle)) {}
  CallResult append(std::string_view bytes) override {
    while (!bytes.empty()) {
      const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 30));
      DWORD written = 0;
      if (!WriteFile(handle_.get(), bytes.data(), chunk, &written, nullptr)) {
        return CallResult::Failure(GetLastError());
      }
      bytes.remove_prefix(written);
    }
    return CallResult::Success();
  }
  CallResult flush() override { return Checked(FlushFileBuffers(handle_.get())); }

 private:
  FileHandle handle_;
};

}  // namespace

Opened<AppendFile> Win32FileSystem::createNewFile(WideView path) {
  const WideString terminated(path);
  // Others may read the file while it grows; nobody else may write to it or move it.
  FileHandle handle(CreateFileW(Arg(terminated), FILE_APPEND_DATA | SYNCHRONIZE, FILE_SHARE_READ, nullptr, CREATE_NEW,
                                FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return Opened<AppendFile>::Failure(GetLastError());
  return Opened<AppendFile>{std::make_unique<Win32AppendFile>(std::move(handle))};
}

CallResult Win32FileSystem::readFile(WideView path, std::size_t limit, std::string& bytes) {
  const WideString terminated(path);
  FileHandle handle(CreateFileW(Arg(terminated), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle) return CallResult::Failure(GetLastError());
  LARGE_INTEGER size{};
  if (!GetFileSizeEx(handle.get(), &size)) return CallResult::Failure(GetLastError());
  if (size.QuadPart < 0 || static_cast<std::uint64_t>(size.QuadPart) > limit) {
    return CallResult::Failure(ERROR_FILE_TOO_LARGE);
  }
  std::string content(static_cast<std::size_t>(size.QuadPart), '\0');
  std::size_t done = 0;
  while (done < content.size()) {
    DWORD got = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(content.size() - done, 1u << 30));
    if (!::ReadFile(handle.get(), content.data() + done, chunk, &got, nullptr)) {
      return CallResult::Failure(GetLastError());
    }
    if (got == 0) break;  // the file shrank since its size was read
    done += got;
  }
  content.resize(done);
  bytes = std::move(content);
  return CallResult::Success();
}

CallResult Win32FileSystem::createFolder(WideView path) {
  const WideString terminated(path);
  if (CreateDirectoryW(Arg(terminated), nullptr)) return CallResult::Success();
  const DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS) {
    const DWORD attributes = GetFileAttributesW(Arg(terminated));
    if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) return CallResult::Success();
  }
  return CallResult::Failure(error);
}

std::optional<WideString> Win32FileSystem::localAppDataFolder() {
  wchar_t buffer[MAX_PATH * 2];
  const DWORD length = GetEnvironmentVariableW(L"LOCALAPPDATA", buffer, static_cast<DWORD>(std::size(buffer)));
  if (length == 0 || length >= std::size(buffer)) return std::nullopt;
  WideString folder(reinterpret_cast<const char16_t*>(buffer), length);
  while (folder.size() > 3 && folder.back() == u'\\') folder.pop_back();
  return folder;
}

}  // namespace kestrin
