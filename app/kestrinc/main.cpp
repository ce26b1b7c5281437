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

#include "lib/Csv.h"
#include "lib/ErrorText.h"
#include "lib/RenameEntry.h"
#include "platform/Win32FileSystem.h"
#include "platform/Win32SystemMessages.h"
#include "repair/FixCommand.h"
#include "scan/FolderScan.h"
#include "scan/ValidityRules.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrinc FOLDER [--fix] [--no-subfolders] [--unicode] [--no-last-access]\r\n"
    "\r\n"
    "Scans FOLDER (a drive path such as C:\\Photos or a share path such as \\\\server\\share\\dir)\r\n"
    "for entries with invalid timestamps or names, and prints them as CSV (UTF-8, CRLF): a header\r\n"
    "row with the nine column titles, then one record per entry, in scan order.\r\n"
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
    "nothing in it or below it is in the report.\r\n"
    "\r\n"
    "Exit status: 0 when no problems were detected, 1 when entries were listed,\r\n"
    "2 when the folder is not usable (its volume does not answer, or it cannot be read)\r\n"
    "or the arguments are wrong.\r\n"
    "With --fix: \"Fixed N of M listed entries.\" on standard error, and exit status 0 when\r\n"
    "no row remains, 1 when rows remain, 2 as above.\r\n";

void Write(FILE* stream, const std::string& text) { std::fwrite(text.data(), 1, text.size(), stream); }

// The window says nothing of a folder it could not read; a script must learn that the report
// leaves something out, so each such folder is named on standard error as it is met.
class UnreadFolderReport final : public kestrin::ScanObserver {
 public:
  explicit UnreadFolderReport(kestrin::FileSystem& fs) : fs_(fs) {}

  void folderNotRead(const kestrin::WideString& path, std::uint32_t error) override {
    const std::string reason = kestrin::ErrorText(static_cast<std::int32_t>(error), messages_);
    Write(stderr, "Could not read " + kestrin::ToUtf8(path) + ": " + kestrin::ToUtf8(fs_.fromAnsi(reason)) + "\r\n");
  }

 private:
  kestrin::FileSystem& fs_;
  kestrin::Win32SystemMessages messages_;
};

// Fixes every row of the table as the window does with all rows selected; the number fixed, or
// nothing when the scanned folder's volume no longer answers.
std::optional<std::size_t> FixAllRows(kestrin::FileSystem& fs, kestrin::ResultTable& table,
                                      const kestrin::ScanOptions& options) {
  const auto facts = kestrin::ProbeVolume(fs, table.root());
  if (!facts) return std::nullopt;
  std::vector<std::size_t> all(table.size());
  std::iota(all.begin(), all.end(), std::size_t{0});
  kestrin::Win32SystemMessages messages;
  kestrin::RenamePlatform renamePlatform;  // one run, one platform
  return kestrin::FixSelectedRows(kestrin::FixServices{fs, messages, renamePlatform}, table, all, *facts,
                                  kestrin::FixOptions{options.flagUnicode, options.checkLastAccess})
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

  kestrin::Win32FileSystem fs;
  kestrin::ResultTable table;
  UnreadFolderReport report(fs);
  const kestrin::WideString folder(reinterpret_cast<const char16_t*>(folders.front().c_str()));
  const auto outcome = kestrin::ScanFolder(fs, folder, options, table, report);
  if (outcome == kestrin::ScanOutcome::InvalidFolder) {
    Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
    return 2;
  }
  const std::size_t listed = table.size();
  std::size_t fixed = 0;
  if (fix && listed > 0) {
    const auto fixedRows = FixAllRows(fs, table, options);
    if (!fixedRows) {
      Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
      return 2;
    }
    fixed = *fixedRows;
  }

  std::string out = kestrin::CsvRecord({std::begin(kestrin::kColumnTitles), std::end(kestrin::kColumnTitles)});
  std::vector<std::string> fields(kestrin::kColumnCount);
  for (std::size_t row = 0; row < table.size(); ++row) {
    for (int column = 0; column < kestrin::kColumnCount; ++column) {
      fields[static_cast<std::size_t>(column)] =
          kestrin::ToUtf8(fs.fromAnsi(table.text(row, static_cast<kestrin::Column>(column), fs)));
    }
    out += kestrin::CsvRecord(fields);
  }
  Write(stdout, out);
  if (fix) {
    Write(stderr, "Fixed " + std::to_string(fixed) + " of " + std::to_string(listed) + " listed entries.\r\n");
    return table.empty() ? 0 : 1;
  }
  if (outcome == kestrin::ScanOutcome::NoProblems) {
    Write(stderr, std::string(kestrin::kNoProblemsMessage) + "\r\n");
    return 0;
  }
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
