// kestrinc: the scan of the window, for scripts and headless use. Prints the result rows as CSV.
#include <cstdio>
#include <cwchar>
#include <exception>
#include <numeric>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "app/kestrinc/ConsoleProgress.h"
#include "app/kestrinc/ConsoleSystem.h"
#include "lib/CountText.h"
#include "lib/Csv.h"
#include "lib/ExtendedPath.h"
#include "repair/Commands.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "scan/ReportCsv.h"
#include "scan/ValidityRules.h"

namespace {

// Carries one command from its arguments to its exit status. Run reads all the options, then
// either hands a journal to Undo or scans one folder into a ResultTable, which a dry run or a fix
// may then work on before its rows are printed as CSV. Results go to standard output, messages and
// progress to standard error, so a script can take them apart. During the scan UnreadFolderReport
// counts the folders left out, and that count later decides between a whole report and a partial
// one. Main wraps Run and turns an exception into status 2.
constexpr const char* kUsage =
    "Usage: kestrinc FOLDER [--fix [--dry-run | --journal FILE]] [--no-subfolders] [--unicode]\r\n"
    "                [--no-last-access] [--code-page N] [--jobs N]\r\n"
    "       kestrinc --undo FILE\r\n"
    "\r\n"
    "Scans FOLDER (a drive path such as C:\\Photos or a share path such as \\\\server\\share\\dir)\r\n"
    "for entries with invalid timestamps or names, and prints them as CSV (UTF-8, CRLF): a header\r\n"
    "row with the nine column titles and \"Path\", then one record per entry, in scan order; the\r\n"
    "Path is the entry's exact full path, whatever the ANSI code page can show of its name.\r\n"
    "\r\n"
    "  --fix             then fix every listed entry, as \"Fix Selected Files\" does with all rows\r\n"
    "                    selected, and print the rows that remain, with their Notes; every change\r\n"
    "                    is recorded first in a journal, in %LOCALAPPDATA%\\Kestrin\\Journal\r\n"
    "  --dry-run         with --fix: change nothing; print every listed row with two more\r\n"
    "                    columns after Path, \"Action\" (what the fix would do) and \"New Name\"\r\n"
    "  --journal FILE    with --fix: write the journal to FILE (which must not exist yet)\r\n"
    "  --undo FILE       take back the fix that the journal FILE records, last change first;\r\n"
    "                    an entry changed or replaced since the fix is left alone; print what\r\n"
    "                    could not be undone as CSV (Path, Change, Reason)\r\n"
    "  --no-subfolders   read only FOLDER itself, not the folders below it\r\n"
    "  --unicode         list names with characters that the ANSI code page cannot show (and,\r\n"
    "                    with --fix, move them to their short names)\r\n"
    "  --no-last-access  do not let the last-access date list an entry by itself\r\n"
    "  --code-page N     judge names against the Windows code page N (1252, 1250, 932, ...) in\r\n"
    "                    place of the system's ANSI code page (Windows-1252 on Linux and macOS)\r\n"
    "  --jobs N          read up to N folders at once, 1 to 64 (1: one at a time); the report is\r\n"
    "                    the same whatever N. By default 16 on a share or a network or FUSE\r\n"
    "                    mount, 2 on a local disk\r\n"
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
    "  3  Ctrl+C stopped the scan, the fix or the undo\r\n"
    "With --dry-run: as a scan's. With --undo: \"Undid N of M changes.\" on standard error (or, when\r\n"
    "an undo before gave everything back, that nothing was left to undo), and exit status 0 when\r\n"
    "every change is undone, 1 when some are not, 2 when FILE cannot be read or is not a whole\r\n"
    "journal (then nothing is changed).\r\n"
    "\r\n"
    "Ctrl+C stops the scan, the fix or the undo after the entry in hand: what was found (or what remains)\r\n"
    "is printed, then \"Stopped by the user.\" on standard error, and the exit status is 3.\r\n"
    "When standard error is a console it shows how far the work is on one line.\r\n";

// The exit status of a run that Ctrl+C stopped: its output is partial.
constexpr int kStoppedStatus = 3;

void Write(FILE* stream, const std::string& text) { kestrinc::WriteText(stream, text); }

// The value of --jobs: digits only, 1 to kMaxReadsInFlight.
std::optional<std::uint32_t> ReadsInFlight(const std::wstring& text) {
  // Two digits at most keep the value at 99 or below, so the sum cannot overflow; "08" passes as
  // 8, while "008" is refused for its length.
  if (text.empty() || text.size() > 2) return std::nullopt;
  std::uint32_t value = 0;
  for (const wchar_t digit : text) {
    if (digit < L'0' || digit > L'9') return std::nullopt;
    value = value * 10 + static_cast<std::uint32_t>(digit - L'0');
  }
  // The length check still lets 0 and numbers above the limit through, so the range is tested
  // here: "64" becomes 6 * 10 + 4 = 64 and is then compared with the limit.
  if (value < 1 || value > kestrin::kMaxReadsInFlight) return std::nullopt;
  return value;
}

// The window says nothing of a folder it could not read; a script must learn that the report
// leaves something out, so each such folder is named on standard error as it is met.
// It also shows how far the scan is, on a console, and stops it on Ctrl+C.
class UnreadFolderReport final : public kestrin::ScanObserver {
 public:
  // Keeps references only, so the file system and the progress line must outlive the report; Run
  // declares both before it.
  UnreadFolderReport(kestrin::FileSystem& fs, kestrinc::ProgressLine& line) : fs_(fs), line_(line) {}

  void folderNotRead(const kestrin::WideString& path, std::uint32_t error) override {
    // The reason comes as text in the ANSI code page, so it goes through fromAnsi before it
    // becomes UTF-8; joined as it is, its accented letters would be invalid bytes in a UTF-8 line.
    const std::string reason = kestrin::FailureText(error, *messages_);
    // The progress line sits on the same console row, and a message shorter than it would leave
    // its tail visible.
    line_.clear();
    Write(stderr, "Could not read " + kestrinc::UserPath(path) + ": " + kestrin::ToUtf8(fs_.fromAnsi(reason)) + "\r\n");
    ++count_;
  }
  void scanStarted(const kestrin::WideString& root) override { root_ = root; }
  void folderStarted(const kestrin::ResultFolder& folder) override {
    // Only the part below the root is kept; showLine puts root_ in front of it, so scanStarted has
    // to come before the first folder for the path shown to be complete.
    folder_ = folder.exact;
    showLine();
  }
  void rowAdded(std::size_t index) override {
    // The index counts from 0 and the line shows a number of rows: the row at index 0 gives "1
    // listed".
    rows_ = index + 1;
    showLine();
  }
  // Hands the scan the flag that the Ctrl+C handler sets. The scan itself has to ask for it;
  // nothing here interrupts a read in progress.
  bool stopRequested() override { return kestrinc::StopRequested(); }

  std::size_t count() const { return count_; }

 private:
  void showLine() {
    const std::string count = kestrin::CountText(rows_);
    const kestrin::WideString path = root_ + folder_;
    // The count is widened one char at a time, which holds only while CountText gives plain ASCII.
    // The line may drop this text when it comes too soon after the last one, so calling it for
    // each row is cheap.
    line_.show(L"Scanning, " + std::wstring(count.begin(), count.end()) + L" listed: " + kestrinc::ShownPath(path));
  }

  std::size_t count_ = 0;
  kestrin::FileSystem& fs_;
  kestrinc::ProgressLine& line_;
  std::unique_ptr<kestrin::SystemMessages> messages_ = kestrinc::MakeSystemMessages();
  kestrin::WideString root_;
  kestrin::WideString folder_;
  std::size_t rows_ = 0;
};

// Gives a system error as UTF-8 for a CSV field, by the same way through the ANSI code page as
// folderNotRead.
std::string ErrorUtf8(kestrin::FileSystem& fs, std::uint32_t error) {
  const auto messages = kestrinc::MakeSystemMessages();
  return kestrin::ToUtf8(fs.fromAnsi(kestrin::FailureText(error, *messages)));
}

// One row's fields of the report, its path as the user reads paths on this system.
std::vector<std::string> RowFields(const kestrin::ResultTable& table, std::size_t row, kestrin::FileSystem& fs) {
  const auto report = kestrin::ReportFields(table, row, fs);
  std::vector<std::string> fields(report.begin(), report.end());
  // The last field of the report is the path. It is replaced by the exact path of the row, so a
  // name that the ANSI code page cannot show still comes out whole and can be passed to another
  // program.
  fields.back() = kestrinc::UserPath(table.exactPath(row));
  return fields;
}

std::string ReportWithPaths(const kestrin::ResultTable& table, kestrin::FileSystem& fs) {
  const auto titles = kestrin::ReportTitles();
  std::string out = kestrin::CsvRecord(std::vector<std::string>(titles.begin(), titles.end()));
  // Records are joined with nothing between them, as each brings its own line end. An empty table
  // still gives the title row, so a reader of the CSV finds its columns even when nothing was
  // listed.
  for (std::size_t row = 0; row < table.size(); ++row) out += kestrin::CsvRecord(RowFields(table, row, fs));
  return out;
}

// The report with the dry run's two columns after Path.
std::string DryRunCsv(const kestrin::ResultTable& table, kestrin::FileSystem& fs,
                      const std::vector<kestrin::PlannedFix>& plans) {
  const auto titles = kestrin::ReportTitles();
  std::vector<std::string> fields(titles.begin(), titles.end());
  // The two titles also make the vector two fields longer, and it is then reused for every row.
  // With nine titles and "Path" in front, "Action" is at index 10 and "New Name" at index 11.
  fields.push_back("Action");
  fields.push_back("New Name");
  std::string out = kestrin::CsvRecord(fields);
  for (std::size_t row = 0; row < table.size(); ++row) {
    const auto report = RowFields(table, row, fs);
    std::copy(report.begin(), report.end(), fields.begin());
    // Plans are matched to rows by index alone, so there must be one plan for each row, in table
    // order, and the table must not change between the dry run and this call.
    fields[kestrin::kReportFieldCount] = plans[row].action;
    fields[kestrin::kReportFieldCount + 1] = kestrinc::UserName(plans[row].newName);
    out += kestrin::CsvRecord(fields);
  }
  return out;
}

// An argument as the user typed it, for a message about it.
std::string ArgumentText(const std::wstring& argument) {
  kestrin::WideString units;
  // On POSIX each wchar_t holds one byte of the argument and on Windows one UTF-16 unit, so the
  // cast to char16_t loses nothing on either.
  for (const wchar_t c : argument) units += static_cast<char16_t>(c);
  return kestrinc::UserName(units);
}

// `kestrinc --undo FILE`.
int Undo(kestrin::FileSystem& fs, const kestrin::WideString& file, kestrinc::ProgressLine& line) {
  const auto messages = kestrinc::MakeSystemMessages();
  const kestrin::JournalToUndo journal = kestrin::ReadJournalToUndo(fs, file);
  // The refusal is tested before RunUndoCommand, so a journal that is refused leads to status 2
  // with nothing changed.
  if (journal.refusal()) {
    Write(stderr, kestrin::UndoRefusalText(fs, *messages, journal, kestrinc::UserPath(journal.path)) + "\r\n");
    return 2;
  }
  kestrinc::ConsoleCommandProgress progress(line, L"Undoing");
  const kestrin::UndoOutcome outcome = kestrin::RunUndoCommand(fs, journal, progress);
  line.clear();
  std::string out = kestrin::CsvRecord({"Path", "Change", "Reason"});
  for (const kestrin::UndoFailure& failure : outcome.failures) {
    // A failure carries either a system error, turned into text here, or a reason already in
    // words; the error wins when it is set.
    out += kestrin::CsvRecord({kestrinc::UserPath(kestrin::PlainPath(failure.path)), failure.change,
                               failure.error ? ErrorUtf8(fs, *failure.error) : failure.reason});
  }
  Write(stdout, out);
  Write(stderr, kestrin::NothingWasLeftToUndo(outcome) ? std::string(kestrin::kNothingLeftToUndo) + "\r\n"
                                                       : "Undid " + std::to_string(outcome.undone) + " of " +
                                                             std::to_string(outcome.total) + " changes.\r\n");
  if (outcome.cutShort) Write(stderr, std::string(kestrin::kJournalCutShort) + "\r\n");
  // A stop outranks the failures: a stopped undo returns 3 even when some changes could not be
  // undone, as its output covers only part of the journal.
  if (outcome.stopped) {
    Write(stderr, "Stopped by the user.\r\n");
    return kStoppedStatus;
  }
  return outcome.failures.empty() ? 0 : 1;
}

}  // namespace

static int Run(int argc, wchar_t** argv) {
  kestrinc::PrepareOutput();

  kestrin::ScanOptions options;
  // Stands for "no number given": the scan then picks one by the kind of volume, and --jobs
  // further down replaces it.
  options.readsInFlight = kestrin::kReadsForTheVolume;
  bool fix = false;
  bool dryRun = false;
  std::optional<kestrin::WideString> journalFile;
  std::optional<kestrin::WideString> undoFile;
  std::optional<std::uint32_t> codePage;
  std::vector<std::wstring> folders;
  // One line that says what is wrong with the arguments, and where the options are told: the
  // whole help only on --help.
  const auto usageError = [](const std::string& problem) {
    // Gives back status 2 so that a caller can print the problem and leave Run in one return
    // statement.
    Write(stderr, "kestrinc: " + problem + "\r\nTry 'kestrinc --help' for the options.\r\n");
    return 2;
  };
  for (int i = 1; i < argc; ++i) {
    const std::wstring arg = argv[i];
    // Acts as soon as it is met: a wrong argument before it is still reported as an error, and
    // whatever follows it is not looked at.
    if (arg == L"--help" || arg == L"-h" || arg == L"/?") {
      Write(stdout, kUsage);
      return 0;
    }
    if (arg == L"--version") {
      Write(stdout, "kestrinc " KESTRINC_VERSION "\r\n");
      return 0;
    }
    if (arg == L"--fix") {
      fix = true;
    } else if (arg == L"--dry-run") {
      dryRun = true;
    } else if (arg == L"--journal" || arg == L"--undo") {
      if (i + 1 >= argc) return usageError(ArgumentText(arg) + " needs a FILE");
      // The next argument is taken as the file whatever it looks like, so "--journal --fix" names
      // a file "--fix". When the option is repeated the last value stays.
      const std::wstring value = argv[++i];
      (arg == L"--journal" ? journalFile : undoFile) = kestrinc::PathArgument(value);
    } else if (arg == L"--code-page") {
      if (i + 1 >= argc) return usageError("--code-page needs a number");
      const std::wstring value = argv[++i];
      // std::stoul would take a sign or leading blanks and throws on text without digits or on too
      // large a number. Digits only, five at most, keep the value at 99999 or below, so it cannot
      // throw here.
      if (value.empty() || value.size() > 5 || value.find_first_not_of(L"0123456789") != std::wstring::npos) {
        return usageError("--code-page needs a number");
      }
      codePage = static_cast<std::uint32_t>(std::stoul(value));
    } else if (arg == L"--no-subfolders") {
      options.searchSubfolders = false;
    } else if (arg == L"--unicode") {
      options.flagUnicode = true;
    } else if (arg == L"--no-last-access") {
      options.checkLastAccess = false;
    } else if (arg == L"--jobs") {
      // The test of argc comes first, so argv is not read past its end; a missing value and a bad
      // one both end as nullopt and get the same message.
      const auto reads = i + 1 < argc ? ReadsInFlight(argv[++i]) : std::nullopt;
      if (!reads) {
        Write(stderr,
              "kestrinc: --jobs takes a number from 1 to " + std::to_string(kestrin::kMaxReadsInFlight) + "\r\n");
        return 2;
      }
      options.readsInFlight = *reads;
    } else if (arg.starts_with(L"--")) {
      return usageError("unknown option " + ArgumentText(arg));
    } else {
      // Only arguments with two dashes count as unknown options; others are collected, and their
      // number is checked after the loop, when it is known whether --undo was given.
      folders.push_back(arg);
    }
  }
  // Until this call Ctrl+C has its default effect and ends the program at once; from here the
  // first press only sets the flag that the commands ask for.
  kestrinc::InstallStopHandler();
  kestrinc::ProgressLine line;
  const std::unique_ptr<kestrin::FileSystem> system = kestrinc::MakeFileSystem(codePage);
  // MakeFileSystem gives nothing when the code page cannot be had. This has to be settled before
  // the undo branch too, since that also works through fs.
  if (!system) {
    Write(stderr, "kestrinc: code page " + std::to_string(codePage.value_or(0)) + " is not known here\r\n");
    return 2;
  }
  kestrin::FileSystem& fs = *system;
  if (undoFile) {
    if (!folders.empty()) return usageError("--undo takes no folder: the journal names it");
    if (fix || dryRun || journalFile) {
      // Names one conflict, the first in this order: with both --fix and --journal given, the
      // message speaks of --fix.
      return usageError(std::string("--undo cannot be used with ") + (fix      ? "--fix"
                                                                      : dryRun ? "--dry-run"
                                                                               : "--journal"));
    }
    return Undo(fs, *undoFile, line);
  }
  if (folders.empty()) return usageError("no folder given");
  if (folders.size() > 1) return usageError("one folder only; given " + std::to_string(folders.size()));
  if (dryRun && journalFile)
    return usageError("--dry-run and --journal cannot be used together: a dry run keeps no journal");
  // Combinations are judged after the loop, so "--dry-run --fix" and "--fix --dry-run" mean the
  // same.
  if (dryRun && !fix) return usageError("--dry-run goes with --fix");
  if (journalFile && !fix) return usageError("--journal goes with --fix");

  kestrin::ResultTable table;
  UnreadFolderReport report(fs, line);
  const kestrin::WideString folder = kestrinc::PathArgument(folders.front());
  // A file is no folder to scan: said as such, not as a folder that cannot be read.
  if (const auto full = fs.fullPath(folder)) {
    const auto entry = fs.findEntry(*full);
    // An entry that is not found passes, as does a path that fullPath cannot resolve: ScanFolder
    // judges those and answers InvalidFolder where the folder is not usable.
    if (entry && !(entry->attributes & kestrin::attr::kDirectory)) {
      Write(stderr, "kestrinc: " + kestrinc::UserPath(*full) + " is a file, not a folder\r\n");
      return 2;
    }
  }
  const auto outcome = kestrin::ScanFolder(fs, folder, options, table, report);
  // The progress line must be gone before anything else is printed, or the text would run into it
  // on a shared console.
  line.clear();
  if (outcome == kestrin::ScanOutcome::InvalidFolder) {
    Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
    return 2;
  }
  // Taken before the fix, which leaves only the remaining rows in the table. With 12 rows listed
  // and 9 fixed, the message needs the 12 while the table holds 3.
  const std::size_t listed = table.size();
  std::size_t fixed = 0;
  // A stopped scan is not followed by its fix: the user asked for the work to end.
  const bool scanStopped = outcome == kestrin::ScanOutcome::Stopped;
  kestrinc::ConsoleCommandProgress fixProgress(line, L"Fixing");
  // The fix gets the same two choices as the scan, so that it judges an entry by the rules that
  // listed it.
  const kestrin::FixOptions fixOptions{options.flagUnicode, options.checkLastAccess};
  std::vector<kestrin::PlannedFix> plans;
  if (dryRun && !scanStopped) {
    auto planned = kestrin::RunDryRun(fs, table, fixOptions);
    if (!planned) {
      Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
      return 2;
    }
    plans = std::move(*planned);
  }
  bool fixStopped = false;
  // With no row listed the fix command is not run and so no journal is asked for; the closing
  // message is then "Fixed 0 of 0 listed entries."
  if (fix && !dryRun && listed > 0 && !scanStopped) {
    // Every row, as the window fixes them all selected.
    std::vector<std::size_t> all(table.size());
    // Fills in the row indices in table order: three rows give 0, 1, 2.
    std::iota(all.begin(), all.end(), std::size_t{0});
    const auto messages = kestrinc::MakeSystemMessages();
    const kestrin::FixReport run =
        kestrin::RunFixCommand(fs, *messages, table, all, fixOptions, kestrin::JournalPlace{journalFile}, fixProgress);
    line.clear();
    // These two endings return before any CSV is printed, so a script that gets status 2 here
    // finds standard output empty.
    if (run.ending == kestrin::CommandEnding::FolderGone) {
      Write(stderr, std::string(kestrin::kInvalidFolderMessage) + "\r\n");
      return 2;
    }
    // Nothing is changed without a record: no journal, no fix.
    if (run.ending == kestrin::CommandEnding::NoJournal) {
      Write(stderr, "kestrinc: no journal can be kept, so nothing is fixed: " + run.problem + "\r\n");
      return 2;
    }
    fixed = run.done.size();
    fixStopped = run.ending == kestrin::CommandEnding::Stopped;
  }

  // A dry run is a scan that also tells what the fix would do: its status is a scan's.
  if (dryRun && !scanStopped) {
    Write(stdout, DryRunCsv(table, fs, plans));
    // Sends the status below down the scan's branch, so listed rows give 1 and no "Fixed" line
    // appears. After a stopped scan there are no plans to index, which is why that case prints the
    // plain report instead.
    fix = false;
  } else {
    Write(stdout, ReportWithPaths(table, fs));
  }
  // A partial read is never a clean result: a script testing the status must not take the tree
  // for clean when folders of it went unread.
  constexpr int kPartialReport = 4;
  const std::size_t notRead = report.count();
  // Tested before the other results, so a stopped run returns 3 whether rows remain or folders
  // went unread. The "Fixed" line is left out when the scan itself was stopped, as no fix was
  // begun.
  if (scanStopped || fixStopped) {
    if (fix && !scanStopped) {
      Write(stderr, "Fixed " + std::to_string(fixed) + " of " + std::to_string(listed) + " listed entries.\r\n");
    }
    Write(stderr, "Stopped by the user.\r\n");
    return kStoppedStatus;
  }
  if (fix) {
    Write(stderr, "Fixed " + std::to_string(fixed) + " of " + std::to_string(listed) + " listed entries.\r\n");
    if (notRead > 0) Write(stderr, kestrin::FoldersNotReadText(notRead) + "\r\n");
    // Remaining rows outrank unread folders: one row left and two folders unread give 1, no row
    // left and two unread give 4.
    if (!table.empty()) return 1;
    return notRead > 0 ? kPartialReport : 0;
  }
  if (outcome == kestrin::ScanOutcome::NoProblems) {
    Write(stderr, kestrin::NothingListedMessage(notRead) + "\r\n");
    // No row was listed, so an unread folder is the only thing that can turn the status from 0 to
    // 4.
    return notRead > 0 ? kPartialReport : 0;
  }
  if (notRead > 0) Write(stderr, kestrin::FoldersNotReadText(notRead) + "\r\n");
  return 1;
}

// Whatever escapes the run (memory exhausted, an exception of the library) ends it with the status
// of a run that could not be done and a line that says why, instead of in std::terminate.
int kestrinc::Main(int argc, wchar_t** argv) {
  try {
    // An exception caught below first unwinds Run, so the progress line's destructor has cleared
    // the console before the message is written.
    return Run(argc, argv);
  } catch (const std::exception& error) {
    // Written with fputs and not through Write, which would have to build a std::string: after
    // exhausted memory that could throw again, out of this handler.
    std::fputs("kestrinc: the run failed: ", stderr);
    std::fputs(error.what(), stderr);
    std::fputs("\r\n", stderr);
  } catch (...) {
    std::fputs("kestrinc: the run failed with an unknown error\r\n", stderr);
  }
  return 2;
}
