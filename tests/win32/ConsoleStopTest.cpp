// Ctrl+C in kestrinc's console, as a person presses it: during a scan, --fix and --undo the program
// stops after the entry in hand, prints what it has, says "Stopped by the user." on standard error
// after the summary line and ends with status 3. The program runs in the console of this test
// (console-stop-test.sh gives it one), its standard error on a screen buffer of its own that the
// test reads, and the Ctrl+C goes to every process of the console, as the key sends it.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;
constexpr auto kPatience = std::chrono::seconds(120);
constexpr DWORD kStoppedStatus = 3;

std::wstring Env(const wchar_t* name) {
  const wchar_t* value = _wgetenv(name);
  return value ? value : L"";
}

// This test's own answer to the Ctrl+C it sends: it goes on. Only kestrinc is to stop.
BOOL WINAPI KeepRunning(DWORD type) { return type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT; }

// The lines of a screen buffer, without their trailing blanks, blank lines left out.
std::vector<std::wstring> ScreenLines(HANDLE buffer) {
  CONSOLE_SCREEN_BUFFER_INFO info{};
  std::vector<std::wstring> lines;
  if (!GetConsoleScreenBufferInfo(buffer, &info)) return lines;
  std::wstring row(static_cast<std::size_t>(info.dwSize.X), L' ');
  for (SHORT y = 0; y < info.dwSize.Y; ++y) {
    DWORD read = 0;
    if (!ReadConsoleOutputCharacterW(buffer, row.data(), static_cast<DWORD>(row.size()), COORD{0, y}, &read)) break;
    std::wstring line = row.substr(0, read);
    line.erase(line.find_last_not_of(L' ') + 1);
    if (!line.empty()) lines.push_back(line);
  }
  return lines;
}

// kestrinc started in this console: its report in a file, its standard error on a screen buffer.
class Kestrinc {
 public:
  explicit Kestrinc(const std::wstring& arguments) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    wchar_t name[MAX_PATH];
    GetTempFileNameW(temp, L"kst", 0, name);
    reportPath_ = name;
    report_ = CreateFileW(name, GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    screen_ = CreateConsoleScreenBuffer(GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                                        CONSOLE_TEXTMODE_BUFFER, nullptr);
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = report_;
    startup.hStdError = screen_;
    std::wstring command = L"\"" + Env(L"KESTRINC") + L"\" " + arguments;
    started_ =
        report_ != INVALID_HANDLE_VALUE && screen_ != INVALID_HANDLE_VALUE &&
        CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process_);
  }
  Kestrinc(const Kestrinc&) = delete;
  Kestrinc& operator=(const Kestrinc&) = delete;
  ~Kestrinc() {
    if (started_) {
      if (WaitForSingleObject(process_.hProcess, 0) == WAIT_TIMEOUT) TerminateProcess(process_.hProcess, 99);
      CloseHandle(process_.hProcess);
      CloseHandle(process_.hThread);
    }
    if (report_ != INVALID_HANDLE_VALUE) CloseHandle(report_);
    if (screen_ != INVALID_HANDLE_VALUE) CloseHandle(screen_);
    DeleteFileW(reportPath_.c_str());
  }

  bool started() const { return started_; }
  bool ended() const { return WaitForSingleObject(process_.hProcess, 0) == WAIT_OBJECT_0; }
  std::vector<std::wstring> errorLines() const { return ScreenLines(screen_); }

  // Waits until the program's standard error shows a line for which `shows` holds, or it ended.
  template <class Shows>
  bool waitForLine(Shows&& shows) const {
    const auto deadline = Clock::now() + kPatience;
    while (Clock::now() < deadline) {
      for (const std::wstring& line : errorLines()) {
        if (shows(line)) return true;
      }
      if (ended()) return false;
      Sleep(10);
    }
    return false;
  }

  std::optional<DWORD> exitStatus() const {
    if (WaitForSingleObject(process_.hProcess, static_cast<DWORD>(kPatience / std::chrono::milliseconds(1))) !=
        WAIT_OBJECT_0) {
      return std::nullopt;
    }
    DWORD status = 0;
    GetExitCodeProcess(process_.hProcess, &status);
    return status;
  }

  // The report's records (header first), as lines.
  std::vector<std::string> reportLines() const {
    std::ifstream in(std::filesystem::path(reportPath_), std::ios::binary);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
      if (!line.empty() && line.back() == '\r') line.pop_back();
      lines.push_back(line);
    }
    return lines;
  }

 private:
  std::wstring reportPath_;
  HANDLE report_ = INVALID_HANDLE_VALUE;
  HANDLE screen_ = INVALID_HANDLE_VALUE;
  PROCESS_INFORMATION process_{};
  bool started_ = false;
};

// As the Ctrl+C key does: every process of the console hears it.
void PressCtrlC() { ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0)) << "error " << GetLastError(); }

std::string FirstField(const std::string& record) { return record.substr(0, record.find(',')); }

// The files of the fix tree still dated as the tree was made (2099), by name.
std::set<std::string> FilesStillBroken(const std::wstring& tree) {
  std::set<std::string> names;
  WIN32_FIND_DATAW found;
  const HANDLE find = FindFirstFileW((tree + L"\\*.txt").c_str(), &found);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    SYSTEMTIME written;
    FileTimeToSystemTime(&found.ftLastWriteTime, &written);
    if (written.wYear == 2099) names.insert(std::string(found.cFileName, found.cFileName + wcslen(found.cFileName)));
  } while (FindNextFileW(find, &found));
  FindClose(find);
  return names;
}

class ConsoleStop : public ::testing::Test {
 protected:
  void SetUp() override {
    DWORD mode = 0;
    ASSERT_TRUE(GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode))
        << "no console: run through console-stop-test.sh, which gives the test one";
    ASSERT_FALSE(Env(L"KESTRINC").empty());
    ASSERT_TRUE(SetConsoleCtrlHandler(KeepRunning, TRUE));
  }
  void TearDown() override { SetConsoleCtrlHandler(KeepRunning, FALSE); }
};

TEST_F(ConsoleStop, CtrlCDuringAScanPrintsTheRowsFoundSoFarAndEndsWithStatusThree) {
  const std::wstring tree = Env(L"KESTRIN_SCAN_TREE");
  // The whole report, for comparison; a scan of this tree lists every file.
  std::vector<std::string> whole;
  {
    Kestrinc full(L"\"" + tree + L"\"");
    ASSERT_TRUE(full.started());
    ASSERT_EQ(full.exitStatus(), std::optional<DWORD>(1));
    whole = full.reportLines();
  }
  ASSERT_GT(whole.size(), 1000u);

  Kestrinc scan(L"\"" + tree + L"\"");
  ASSERT_TRUE(scan.started());
  // The scan under way: its progress line shows (shortened from its start to the buffer's width, so
  // only that something shows is certain), and nothing else of this tree goes to standard error
  // before the end.
  ASSERT_TRUE(scan.waitForLine([](const std::wstring&) { return true; }))
      << "the scan ended before it showed its progress";
  PressCtrlC();
  ASSERT_EQ(scan.exitStatus(), std::optional<DWORD>(kStoppedStatus));
  const std::vector<std::wstring> errors = scan.errorLines();
  ASSERT_FALSE(errors.empty());
  EXPECT_EQ(errors.back(), L"Stopped by the user.");

  const std::vector<std::string> report = scan.reportLines();
  ASSERT_FALSE(report.empty()) << "the report's header and the rows found before the stop are printed";
  EXPECT_LT(report.size(), whole.size()) << "the scan stopped before its end";
  EXPECT_TRUE(std::equal(report.begin(), report.end(), whole.begin())) << "the rows are the start of the whole report";
}

TEST_F(ConsoleStop, CtrlCDuringAFixPrintsTheRowsLeftAndWhatWasFixedAndEndsWithStatusThree) {
  const std::wstring tree = Env(L"KESTRIN_FIX_TREE");
  const std::size_t files = FilesStillBroken(tree).size();
  ASSERT_GT(files, 1000u);

  Kestrinc fix(L"\"" + tree + L"\" --fix");
  ASSERT_TRUE(fix.started());
  ASSERT_TRUE(fix.waitForLine([](const std::wstring& line) { return line.starts_with(L"Fixing "); }))
      << "the fix ended before it showed how far it was";
  PressCtrlC();
  ASSERT_EQ(fix.exitStatus(), std::optional<DWORD>(kStoppedStatus));

  const std::set<std::string> broken = FilesStillBroken(tree);
  const std::size_t fixed = files - broken.size();
  EXPECT_GT(fixed, 0u) << "the fix had begun";
  EXPECT_FALSE(broken.empty()) << "the fix stopped before its end";
  const std::vector<std::wstring> errors = fix.errorLines();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[errors.size() - 2],
            L"Fixed " + std::to_wstring(fixed) + L" of " + std::to_wstring(files) + L" listed entries.");
  EXPECT_EQ(errors.back(), L"Stopped by the user.");

  // The rows printed are exactly the files the fix did not reach.
  const std::vector<std::string> report = fix.reportLines();
  ASSERT_FALSE(report.empty());
  std::set<std::string> listed;
  std::transform(report.begin() + 1, report.end(), std::inserter(listed, listed.end()), FirstField);
  EXPECT_EQ(listed, broken);
}

TEST_F(ConsoleStop, CtrlCDuringAnUndoSaysHowManyWereUndoneAndAnUndoAgainTakesBackTheRest) {
  const std::wstring tree = Env(L"KESTRIN_UNDO_TREE");
  const std::size_t files = FilesStillBroken(tree).size();
  ASSERT_GT(files, 1000u);
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::wstring journal = std::wstring(temp) + L"kestrinc-stopped-undo.txt";
  DeleteFileW(journal.c_str());
  {
    Kestrinc fix(L"\"" + tree + L"\" --fix --journal \"" + journal + L"\"");
    ASSERT_TRUE(fix.started());
    ASSERT_EQ(fix.exitStatus(), std::optional<DWORD>(0));
  }
  ASSERT_TRUE(FilesStillBroken(tree).empty());

  Kestrinc undo(L"--undo \"" + journal + L"\"");
  ASSERT_TRUE(undo.started());
  ASSERT_TRUE(undo.waitForLine([](const std::wstring& line) { return line.starts_with(L"Undoing "); }))
      << "the undo ended before it showed how far it was";
  PressCtrlC();
  ASSERT_EQ(undo.exitStatus(), std::optional<DWORD>(kStoppedStatus));
  // Each change undone gave a file its 2099 back: the count said is the count on the disk.
  const std::size_t undone = FilesStillBroken(tree).size();
  EXPECT_GT(undone, 0u) << "the undo had begun";
  EXPECT_LT(undone, files) << "the undo stopped before its end";
  const std::vector<std::wstring> errors = undo.errorLines();
  ASSERT_GE(errors.size(), 2u);
  EXPECT_EQ(errors[errors.size() - 2],
            L"Undid " + std::to_wstring(undone) + L" of " + std::to_wstring(files) + L" changes.");
  EXPECT_EQ(errors.back(), L"Stopped by the user.");

  Kestrinc rest(L"--undo \"" + journal + L"\"");
  ASSERT_TRUE(rest.started());
  ASSERT_EQ(rest.exitStatus(), std::optional<DWORD>(0));
  EXPECT_EQ(FilesStillBroken(tree).size(), files) << "the rest is undone";
  DeleteFileW(journal.c_str());
}

}  // namespace
