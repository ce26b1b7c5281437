// The fix command on real files under Wine, made on the Linux side by make-fix-fixture.sh: each
// test repairs a folder of its own and reads back what the system now holds.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32Handle.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/Csv.h"
#include "lib/ErrorText.h"
#include "lib/ExtendedPath.h"
#include "repair/FixCommand.h"
#include "scan/FolderScan.h"
#include "scan/ValidityRules.h"
#include "tests/shared/WideText.h"

namespace kestrin {
namespace {

using testing::Wide;
std::wstring Native(const WideString& text) { return std::wstring(text.begin(), text.end()); }

// A folder of the fix fixture, as a Windows path ending in a backslash.
WideString FixFolder(const char16_t* name) {
  const char* dir = std::getenv("KESTRIN_FIX_FIXTURE");
  if (!dir) return {};
  WideString path;
  for (const char* p = dir; *p; ++p) path += static_cast<char16_t>(static_cast<unsigned char>(*p));
  if (path.back() != u'\\') path += u'\\';
  return path + name + u"\\";
}

// Scans a folder of the fixture and fixes every listed row, as the console does.
class FixRun {
 public:
  explicit FixRun(const char16_t* folder, bool flagUnicode = false) : root_(FixFolder(folder)), unicode_(flagUnicode) {
    ScanObserver quiet;
    outcome_ = ScanFolder(fs_, root_, ScanOptions{true, unicode_, true}, table_, quiet);
    listed_ = table_.size();
  }

  // Fixes every row; the number fixed.
  std::size_t fixAll() {
    const auto facts = ProbeVolume(fs_, table_.root());
    EXPECT_TRUE(facts);
    if (!facts) return 0;
    std::vector<std::size_t> all(table_.size());
    std::iota(all.begin(), all.end(), std::size_t{0});
    return FixSelectedRows(FixServices{fs_, messages_}, table_, all, *facts, FixOptions{unicode_, true}).size();
  }

  const WideString& root() const { return root_; }
  ScanOutcome outcome() const { return outcome_; }
  std::size_t listed() const { return listed_; }
  ResultTable& table() { return table_; }
  std::string cell(std::size_t row, Column column) { return table_.text(row, column, fs_); }
  std::string errorText(std::uint32_t code) { return ErrorText(static_cast<std::int32_t>(code), messages_); }

  // The names in a folder below the root.
  std::vector<WideString> names(const WideString& relative = u"") const {
    std::vector<WideString> out;
    WIN32_FIND_DATAW data;
    win32::FindHandle find(FindFirstFileW(Native(ExtendedLengthPath(root_ + relative) + u"*").c_str(), &data));
    if (!find) return out;
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") out.push_back(Wide(name));
    } while (FindNextFileW(find.get(), &data));
    return out;
  }

  // The bytes of a file below the root, read through its extended-length path; nothing when it
  // cannot be opened.
  std::optional<std::string> contents(const WideString& relative) const {
    win32::FileHandle file(CreateFileW(Native(ExtendedLengthPath(root_ + relative)).c_str(), GENERIC_READ,
                                       FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
    if (!file) return std::nullopt;
    std::string bytes(4096, '\0');
    DWORD read = 0;
    if (!ReadFile(file.get(), bytes.data(), static_cast<DWORD>(bytes.size()), &read, nullptr)) return std::nullopt;
    bytes.resize(read);
    return bytes;
  }

  // The three times of an entry below the root, as the system now gives them.
  struct Times {
    SYSTEMTIME creation, lastAccess, lastWrite;
  };
  Times times(const WideString& relative) const {
    Times t{};
    WIN32_FILE_ATTRIBUTE_DATA data;
    EXPECT_TRUE(
        GetFileAttributesExW(Native(ExtendedLengthPath(root_ + relative)).c_str(), GetFileExInfoStandard, &data))
        << std::string(relative.begin(), relative.end());
    FileTimeToSystemTime(&data.ftCreationTime, &t.creation);
    FileTimeToSystemTime(&data.ftLastAccessTime, &t.lastAccess);
    FileTimeToSystemTime(&data.ftLastWriteTime, &t.lastWrite);
    return t;
  }

 private:
  Win32FileSystem fs_;
  Win32SystemMessages messages_;
  ResultTable table_;
  WideString root_;
  bool unicode_;
  ScanOutcome outcome_{};
  std::size_t listed_ = 0;
};

bool IsValid(const SYSTEMTIME& time) {
  SYSTEMTIME now;
  GetLocalTime(&now);
  return time.wYear >= 1980 && time.wYear <= now.wYear;
}

std::int64_t Seconds(const SYSTEMTIME& time) {
  FILETIME file;
  SystemTimeToFileTime(&time, &file);
  return static_cast<std::int64_t>((std::uint64_t{file.dwHighDateTime} << 32 | file.dwLowDateTime) / 10'000'000);
}

TEST(FixOnRealFiles, TimesAreRebuiltAndWrittenBack) {
  FixRun run(u"times");
  ASSERT_FALSE(run.root().empty()) << "KESTRIN_FIX_FIXTURE is not set";
  ASSERT_EQ(run.listed(), 3u);
  SYSTEMTIME before;
  GetLocalTime(&before);
  EXPECT_EQ(run.fixAll(), 3u);
  EXPECT_TRUE(run.table().empty());

  // All three invalid: the current local time, as the clock's fields.
  const auto old = run.times(u"old1975.txt");
  EXPECT_LE(std::abs(Seconds(old.lastWrite) - Seconds(before)), 300);
  EXPECT_LE(std::abs(Seconds(old.lastAccess) - Seconds(before)), 300);
  // The last write (and Wine's creation time, which follows it) in 2099: the valid last access.
  const auto future = run.times(u"future2099.txt");
  EXPECT_EQ(future.lastWrite.wYear, 2010);
  EXPECT_EQ(future.lastWrite.wHour, 8);
  EXPECT_EQ(future.lastAccess.wYear, 2010);
  // The last access in 1975: the later of the other two.
  const auto accessed = run.times(u"accessed1975.txt");
  EXPECT_EQ(accessed.lastAccess.wYear, 2010);
  EXPECT_EQ(Seconds(accessed.lastAccess), Seconds(accessed.lastWrite));
  for (const char16_t* name : {u"old1975.txt", u"future2099.txt", u"accessed1975.txt"}) {
    const auto t = run.times(name);
    EXPECT_TRUE(IsValid(t.creation) && IsValid(t.lastAccess) && IsValid(t.lastWrite));
  }
  // A scan after the fix lists nothing.
  EXPECT_EQ(FixRun(u"times").outcome(), ScanOutcome::NoProblems);
}

TEST(FixOnRealFiles, ANoBreakSpaceIsCleanedFromAName) {
  FixRun run(u"nbsp");
  ASSERT_EQ(run.listed(), 1u);
  EXPECT_EQ(run.fixAll(), 1u);
  EXPECT_EQ(run.names(), std::vector<WideString>{u"nbspace.txt"});
  EXPECT_TRUE(IsValid(run.times(u"nbspace.txt").lastWrite));
}

TEST(FixOnRealFiles, UnicodeNamesMoveToTheirShortNamesAndAreListedUnderThem) {
  FixRun run(u"unicode", true);
  ASSERT_EQ(run.listed(), 2u);
  std::vector<WideString> shortNames;
  for (std::size_t row = 0; row < run.table().size(); ++row) {
    const WideView shortName = run.table().row(row).shortName();
    ASSERT_FALSE(shortName.empty());
    shortNames.emplace_back(shortName);
  }
  EXPECT_EQ(run.fixAll(), 2u);
  std::vector<WideString> names = run.names();
  std::sort(names.begin(), names.end());
  std::sort(shortNames.begin(), shortNames.end());
  EXPECT_EQ(names, shortNames) << "each short name is its entry's own name now";
  EXPECT_EQ(FixRun(u"unicode", true).outcome(), ScanOutcome::NoProblems);
}

TEST(FixOnRealFiles, AnEntryFarBeyond260CharactersIsFixed) {
  FixRun run(u"long");
  ASSERT_EQ(run.listed(), 1u);
  const WideString path = run.table().exactPath(0);
  ASSERT_GT(path.size(), 300u);
  EXPECT_EQ(run.fixAll(), 1u);
  const auto t = run.times(path.substr(run.root().size()));
  EXPECT_TRUE(IsValid(t.lastWrite));
  EXPECT_TRUE(IsValid(t.lastAccess));
}

TEST(FixOnRealFiles, AFolderWithANoBreakSpaceIsCleanedTogetherWithTheBrokenFilesBelowIt) {
  FixRun run(u"nbspdir");
  ASSERT_EQ(run.listed(), 3u);  // the folder, then the two files below it
  EXPECT_EQ(run.cell(0, Column::Attributes), "D");
  EXPECT_EQ(run.fixAll(), 3u);
  EXPECT_EQ(run.names(), std::vector<WideString>{u"nbfolder"});
  EXPECT_TRUE(IsValid(run.times(u"nbfolder\\a1975.txt").lastWrite));
  EXPECT_EQ(run.times(u"nbfolder\\sub\\b2099.txt").lastWrite.wYear, 2010);
}

TEST(FixOnRealFiles, NamesHoldingControlCharactersAreReachedByTheirIdsCleanedAndReDated) {
  // Wine refuses every path that holds a control character (123): the entry is opened by the file
  // ID the scan listed, confirmed, and cleaned and re-dated through that handle.
  for (const char16_t* folder : {u"tab", u"ctrl"}) {
    FixRun run(folder);
    ASSERT_EQ(run.listed(), 1u);
    EXPECT_EQ(run.fixAll(), 1u) << run.cell(0, Column::Notes);
  }
  EXPECT_EQ(FixRun(u"tab").names(), std::vector<WideString>{u"tabname.txt"});
  EXPECT_EQ(FixRun(u"ctrl").names(), std::vector<WideString>{u"ab.txt"});
  EXPECT_TRUE(IsValid(FixRun(u"ctrl").times(u"ab.txt").lastWrite));
  EXPECT_EQ(FixRun(u"tab").contents(u"tabname.txt"), std::optional<std::string>("x"));
}

TEST(FixOnRealFiles, NamesOtherProgramsCannotOpenAreRenamedAndTheFoldersKeepTheirDates) {
  FixRun run(u"names");
  // Wine opens these entries through extended-length paths as Windows does, rather than the
  // device or the name without its dot: what follows is the real thing.
  EXPECT_EQ(run.contents(u"nul"), "nul");
  EXPECT_EQ(run.contents(u"AUX.txt"), "AUX.txt");
  EXPECT_EQ(run.contents(u"end."), "end.");
  EXPECT_EQ(run.contents(u"dir \u00A0\\abc."), "abc.");

  const std::string chars = kBadCharsNote, ends = kEndsWithBlankOrDotNote, device = kDeviceNameNote;
  struct Expected {
    std::string notes;
    WideString after;
  };
  const WideString dir = u"dir \u00A0\\";
  const std::map<WideString, Expected> expected = {
      {u"My File \u00A0", {chars, u"My File"}},
      {u"abc.\u00A0", {chars, u"abc"}},
      {u"trail\u00A0.", {chars + "  " + ends, u"trail"}},
      {u"CON\u00A0.txt", {chars, u"CON_.txt"}},
      {u"nul", {device, u"nul_"}},
      {u"AUX.txt", {device, u"AUX_.txt"}},
      {u"end.", {ends, u"end"}},
      {u"blank ", {ends, u"blank"}},
      {u"Lpt9.tar.gz", {device, u"Lpt9_.tar.gz"}},
      {u"dir \u00A0", {chars, u"dir"}},
      {dir + u"a1975.txt", {"", u"dir\\a1975.txt"}},
      {dir + u"abc.", {ends, u"dir\\abc"}},
      {dir + u"com1", {device, u"dir\\com1_"}},
      {dir + u"tail ", {ends, u"dir\\tail"}},
  };
  ASSERT_EQ(run.listed(), expected.size());
  for (std::size_t row = 0; row < run.table().size(); ++row) {
    const WideString relative = run.table().exactPath(row).substr(run.root().size());
    const auto found = expected.find(relative);
    ASSERT_NE(found, expected.end()) << ToUtf8(relative) << " is listed";
    EXPECT_EQ(run.cell(row, Column::Notes), found->second.notes) << ToUtf8(relative);
  }
  const auto namesBefore = run.times(u"");
  const auto dirBefore = run.times(dir);
  ASSERT_EQ(namesBefore.lastWrite.wYear, 2010);
  ASSERT_EQ(dirBefore.lastWrite.wYear, 2010);

  EXPECT_EQ(run.fixAll(), expected.size());
  for (const auto& [before, what] : expected) {
    if (what.after == u"dir") continue;  // a folder: its files follow
    const std::optional<std::string> bytes = run.contents(what.after);
    ASSERT_TRUE(bytes) << ToUtf8(what.after) << " cannot be opened";
    EXPECT_EQ(*bytes, ToUtf8(before.substr(before.find_last_of(u'\\') + 1))) << "each file keeps its contents";
  }
  std::vector<WideString> names = run.names();
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WideString>{u".hidden", u"AUX_.txt", u"COM10.txt", u"CONSOLE.txt", u"CON_.txt",
                                            u"Lpt9_.tar.gz", u"My File", u"abc", u"aux_.log", u"blank", u"con2.txt",
                                            u"dir", u"end", u"nul_", u"trail", u"xCON.txt"}));
  names = run.names(u"dir\\");
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<WideString>{u"a1975.txt", u"abc", u"com1_", u"tail"}));
  // Renames in both folders, and the folder itself renamed: their dates are as they were.
  EXPECT_EQ(Seconds(run.times(u"").lastWrite), Seconds(namesBefore.lastWrite));
  EXPECT_EQ(Seconds(run.times(u"dir\\").lastWrite), Seconds(dirBefore.lastWrite));
  EXPECT_EQ(FixRun(u"names").outcome(), ScanOutcome::NoProblems);
}

// The helper program, under the name by which Wine shows its Linux path: drive Z: is the root.
std::wstring HoldOpenProgram() {
  std::wstring path = L"Z:";
  for (const char* p = KESTRIN_HOLD_OPEN; *p; ++p) path += *p == '/' ? L'\\' : static_cast<wchar_t>(*p);
  return path;
}

// Another program that holds a file open for reading, sharing reading only.
class HoldingProgram {
 public:
  explicit HoldingProgram(const std::wstring& path) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    HANDLE stdinRead = nullptr, stdoutWrite = nullptr;
    CreatePipe(&stdinRead, &stdinWrite_, &inherit, 0);
    CreatePipe(&stdoutRead_, &stdoutWrite, &inherit, 0);
    SetHandleInformation(stdinWrite_, HANDLE_FLAG_INHERIT, 0);
    SetHandleInformation(stdoutRead_, HANDLE_FLAG_INHERIT, 0);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = stdinRead;
    startup.hStdOutput = stdoutWrite;
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    std::wstring command = L"\"" + HoldOpenProgram() + L"\" \"" + path + L"\"";
    started_ =
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
    CloseHandle(stdinRead);
    CloseHandle(stdoutWrite);
  }
  HoldingProgram(const HoldingProgram&) = delete;
  HoldingProgram& operator=(const HoldingProgram&) = delete;
  ~HoldingProgram() {
    // Closing its input lets it go; it closes the file and ends.
    CloseHandle(stdinWrite_);
    if (started_) {
      WaitForSingleObject(process_.hProcess, 30'000);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    CloseHandle(stdoutRead_);
  }

  // Whether it said that it holds the file, within the deadline.
  bool holding() {
    if (!started_) return false;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::string said;
    while (std::chrono::steady_clock::now() < deadline) {
      DWORD available = 0;
      if (!PeekNamedPipe(stdoutRead_, nullptr, 0, nullptr, &available, nullptr)) return false;
      if (available > 0) {
        char buffer[64];
        DWORD read = 0;
        ReadFile(stdoutRead_, buffer, sizeof buffer, &read, nullptr);
        said.append(buffer, read);
        if (said.find("held") != std::string::npos) return true;
      } else {
        Sleep(10);
      }
    }
    return false;
  }

 private:
  HANDLE stdinWrite_ = nullptr;
  HANDLE stdoutRead_ = nullptr;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

TEST(FixOnRealFiles, AFileHeldOpenByAnotherProgramOrReadOnlyIsReDated) {
  // The times ask attribute access only: a viewer that shares nothing but reading does not keep
  // the file from being re-dated, nor does the read-only attribute, which stays.
  FixRun run(u"held");
  ASSERT_EQ(run.listed(), 1u);
  {
    HoldingProgram viewer(Native(ExtendedLengthPath(run.table().exactPath(0))));
    ASSERT_TRUE(viewer.holding());
    EXPECT_EQ(run.fixAll(), 1u);
  }
  EXPECT_TRUE(IsValid(run.times(u"held1975.txt").lastWrite));

  FixRun readOnly(u"readonly");
  ASSERT_EQ(readOnly.listed(), 1u);
  const std::wstring path = Native(ExtendedLengthPath(readOnly.table().exactPath(0)));
  ASSERT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
  EXPECT_EQ(readOnly.fixAll(), 1u);
  EXPECT_TRUE(IsValid(readOnly.times(u"cd1975.txt").lastWrite));
  EXPECT_TRUE(GetFileAttributesW(path.c_str()) & FILE_ATTRIBUTE_READONLY);
}

}  // namespace
}  // namespace kestrin
