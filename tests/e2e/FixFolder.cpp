/*
 * Builds dated files on disk for the fix tests and reads back the names and times a fix left
 * there. FixFolder empties and recreates its whole folder, while FreshFiles writes and deletes
 * only the files it was given; both write through WriteDatedFile and read through TimesAt. Stamps
 * go in and times come out without time zone conversion, so a year written is the year read. Setup
 * failures throw, whereas cleanup ignores failed calls.
 */
#include "FixFolder.h"

#include <stdexcept>
#include <utility>

#include "Kestrin.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin::e2e {
namespace {

using kestrin::testing::Extended;

// Deletes depth first, since a directory must be empty before it can be removed. A missing folder
// is no error: the search finds nothing and the last call fails unnoticed.
void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(Extended(folder + L"\\*").c_str(), &data);
  if (find != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = data.cFileName;
      if (name == L"." || name == L"..") continue;
      const std::wstring path = folder + L"\\" + name;
      if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(path);
      } else {
        // A read-only file would refuse deletion.
        SetFileAttributesW(Extended(path).c_str(), FILE_ATTRIBUTE_NORMAL);
        DeleteFileW(Extended(path).c_str());
      }
    } while (FindNextFileW(find, &data));
    // The search holds the folder open, so it ends before the folder is removed.
    FindClose(find);
  }
  RemoveDirectoryW(Extended(folder).c_str());
}

FILETIME ToFileTime(Stamp stamp) {
  SYSTEMTIME time{};
  time.wYear = stamp.year;
  time.wMonth = stamp.month;
  time.wDay = stamp.day;
  time.wHour = stamp.hour;
  time.wMinute = stamp.minute;
  time.wSecond = stamp.second;
  FILETIME file{};
  // Fails for a day the calendar lacks, such as 30 February.
  if (!SystemTimeToFileTime(&time, &file)) throw std::runtime_error("not a date");
  return file;
}

// Writes a new file, or rewrites one that is there, with the given last-write and last-access times.
void WriteDatedFile(const std::wstring& path, Stamp lastWrite, Stamp lastAccess, DWORD disposition) {
  SetFileAttributesW(Extended(path).c_str(), FILE_ATTRIBUTE_NORMAL);
  const HANDLE file =
      CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, disposition, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot make a file of the test");
  const FILETIME write = ToFileTime(lastWrite), access = ToFileTime(lastAccess);
  // The null pointer leaves the creation time alone; last access comes before last write here.
  const BOOL dated = SetFileTime(file, nullptr, &access, &write);
  CloseHandle(file);
  if (!dated) throw std::runtime_error("cannot date a file of the test");
}

// Reads the directory entry rather than opening the file, so a file held open by another can still
// be examined.
std::optional<FileTimes> TimesAt(const std::wstring& path) {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(Extended(path).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(find);
  FileTimes times{};
  if (!FileTimeToSystemTime(&data.ftCreationTime, &times.creation) ||
      !FileTimeToSystemTime(&data.ftLastAccessTime, &times.lastAccess) ||
      !FileTimeToSystemTime(&data.ftLastWriteTime, &times.lastWrite)) {
    return std::nullopt;
  }
  return times;
}

}  // namespace

FixFolder::FixFolder(const std::wstring& name) : path_(FixturePath(L"fix\\" + name)) {
  RemoveTree(path_);
  // The shared parent may exist already, so only the next call's result counts: it fails if the
  // removal left the folder behind.
  CreateDirectoryW(FixturePath(L"fix").c_str(), nullptr);
  if (!CreateDirectoryW(path_.c_str(), nullptr)) throw std::runtime_error("cannot make the test's folder");
}

FixFolder::~FixFolder() { RemoveTree(path_); }

void FixFolder::File(const std::wstring& name, Stamp lastWrite, Stamp lastAccess) {
  // CREATE_NEW makes a name used twice in one test throw instead of overwriting.
  WriteDatedFile(path_ + L"\\" + name, lastWrite, lastAccess, CREATE_NEW);
}

bool FixFolder::Exists(const std::wstring& name) const {
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(Extended(path_ + L"\\" + name).c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return false;
  FindClose(find);
  // A short name finds its entry too: only the entry's own name counts.
  return name == data.cFileName;
}

std::optional<FileTimes> FixFolder::TimesOf(const std::wstring& name) const { return TimesAt(path_ + L"\\" + name); }

std::vector<std::wstring> FixFolder::Names() const {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW(Extended(path_ + L"\\*").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = data.cFileName;
    if (name != L"." && name != L"..") names.push_back(name);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return names;
}

FreshFiles::FreshFiles(const std::wstring& folder, std::vector<std::wstring> names, Stamp lastWrite, Stamp lastAccess)
    : folder_(folder), names_(std::move(names)) {
  // Reads the member, as the parameter has been moved from.
  for (const auto& name : names_) WriteDatedFile(folder_ + L"\\" + name, lastWrite, lastAccess, CREATE_ALWAYS);
}

FreshFiles::~FreshFiles() {
  for (const auto& name : names_) {
    const std::wstring path = Extended(folder_ + L"\\" + name);
    SetFileAttributesW(path.c_str(), FILE_ATTRIBUTE_NORMAL);
    DeleteFileW(path.c_str());
  }
}

std::optional<FileTimes> FreshFiles::TimesOf(const std::wstring& name) const { return TimesAt(folder_ + L"\\" + name); }

bool IsPlausible(const SYSTEMTIME& time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  // Only years are compared: during 2024, 1980 and all of 2024 pass, 1979 and 2025 do not.
  return time.wYear >= 1980 && time.wYear <= now.wYear;
}

HeldOpen::HeldOpen(const std::wstring& path)
    : handle_(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr)) {}

HeldOpen::~HeldOpen() { Release(); }

void HeldOpen::Release() {
  if (handle_ != INVALID_HANDLE_VALUE) CloseHandle(handle_);
  // Marks the handle as closed, so the destructor does not close it again after an early release.
  handle_ = INVALID_HANDLE_VALUE;
}

}  // namespace kestrin::e2e
