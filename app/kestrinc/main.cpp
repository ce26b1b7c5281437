// kestrinc: the scan of the window, for scripts and headless use. Prints the result rows as CSV.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <exception>
#include <numeric>
#include <optional>
#include <string>
#include <vector>

#include "app/kestrinc/ConsoleProgress.h"
#include "lib/CountText.h"
#include "lib/Csv.h"
#include "platform/Win32FileSystem.h"
#include "platform/Win32SystemMessages.h"
#include "repair/FixCommand.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "scan/ReportCsv.h"
#include "scan/ValidityRules.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrinc FOLDER [--fix] [--no-subfolders] [--unicode] [--no-last-access]\r\n"
    "\r\n"
    "Scans FOLDER (a drive path such as C:\\Photos or a share path such as \\\\server\\share\\dir)\r\n"
    "for entries with invalid timestamps or names, and prints them as CSV (UTF-8, CRLF): a header\r\n"
    "row with the nine column titles and \"Path\", then one record per entry, in scan order; the\r\n"
    "Path is the entry's exact full path, whatever the ANSI code page can show of its name.\r\n"
    "\r\n"
    "  --fix             then fix every listed entry, as \"Fix Selected Files\" does with all rows\r\n"
    "                    selected, and print the rows that remain, with their Notes\r\n"
    "  --no-subfolders   read only FOLDER itself, not the folders below it\r\n"
    "  --unicode         list names with characters that the ANSI code page cannot show (and,\r\n"
    "                    with --fix, move them to their short names)\r\n"
    "  --no-last-access  do not let the last-access date list an entry by itself\r\n"
    "  --help            show this text\r\n"
    "\r\n"
    "Names that other Windows programs cannot open are listed too, whatever the options: a name\r\n"
    "that ends with a blank or a dot (\"Name ends with a blank or a dot.\"), and a name whose base,\r\n"
    "the part before the first dot, is a device name: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to\r\n"
    "LPT9, in any case (\"Name is reserved for a device.\"). --fix renames them: the trailing\r\n"
    "blanks and dots go and \"_\" follows a device base (\"CON.txt\" becomes \"CON_.txt\"); every\r\n"
    "name a fix gives passes that rule too. A folder that --fix renames entries in keeps its own\r\n"
    "dates; where they cannot be set back, it keeps the date of the fix, and no row fails for that.\r\n"
    "\r\n"
    "Each folder that cannot be read is named on standard error (\"Could not read FOLDER: reason\"):\r\n"
    "nothing in it or below it is in the report. At the end, standard error says how many folders\r\n"
    "could not be read (\"N folders could not be read.\").\r\n"
    "\r\n"
    "Exit status:\r\n"
    "  0  no problems were detected, and every folder could be read\r\n"
    "  1  entries were listed\r\n"
    "  2  the folder is not usable (its volume does not answer, or it cannot be read),\r\n"
    "     or the arguments are wrong\r\n"
    "  4  nothing was listed, but some folders could not be read: the report is not whole\r\n"
    "With --fix: \"Fixed N of M listed entries.\" on standard error (an entry counts as fixed only\r\n"
    "when everything it was listed for was repaired), and exit status 0 when no row remains and\r\n"
    "every folder could be read, 1 when rows remain, 4 when no row remains but some folders could\r\n"
    "not be read, 2 as above.\r\n"
    "  3  Ctrl+C stopped the scan or the fix\r\n"
    "\r\n"
    "Ctrl+C stops the scan or the fix after the entry in hand: what was found (or what remains)\r\n"
    "is printed, then \"Stopped by the user.\" on standard error, and the exit status is 3.\r\n"
    "When standard error is a console it shows how far the work is on one line.\r\n";

// The exit status of a run that Ctrl+C stopped: its output is partial.
constexpr int kStoppedStatus = 3;

void Write(FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// The window says nothing of a folder it could not read; a script must learn that the report
// leaves something out, so each such folder is named on standard error as it is met.
// It also shows how far the scan is, on a console, and stops it on Ctrl+C.
class UnreadFolderReport final : public kestrin::ScanObserver {
 public:
  UnreadFolderReport(kestrin::FileSystem& fs, kestrinc::ProgressLine& line) : fs_(fs), line_(line) {}

  void folderNotRead(const kestrin::WideString& path, std::uint32_t error) override {
    const std::string reason = kestrin::FailureText(error, messages_);
    line_.clear();
    Write(stderr, "Could not read " + kestrin::ToUtf8(path) + ": " + kestrin::ToUtf8(fs_.fromAnsi(reason)) + "\r\n");
    ++count_;
  }
  void scanStarted(const kestrin::WideString& root) override { root_ = root; }
  void folderStarted(const kestrin::ResultFolder& folder) override {
    folder_ = folder.exact;
    showLine();
  }
  void rowAdded(std::size_t index) override {
    rows_ = index + 1;
    showLine();
  }
  bool stopRequested() override { return kestrinc::StopRequested(); }

  std::size_t count() const { return count_; }

 private:
  void showLine() {
    const std::string count = kestrin::CountText(rows_);
    const kestrin::WideString path = root_ + folder_;
    line_.show(L"Scanning, " + std::wstring(count.begin(), count.end()) + L" listed: " +
               std::wstring(reinterpret_cast<const wchar_t*>(path.data()), path.size()));
  }

  std::size_t count_ = 0;
  kestrin::FileSystem& fs_;
  kestrinc::ProgressLine& line_;
  kestrin::Win32SystemMessages messages_;
  kestrin::WideString root_;
  kestrin::WideString folder_;
  std::size_t rows_ = 0;
};

// Fixes every row of the table as the window does with all rows selected; the number fixed, or
// nothing when the scanned folder's volume no longer answers.
std::optional<std::size_t> FixAllRows(kestrin::FileSystem& fs, kestrin::ResultTable& table,
                                      const kestrin::ScanOptions& options, kestrin::CommandProgress& progress) {
  const auto facts = kestrin::ProbeVolume(fs, table.root());
  if (!facts) return std::nullopt;
  std::vector<std::size_t> all(table.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  kestrin::Win32SystemMessages messages;
  return kestrin::FixSelectedRows(kestrin::FixServices{fs, messages}, table, all, *facts,
                                  kestrin::FixOptions{options.flagUnicode, options.checkLastAccess}, progress)
      .size();
}

}  // namespace

static int Run(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  kestrin::ScanOptions options;
  bool fix = false;
  std::vector<std::wstring> folders;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      Write(stdout, kUsage);
      return 0;
    }
    if (arg == L"--fix") {
      fix = true;
    } else if (arg == L"--no-subfolders") {
      options.searchSubfolders = false;
    } else if (arg == L"--unicode") {
      options.flagUnicode = true;
    } else if (arg == L"--no-last-access") {
      options.checkLastAccess = false;
    } else if (arg.starts_with(L"--")) {
      Write(stderr, "kestrinc: unknown option\r\n" + std::string(kUsage));
      return 2;
    } else {
      folders.push_back(arg);
    }
  }
  if (folders.size() != 1) {
    Write(stderr, std::string(kUsage));
    return 2;
  }

  kestrinc::InstallStopHandler();
  kestrinc::ProgressLine line;
  kestrin::Win32FileSystem fs;
  kestrin::ResultTable table;
  UnreadFolderReport report(fs, line);
  const kestrin::WideString folder(reinterpret_cast<const char16_t*>(folders.front().c_str()));
  const auto outcome = kestrin::ScanFolder(fs, folder, options, table, report);
  line.clear();
  if (outcome == kestrin::ScanOutcome::InvalidFolder) {
    Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
    return 2;
  }
  const std::size_t listed = table.size();
  std::size_t fixed = 0;
  // A stopped scan is not followed by its fix: the user asked for the work to end.
  const bool scanStopped = outcome == kestrin::ScanOutcome::Stopped;
  kestrinc::ConsoleCommandProgress fixProgress(line, L"Fixing");
  if (fix && listed > 0 && !scanStopped) {
    const auto fixedRows = FixAllRows(fs, table, options, fixProgress);
    line.clear();
    if (!fixedRows) {
      Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
      return 2;
    }
    fixed = *fixedRows;
  }

  Write(stdout, kestrin::ReportCsv(table, fs));
  // A partial read is never a clean result: a script testing the status must not take the tree
  // for clean when folders of it went unread.
  constexpr int kPartialReport = 4;
  const std::size_t notRead = report.count();
  if (scanStopped || fixProgress.stopped()) {
    if (fix && !scanStopped) {
      Write(stderr, "Fixed " + std::to_string(fixed) + " of " + std::to_string(listed) + " listed entries.\r\n");
    }
    Write(stderr, "Stopped by the user.\r\n");
    return kStoppedStatus;
  }
  if (fix) {
    Write(stderr, "Fixed " + std::to_string(fixed) + " of " + std::to_string(listed) + " listed entries.\r\n");
    if (notRead > 0) Write(stderr, kestrin::FoldersNotReadText(notRead) + "\r\n");
    if (!table.empty()) return 1;
    return notRead > 0 ? kPartialReport : 0;
  }
  if (outcome == kestrin::ScanOutcome::NoProblems) {
    Write(stderr, kestrin::NothingListedMessage(notRead) + "\r\n");
    return notRead > 0 ? kPartialReport : 0;
  }
  if (notRead > 0) Write(stderr, kestrin::FoldersNotReadText(notRead) + "\r\n");
  return 1;
}

// Whatever escapes the run (memory exhausted, an exception of the library) ends it with the status
// of a run that could not be done and a line that says why, instead of in std::terminate.
int wmain(int argc, wchar_t** argv) {
  try {
    return Run(argc, argv);
  } catch (const std::exception& error) {
    std::fputs("kestrinc: the run failed: ", stderr);
    std::fputs(error.what(), stderr);
    std::fputs("\r\n", stderr);
  } catch (...) {
    std::fputs("kestrinc: the run failed with an unknown error\r\n", stderr);
  }
  return 2;
}
