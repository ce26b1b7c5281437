// kestrinc: the scan of the window, for scripts and headless use. Prints the result rows as CSV.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <string>
#include <vector>

#include "lib/Csv.h"
#include "lib/ErrorText.h"
#include "platform/Win32FileSystem.h"
#include "platform/Win32SystemMessages.h"
#include "scan/FolderScan.h"

namespace {

constexpr const char* kUsage =
    "Usage: kestrinc FOLDER [--no-subfolders] [--unicode] [--no-last-access]\r\n"
    "\r\n"
    "Scans FOLDER (a drive path such as C:\\Photos or a share path such as \\\\server\\share\\dir)\r\n"
    "for entries with invalid timestamps or names, and prints them as CSV (UTF-8, CRLF): a header\r\n"
    "row with the nine column titles, then one record per entry, in scan order.\r\n"
    "\r\n"
    "  --no-subfolders   read only FOLDER itself, not the folders below it\r\n"
    "  --unicode         list names with characters that the ANSI code page cannot show\r\n"
    "  --no-last-access  do not let the last-access date list an entry by itself\r\n"
    "  --help            show this text\r\n"
    "\r\n"
    "Each folder that cannot be read is named on standard error (\"Could not read FOLDER: reason\"):\r\n"
    "nothing in it or below it is in the report.\r\n"
    "\r\n"
    "Exit status: 0 when no problems were detected, 1 when entries were listed,\r\n"
    "2 when the folder is not usable (its volume does not answer, or it cannot be read)\r\n"
    "or the arguments are wrong.\r\n";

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

}  // namespace

int wmain(int argc, wchar_t** argv) {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);

  kestrin::ScanOptions options;
  std::vector<std::wstring> folders;
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      Write(stdout, kUsage);
      return 0;
    }
    if (arg == L"--no-subfolders") {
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
  if (outcome == kestrin::ScanOutcome::NoProblems) {
    Write(stderr, std::string(kestrin::kNoProblemsMessage) + "\r\n");
    return 0;
  }
  return 1;
}
