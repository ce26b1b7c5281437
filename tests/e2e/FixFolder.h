// Folders that a test of the fix command makes for itself, fresh each time, since the command
// changes what they hold; and reading back what it changed.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <vector>

namespace kestrin::e2e {

// A date and time as the fixture gives it: year, month, day, hour, minute, second (no time zone).
struct Stamp {
  WORD year, month, day, hour = 12, minute = 0, second = 0;
};

struct FileTimes {
  SYSTEMTIME creation, lastAccess, lastWrite;
};

// A folder of the fixture area that one test owns: whatever an earlier run left there is removed
// first, and what the test leaves is removed at the end.
class FixFolder {
 public:
  explicit FixFolder(const std::wstring& name);
  FixFolder(const FixFolder&) = delete;
  FixFolder& operator=(const FixFolder&) = delete;
  ~FixFolder();

  // The folder as the program is given it, without a trailing backslash.
  const std::wstring& path() const { return path_; }

  // A file with the given last-write and last-access times (Wine keeps the creation time of its
  // own and reports the last-write time for it).
  void File(const std::wstring& name, Stamp lastWrite, Stamp lastAccess);
  bool Exists(const std::wstring& name) const;
  std::optional<FileTimes> TimesOf(const std::wstring& name) const;
  // The names in the folder, in the order the system lists them.
  std::vector<std::wstring> Names() const;

 private:
  std::wstring path_;
};

// Files of one test written into a fixture folder that holds more than the test owns (the busy
// folder's long tree, reached through a link that a tree removal would follow): each named file
// is written fresh at the start, whatever an earlier run left or changed, and removed at the end.
class FreshFiles {
 public:
  FreshFiles(const std::wstring& folder, std::vector<std::wstring> names, Stamp lastWrite, Stamp lastAccess);
  FreshFiles(const FreshFiles&) = delete;
  FreshFiles& operator=(const FreshFiles&) = delete;
  ~FreshFiles();

  const std::wstring& folder() const { return folder_; }
  const std::vector<std::wstring>& names() const { return names_; }
  std::optional<FileTimes> TimesOf(const std::wstring& name) const;

 private:
  std::wstring folder_;
  std::vector<std::wstring> names_;
};

// A stamp that the program takes as valid: 1980 to the current year.
bool IsPlausible(const SYSTEMTIME& time);

// Opens the file for reading and lets others only read it, as a viewer holding it would; the
// handle closes when this ends.
class HeldOpen {
 public:
  explicit HeldOpen(const std::wstring& path);
  HeldOpen(const HeldOpen&) = delete;
  HeldOpen& operator=(const HeldOpen&) = delete;
  ~HeldOpen();
  bool held() const { return handle_ != INVALID_HANDLE_VALUE; }
  void Release();

 private:
  HANDLE handle_;
};

}  // namespace kestrin::e2e
