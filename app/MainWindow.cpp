#include "app/MainWindow.h"

#include <shlobj.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/CommandBusy.h"
#include "app/ControlIds.h"
#include "app/ScanEndBox.h"
#include "app/StatusText.h"
#include "app/WideText.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/CountText.h"
#include "lib/ErrorText.h"
#include "lib/ExtendedPath.h"
#include "lib/OpenableName.h"
#include "repair/Commands.h"
#include "repair/SelectedRows.h"
#include "repair/Undo.h"
#include "scan/CopyText.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "scan/ReportCsv.h"
#include "scan/ValidityRules.h"
#include "shell/BrowseForFolder.h"
#include "shell/ExplorerLaunch.h"
#include "shell/ItemProp.h"
#include "ui/Application.h"
#include "ui/Clipboard.h"
#include "ui/ControlLock.h"
#include "ui/MessageDialog.h"
#include "ui/SaveDialog.h"

namespace kestrin {

namespace {

using ui::kAnchorBottom;
using ui::kAnchorLeft;
using ui::kAnchorLeftTop;
using ui::kAnchorRight;
using ui::kAnchorTop;

constexpr COLORREF kBusyPanelColor = RGB(239, 231, 207);
constexpr COLORREF kWarningColor = RGB(255, 0, 0);

std::vector<ui::ListColumn> ResultColumns() {
  static constexpr int kWidths[kColumnCount] = {175, 75, 65, 80, 80, 80, 65, 80, 120};
  std::vector<ui::ListColumn> columns;
  for (int i = 0; i < kColumnCount; ++i) {
    const auto column = static_cast<Column>(i);
    columns.push_back(
        {AsciiToWide(kColumnTitles[i]), kWidths[i], column == Column::Size || column == Column::Attributes});
  }
  return columns;
}

}  // namespace

// What the scan shows in the window while it runs: the lock, the busy panel, the rows as they are
// found and the warning label. Its destructor unlocks the window on every way out of the scan.
class MainWindow::ScanProgress final : public ScanObserver {
 public:
  explicit ScanProgress(MainWindow& form) : form_(form), busy_(form) {}
  ScanProgress(const ScanProgress&) = delete;
  ScanProgress& operator=(const ScanProgress&) = delete;
  ~ScanProgress() override {
    try {
      finish();
    } catch (...) {
      // Out of memory while unlocking: nothing more can be done here, and a destructor must not throw.
    }
  }

  void scanStarted(const WideString& root) override {
    form_.busyLabel.setText(L"");
    busy_.start();
    root_ = ToWide(root);
    if (form_.folderBox.text() != root_) form_.folderBox.setText(root_);
    // A new scan shows its rows in its own order.
    form_.order_.reset();
    form_.resultList.showSortArrow(-1, false);
    form_.resultList.clearForRefill();
  }

  void folderStarted(const ResultFolder& folder) override {
    // The folder's own names show in their ANSI form, as the Subfolder column shows them.
    folderShown_ = root_ + ToWide(form_.fs_.fromAnsi(folder.ansi));
    labelBehind_ = true;
    showFolderIfDue();
  }

  void rowAdded(std::size_t) override {
    ++rowsFound_;
    if (labelBehind_) showFolderIfDue();
  }

  // The scan's box names them: a list without them must not pass for the whole folder.
  void folderNotRead(const WideString& path, std::uint32_t error) override { notRead_.push_back({path, error}); }
  const std::vector<UnreadFolder>& notRead() const { return notRead_; }

  void folderListed() override {
    if (!form_.folderDatesWarning.visible()) form_.folderDatesWarning.setVisible(true);
  }

  // The list learns of new rows here and at the end rather than row by row: it repaints only when
  // the window handles its messages, and one count for a batch of rows costs what one row would.
  // Once the visible page is full, new rows show only in the scroll bar, and each count costs a
  // repaint of the list's frame (both scroll bars, twice, under Wine): then the count follows once
  // a second.
  void pump() override {
    if (!form_.resultList.pageFull() || rowCountCadence_.due()) rowCountCadence_.show([this] { showRows(); });
    // The messages paint a label held back since the last frame, and the counts as they are.
    if (labelBehind_ || labelCadence_.due()) setFolderText();
    ui::Application::current().processMessagesFor(kPumpSliceMs);
    labelBehind_ = false;
  }

  // The scan asks after each entry it judged: so many entries have been read.
  bool stopRequested() override {
    ++entriesRead_;
    return form_.commandStopRequested();
  }

  void finish() {
    if (!busy_.active()) return;
    showRows();
    busy_.finish();
  }

 private:
  // The folder label shows the folder being read at once, not waiting for the next pump, but no
  // more often than a screen shows a new picture: with hundreds of folders a second, showing each
  // one would cost more than reading them. A folder held back shows with the next row or folder
  // after that, or at the next pump. The text is set only when it is shown: Wine's label paints
  // itself whenever its text is set (0.2 to 0.5 ms a time here, 400 times in a scan of 400
  // folders), where Windows' marks it for painting; painting what is marked covers both. Only the
  // label is painted: it is all of the panel that changes.
  void showFolderIfDue() {
    if (!labelCadence_.due()) return;
    labelCadence_.show([this] {
      setFolderText();
      form_.busyLabel.paintNow();
    });
    labelBehind_ = false;
  }

  // The folder, then the counts: the label cuts a long path short in its middle, keeping what
  // follows its last backslash.
  void setFolderText() {
    form_.busyLabel.setText(folderShown_ + L"    " + AsciiToWide(CountText(entriesRead_)) + L" entries read, " +
                            AsciiToWide(CountText(rowsFound_)) + L" rows found");
  }

  // When a piece of progress may be shown again: no sooner than its interval after the last time,
  // nor than ten times what showing it takes, up to four intervals. On a busy machine every call to
  // the window system waits its turn (a label's paint then takes milliseconds instead of a tenth of
  // one), and showing progress must not take a large share of the scan even then. What it takes
  // is averaged over the last few times: one call that waited long for the processor must not
  // hold the next ones back.
  class Cadence {
   public:
    explicit Cadence(DWORD intervalMs) : intervalMs_(intervalMs), waitMs_(intervalMs) {}
    bool due() const { return GetTickCount() - last_ >= waitMs_; }
    template <class Show>
    void show(Show&& doShow) {
      const auto start = Clock::now();
      doShow();
      const double tookMs = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
      averageMs_ += (tookMs - averageMs_) / 4;
      waitMs_ = std::clamp(static_cast<DWORD>(averageMs_ * kCostFactor), intervalMs_, intervalMs_ * kMostIntervals);
      last_ = GetTickCount();
    }

   private:
    using Clock = std::chrono::steady_clock;
    static constexpr DWORD kCostFactor = 10;
    static constexpr DWORD kMostIntervals = 4;
    DWORD intervalMs_;
    DWORD waitMs_;
    double averageMs_ = 0;
    DWORD last_ = GetTickCount() - intervalMs_;
  };

  // Also when the count is the same: the first count after the list was emptied shows it anew.
  void showRows() { form_.resultList.setRowCount(form_.table_.size()); }

  MainWindow& form_;
  std::wstring root_;
  std::wstring folderShown_;  // the folder being read, as the label shows it
  CommandBusy busy_;
  static constexpr DWORD kFrameMs = 16;
  static constexpr DWORD kRowCountIntervalMs = 1000;
  Cadence labelCadence_{kFrameMs};
  Cadence rowCountCadence_{kRowCountIntervalMs};
  bool labelBehind_ = false;
  std::vector<UnreadFolder> notRead_;  // folders not read, with the reason
  std::size_t entriesRead_ = 0;
  std::size_t rowsFound_ = 0;
};

MainWindow::MainWindow()
    : Form({ids::kMainWindowClass, L"Kestrin", {292, 214}, {675, 477}, L"Tahoma", -11}),
      folderLabel(ids::kFolderLabel, {12, 12, 30, 13}, kAnchorLeftTop, L"F&older", {}),
      folderBox(ids::kFolderBox, {48, 8, 504, 21}, kAnchorLeft | kAnchorTop | kAnchorRight),
      browseButton(ids::kBrowseButton, {550, 8, 22, 22}, kAnchorTop | kAnchorRight, L"\u00B7\u00B7\u00B7"),
      searchButton(ids::kSearchButton, {579, 8, 81, 37}, kAnchorTop | kAnchorRight, L"Begin &Search"),
      subfoldersBox(ids::kSubfoldersBox, {48, 32, 109, 17}, kAnchorLeftTop, L"Search Su&bfolders"),
      resultList(ids::kResultList, {12, 56, 648, 353}, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
                 ResultColumns()),
      deleteButton(ids::kDeleteButton, {397, 419, 125, 29}, kAnchorRight | kAnchorBottom, L"Delete Selected Files"),
      unicodeBox(ids::kUnicodeBox, {172, 33, 185, 17}, kAnchorLeftTop, L"Flag &Unicode Filenames as Invalid"),
      fixButton(ids::kFixButton, {533, 419, 125, 29}, kAnchorRight | kAnchorBottom, L"&Fix Selected Files"),
      lastAccessBox(ids::kLastAccessBox, {367, 33, 138, 17}, kAnchorLeftTop, L"Check Last &Access Date"),
      busyPanel(ids::kBusyPanel, {32, 196, 537, 41}, kAnchorLeftTop, kBusyPanelColor),
      // Folder names may hold "&": shown as they are.
      busyLabel(ids::kBusyLabel, {16, 14, 425, 13}, kAnchorLeftTop, L"lbFolder",
                {.showAccelChar = false, .pathEllipsis = true}),
      findInExplorerItem(ids::kFindInExplorerItem, L"Find in Explorer"),
      folderDatesWarning(ids::kFolderDatesWarning, {15, 416, 376, 33}, kAnchorLeft | kAnchorRight | kAnchorBottom,
                         L"Folders with invalid dates or names are fixed as files are; Delete Selected Files deletes "
                         L"files, never folders.",
                         {.wordWrap = true, .textColor = kWarningColor}),
      propertiesItem(ids::kPropertiesItem, L"Properties"),
      cancelButton(ids::kCancelButton, {449, 8, 80, 25}, kAnchorLeftTop, L"Cancel"),
      copyItem(ids::kCopyItem, L"&Copy\tCtrl+C"),
      saveReportItem(ids::kSaveReportItem, L"&Save Report...\tCtrl+S"),
      undoLastFixItem(ids::kUndoLastFixItem, L"&Undo Last Fix\tCtrl+Z"),
      undoFromJournalItem(ids::kUndoFromJournalItem, L"Undo a Fix from a &Journal..."),
      rowCountLabel(ids::kRowCountLabel, {12, 458, 160, 13}, kAnchorLeft | kAnchorBottom, L"",
                    {.showAccelChar = false}),
      // Journal paths end the outcome: a long one loses its middle, not its file name.
      outcomeLabel(ids::kOutcomeLabel, {180, 458, 480, 13}, kAnchorLeft | kAnchorRight | kAnchorBottom, L"",
                   {.showAccelChar = false, .pathEllipsis = true}) {
  // Created in tab order: the order of creation is the order of Tab between the controls.
  folderLabel.create(*this);
  folderDatesWarning.create(*this);
  folderBox.create(*this);
  browseButton.create(*this);
  subfoldersBox.create(*this);
  unicodeBox.create(*this);
  lastAccessBox.create(*this);
  searchButton.create(*this);
  resultList.create(*this);
  deleteButton.create(*this);
  fixButton.create(*this);
  rowCountLabel.create(*this);
  outcomeLabel.create(*this);
  busyPanel.create(*this);
  busyLabel.create(busyPanel);
  cancelButton.create(busyPanel);
  // The busy panel lies over the list and must be drawn above it. It takes no focus, so raising it
  // leaves the tab order as it is.
  SetWindowPos(busyPanel.handle(), HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);

  folderDatesWarning.setVisible(false);
  subfoldersBox.setChecked(true);
  lastAccessBox.setChecked(true);
  deleteButton.setEnabled(false);
  fixButton.setEnabled(false);

  rowMenu.add(findInExplorerItem);
  rowMenu.add(propertiesItem);
  rowMenu.addSeparator();
  rowMenu.add(copyItem);
  rowMenu.add(saveReportItem);
  rowMenu.addSeparator();
  rowMenu.add(undoLastFixItem);
  rowMenu.add(undoFromJournalItem);
  resultList.popupMenu = &rowMenu;
  addMenu(rowMenu);

  // Every command through the one gate: while one runs, no other starts; only Cancel and Esc pass,
  // and the handlers that must not act on a list being changed wait for the gate to be idle.
  gate_.afterCommand = [this] { showSelectionState(); };
  const auto command = [this](void (MainWindow::*handler)()) {
    return gate_.starting([this, handler] { (this->*handler)(); });
  };
  browseButton.onClick = command(&MainWindow::onBrowse);
  searchButton.onClick = command(&MainWindow::onSearch);
  deleteButton.onClick = command(&MainWindow::onDelete);
  fixButton.onClick = command(&MainWindow::onFix);
  cancelButton.onClick = [this] { onCancel(); };
  // The scan empties the list while the buttons are locked; their state comes back with the gate.
  resultList.onSelectItem = gate_.whenIdle([this] { onSelectionChanged(); });
  resultList.onGetText = [this](std::size_t row, int column) { return cellText(row, column); };
  rowMenu.onPopup = [this] { onRowMenuPopup(); };
  findInExplorerItem.onClick = command(&MainWindow::onFindInExplorer);
  propertiesItem.onClick = command(&MainWindow::onProperties);
  copyItem.onClick = command(&MainWindow::onCopy);
  saveReportItem.onClick = command(&MainWindow::onSaveReport);
  undoLastFixItem.onClick = command(&MainWindow::onUndoLastFix);
  undoFromJournalItem.onClick = command(&MainWindow::onUndoFromJournal);
  resultList.onColumnClick = gate_.whenIdle([this](int column) { onColumnClick(column); });
  resultList.onCellTip = gate_.whenIdle([this](std::size_t row, int column) { return cellTip(row, column); });
  onDropPath = gate_.whenIdle([this](const std::wstring& path) { onPathDropped(path); });
  acceptDrops();
  keyPreview = true;
  onKeyPress = [this, typedWhenIdle = gate_.whenIdle([this](wchar_t& key) { onKeyTyped(key); })](wchar_t& key) {
    // Esc while a command runs: as Cancel.
    if (key == VK_ESCAPE && gate_.requestStop()) {
      key = 0;
    } else {
      typedWhenIdle(key);
    }
  };
  // While a command runs only Cancel and Esc answer.
  onKeyDown = gate_.whenIdle([this](WPARAM key, bool alt) { return onKeyPressed(key, alt); });

  controlsCreated();

  // A fix made before this run can be undone too: the newest journal stands for the last fix.
  if (const auto folder = journalFolder()) {
    WIN32_FIND_DATAW found{};
    const std::wstring pattern = ToWide(*folder) + L"\\fix-*.txt";
    if (const HANDLE search = FindFirstFileW(pattern.c_str(), &found); search != INVALID_HANDLE_VALUE) {
      FILETIME newest{};
      do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || CompareFileTime(&found.ftLastWriteTime, &newest) < 0)
          continue;
        newest = found.ftLastWriteTime;
        lastFixJournal_ = *folder + u"\\" + FromWide(found.cFileName);
      } while (FindNextFileW(search, &found));
      FindClose(search);
    }
  }
}

std::optional<WideString> MainWindow::journalFolder() {
  const std::optional<WideString> appData = fs_.localAppDataFolder();
  if (!appData) return std::nullopt;
  return *appData + u"\\Kestrin\\Journal";
}

void MainWindow::showSelectionState() {
  const std::size_t selected = resultList.selectedCount();
  EnableGroup(selected > 0, {deleteButton.handle(), fixButton.handle()});
  const std::wstring text = lastScanFolder_.empty() ? std::wstring() : RowCountText(table_.size(), selected);
  if (rowCountLabel.text() != text) rowCountLabel.setText(text);
}

void MainWindow::showOutcome(const std::wstring& text, bool box) {
  outcomeLabel.setText(text);
  if (box) ui::ShowInformationMessage(handle(), text + L".");
}

std::wstring MainWindow::cellText(std::size_t row, int column) {
  if (row >= table_.size() || column < 0 || column >= kColumnCount) return {};
  // Between a command's removal of rows from the table and the order's hearing of it, a sorted
  // order may still name rows past the table's end: such a cell shows nothing until the list is
  // told its new rows.
  const std::size_t tableRow = order_.tableRow(row);
  if (tableRow >= table_.size()) return {};
  return ToWide(fs_.fromAnsi(table_.text(tableRow, static_cast<Column>(column), fs_)));
}

std::vector<std::size_t> MainWindow::selectedTableRows(const std::function<void()>& between) const {
  std::vector<std::size_t> rows = order_.tableRows(resultList.selectedRows(between));
  std::sort(rows.begin(), rows.end());
  return rows;
}

std::optional<std::size_t> MainWindow::firstSelectedTableRow() const {
  const std::optional<std::size_t> row = resultList.firstSelected();
  if (!row || *row >= table_.size()) return std::nullopt;
  return order_.tableRow(*row);
}

void MainWindow::showRowsAfterCommand(const std::vector<std::size_t>& selectedBefore,
                                      const std::vector<std::size_t>& removedRows) {
  const std::vector<std::size_t> kept = KeptSelection(selectedBefore, removedRows);
  order_.rowsRemoved(removedRows);
  resultList.resetRows(table_.size(), order_.shownRows(kept));
}

bool MainWindow::commandStopRequested() const {
  return gate_.stopRequested() || ui::Application::current().terminated();
}

void MainWindow::onCancel() { gate_.requestStop(); }

void MainWindow::onSearch() {
  outcomeLabel.setText(L"");
  // As many folder reads in flight as suit the volume, as kestrinc chooses: the rows come out in
  // the order of one read at a time.
  scan(FromWide(folderBox.text()),
       ScanOptions{subfoldersBox.checked(), unicodeBox.checked(), lastAccessBox.checked(), kReadsForTheVolume});
}

void MainWindow::scan(const WideString& folder, const ScanOptions& options) {
  ScanProgress progress(*this);
  const std::unique_ptr<ScanObserver> wrapped = wrapScanObserver ? wrapScanObserver(progress) : nullptr;
  const ScanOutcome outcome = ScanFolder(fs_, folder, options, table_, wrapped ? *wrapped : progress);
  if (outcome == ScanOutcome::InvalidFolder) {
    ui::ShowErrorMessage(handle(), AsciiToWide(kInvalidFolderMessage));
    return;
  }
  // A refused folder leaves the list as it was, and the folder an undo scans again with it.
  lastScanFolder_ = folder;
  lastScanOptions_ = options;
  progress.finish();
  // What the scan listed shows whole, as far as the first rows tell.
  constexpr std::size_t kFitSampleRows = 500;
  constexpr int kWidestColumn = 320;
  resultList.fitColumns(kFitSampleRows, kWidestColumn);
  showSelectionState();
  // The user closed the window: the program ends, and says nothing more.
  if (ui::Application::current().terminated()) return;
  if (outcome == ScanOutcome::Stopped) {
    // A partial list must not pass for the whole report.
    ui::ShowInformationMessage(handle(), AsciiToWide(kScanStoppedMessage));
  } else if (const auto text = ScanEndBoxText(fs_, !table_.empty(), progress.notRead())) {
    // Rows or none, a list is the whole report only when the scan read every folder.
    ui::ShowInformationMessage(handle(), *text);
  }
}

void MainWindow::onBrowse() {
  std::wstring folder = folderBox.text();
  if (BrowseForFolder(handle(), folder, L"Select folder...")) folderBox.setText(folder);
}

void MainWindow::onDelete() {
  // The list's own count, taken once; folder rows count too, although the text speaks of files.
  const std::wstring question =
      L"Are you sure you wish to delete the " + std::to_wstring(resultList.selectedCount()) + L" selected files?";
  if (!ui::ConfirmMessage(handle(), question)) return;
  deleteSelectedFiles();
}

namespace {

// The commands' UTF-8 texts (names among them) as the message box takes them.
std::wstring FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

}  // namespace

void MainWindow::deleteSelectedFiles() {
  // Nothing to walk: the list and its buttons stay exactly as they are.
  const std::size_t count = resultList.selectedCount();
  if (count == 0) return;
  Win32SystemMessages messages;
  CommandPanelProgress progress(*this, L"Deleting", count);
  // Read once, with the window locked: the lock holds the list while the reading and the walk let
  // the window handle its messages, so nothing can change the selection meanwhile.
  const std::vector<std::size_t> selected = selectedTableRows([&] { progress.stillWorking(); });
  const RowsReport report = RunDeleteCommand(fs_, messages, table_, selected, progress);
  // Unlocked first: the list's new selection then sets the buttons.
  progress.finish();
  showRowsAfterCommand(selected, report.done);
  if (ui::Application::current().terminated()) return;
  const bool stopped = report.ending == CommandEnding::Stopped;
  const std::size_t reached = stopped ? progress.reached() : report.asked;
  showOutcome(RowsOutcomeText(L"Deleted", L"could not be deleted", report.done.size(), reached, report.asked, stopped),
              stopped || report.done.size() < reached);
}

void MainWindow::onFix() {
  // Asked before anything else, so that a folder gone since its scan is said at once; the fix asks
  // again as it begins.
  if (!ProbeVolume(fs_, scanRoot())) {
    ui::ShowErrorMessage(handle(), AsciiToWide(kInvalidFolderMessage));
    return;
  }
  Win32SystemMessages messages;
  const FixOptions options{unicodeBox.checked(), lastAccessBox.checked()};
  CommandPanelProgress progress(*this, L"Fixing", resultList.selectedCount());
  // Read with the window locked, as the delete reads it.
  const std::vector<std::size_t> selected = selectedTableRows([&] { progress.stillWorking(); });
  const FixReport report = RunFixCommand(fs_, messages, table_, selected, options, JournalPlace{}, progress);
  if (report.journal) lastFixJournal_ = *report.journal;
  // Unlocked first: the list's new selection then sets the buttons.
  progress.finish();
  showRowsAfterCommand(selected, report.done);
  if (ui::Application::current().terminated()) return;
  if (report.ending == CommandEnding::FolderGone) {
    outcomeLabel.setText(L"Nothing was fixed");
    ui::ShowErrorMessage(handle(), AsciiToWide(kInvalidFolderMessage));
  } else if (report.ending == CommandEnding::NoJournal) {
    outcomeLabel.setText(L"Nothing was fixed");
    ui::ShowErrorMessage(handle(),
                         L"No journal of the fix can be kept, so nothing was fixed: " + FromUtf8(report.problem));
  } else {
    const bool stopped = report.ending == CommandEnding::Stopped;
    const std::size_t reached = stopped ? progress.reached() : report.asked;
    std::wstring text =
        RowsOutcomeText(L"Fixed", L"could not be fixed", report.done.size(), reached, report.asked, stopped);
    // Where the way back is kept.
    if (report.journal) text += L". Journal: " + ToWide(PlainPath(*report.journal));
    showOutcome(text, stopped || report.done.size() < reached);
  }
}

namespace {

// What an undo could not take back, for its message box: the first of them, one a line, and how
// many more there are (the box must fit on the screen; the journal keeps everything).
std::wstring UndoFailuresText(const UndoOutcome& outcome, const std::function<std::wstring(std::uint32_t)>& errorText) {
  constexpr std::size_t kShown = 15;
  std::wstring text = L"Undid " + std::to_wstring(outcome.undone) + L" of " + std::to_wstring(outcome.total) +
                      L" changes. These could not be undone:\n";
  for (std::size_t i = 0; i < outcome.failures.size() && i < kShown; ++i) {
    const UndoFailure& failure = outcome.failures[i];
    text += L"\n" + ToWide(PlainPath(failure.path)) + L": " + FromUtf8(failure.change) + L": " +
            (failure.error ? errorText(*failure.error) : FromUtf8(failure.reason));
  }
  if (outcome.failures.size() > kShown) {
    text += L"\n... and " + std::to_wstring(outcome.failures.size() - kShown) + L" more.";
  }
  return text;
}

}  // namespace

void MainWindow::onUndoLastFix() {
  if (lastFixJournal_) undoJournal(*lastFixJournal_, true);
}

void MainWindow::onUndoFromJournal() {
  const std::optional<WideString> folder = journalFolder();
  const std::optional<std::wstring> chosen = ui::AskOpenName(
      handle(), L"Undo a Fix from a Journal", L"Journals (*.txt)", L"*.txt", folder ? ToWide(*folder) : L"");
  if (chosen) undoJournal(FromWide(*chosen), false);
}

namespace {

// Whether the list shows entries of `folder` (a full path ending in a backslash): the list's root
// lies in it, or it in the list's root. Paths compare without their extended-length prefix and
// without regard to case, as the system compares them.
bool ListShowsFolder(const WideString& listRoot, const WideString& folder) {
  if (listRoot.empty()) return false;
  const std::wstring a = ToWide(PlainPath(listRoot));
  const std::wstring b = ToWide(PlainPath(folder));
  const std::size_t common = std::min(a.size(), b.size());
  return CompareStringOrdinal(a.c_str(), static_cast<int>(common), b.c_str(), static_cast<int>(common), TRUE) ==
         CSTR_EQUAL;
}

}  // namespace

namespace {

// What the undo will not be able to take back, for its question: said before, so that nobody
// counts on it. The first of them, one a line, as the entries are named now, and how many more.
std::wstring NotUndoableText(const Journal& journal) {
  const std::vector<ChangeNotUndoable> found = ChangesNotUndoableOf(journal);
  if (found.empty()) return {};
  constexpr std::size_t kShown = 10;
  std::wstring text = L"\n\n" + AsciiToWide(CountText(found.size())) +
                      (found.size() == 1 ? L" change cannot be taken back:" : L" changes cannot be taken back:");
  for (std::size_t i = 0; i < found.size() && i < kShown; ++i) {
    const JournalChange& change = *found[i].change;
    const WideString entry = change.kind == JournalChange::Kind::Rename ? change.path + change.newName : change.path;
    text += L"\n" + ToWide(PlainPath(entry)) + L": " + FromUtf8(found[i].reason);
  }
  if (found.size() > kShown) text += L"\n... and " + AsciiToWide(CountText(found.size() - kShown)) + L" more.";
  return text;
}

}  // namespace

void MainWindow::undoJournal(const WideString& path, bool lastFix) {
  Win32SystemMessages messages;
  const auto errorText = [&](std::uint32_t code) { return ToWide(fs_.fromAnsi(FailureText(code, messages))); };
  const JournalToUndo journal = ReadJournalToUndo(fs_, path);
  if (const UndoRefusal* refusal = journal.refusal()) {
    ui::ShowErrorMessage(
        handle(), refusal->error ? L"The fix was not undone: " + errorText(*refusal->error)
                                 : L"The fix was not undone: line " + std::to_wstring(refusal->problem.line) + L" of " +
                                       ToWide(journal.path) + L": " + FromUtf8(refusal->problem.reason));
    return;
  }
  const WideString& root = std::get<Journal>(journal.read).root;
  // The question names the folder and the journal, and counts what the progress and the report
  // count.
  const std::size_t changes = journal.changes();
  const std::wstring question = std::wstring(lastFix ? L"Undo the last fix" : L"Undo the fix") + L" of " +
                                AsciiToWide(CountText(changes)) + L" changes in " + ToWide(PlainPath(root)) + L"?" +
                                NotUndoableText(std::get<Journal>(journal.read)) + L"\n\nJournal: " +
                                ToWide(PlainPath(journal.path));
  if (!ui::ConfirmMessage(handle(), question)) return;
  CommandPanelProgress progress(*this, L"Undoing", changes);
  const UndoOutcome outcome = RunUndoCommand(fs_, journal, progress);
  progress.finish();
  // The user closed the window: the program ends, and says nothing more.
  if (ui::Application::current().terminated()) return;
  // A stopped undo can be taken up again: an undo of the same journal takes back the rest.
  if (!outcome.stopped && lastFixJournal_ == journal.path) lastFixJournal_.reset();
  const std::wstring text = NothingWasLeftToUndo(outcome) ? FromUtf8(kNothingLeftToUndo)
                                                          : UndoOutcomeText(outcome.undone, outcome.total,
                                                                            outcome.failures.size(), outcome.stopped);
  if (!outcome.failures.empty()) {
    ui::ShowErrorMessage(handle(), UndoFailuresText(outcome, errorText));
  } else if (outcome.stopped) {
    ui::ShowInformationMessage(handle(), text + L".");
  }
  // The list shows the entries as they are now, where it shows any the undo may have changed.
  if (ListShowsFolder(scanRoot(), root)) scan(lastScanFolder_, lastScanOptions_);
  outcomeLabel.setText(text);
}

void MainWindow::onKeyTyped(wchar_t& key) {
  constexpr wchar_t kCtrlA = 1;
  constexpr wchar_t kCtrlC = 3;
  constexpr wchar_t kCtrlS = 19;
  constexpr wchar_t kCtrlZ = 26;
  // Ctrl+A. On an empty list there is nothing to select and the buttons stay as they are.
  if (key == kCtrlA && resultList.rowCount() > 0) resultList.selectAll();
  // Ctrl+C in the folder box copies its text, as in any edit box.
  if (key == kCtrlC && GetFocus() != folderBox.handle()) {
    gate_.run([this] { onCopy(); });
    key = 0;
  }
  if (key == kCtrlS) {
    gate_.run([this] { onSaveReport(); });
    key = 0;
  }
  // Ctrl+Z in the folder box undoes its typing, as in any edit box.
  if (key == kCtrlZ && GetFocus() != folderBox.handle()) {
    gate_.run([this] { onUndoLastFix(); });
    key = 0;
  }
}

bool MainWindow::onKeyPressed(WPARAM key, bool alt) {
  // The folder label's access key: a label takes no focus, so the box beside it does.
  if (alt && key == 'O') {
    SetFocus(folderBox.handle());
    SendMessageW(folderBox.handle(), EM_SETSEL, 0, -1);
    return true;
  }
  if (alt) return false;
  // Enter in the folder box searches the folder typed, as Begin Search does.
  if (key == VK_RETURN && GetFocus() == folderBox.handle()) {
    gate_.run([this] { onSearch(); });
    return true;
  }
  // F5 searches again, anywhere in the window.
  if (key == VK_F5) {
    gate_.run([this] { onSearch(); });
    return true;
  }
  // Del in the list deletes the selected rows, with the button's question; in the folder box it
  // deletes characters.
  if (key == VK_DELETE && GetFocus() == resultList.handle() && GetKeyState(VK_SHIFT) >= 0 &&
      GetKeyState(VK_CONTROL) >= 0) {
    if (resultList.selectedCount() > 0) gate_.run([this] { onDelete(); });
    return true;
  }
  return false;
}

std::optional<WideString> MainWindow::shellPath(std::size_t row) {
  const ResultRow& listed = table_.row(row);
  std::optional<WideString> path = PlainPathReaching(table_.exactFolder(row), listed.name(), listed.shortName());
  // The shell takes plain paths, by which such a name names another entry or a device: it is not
  // handed one.
  if (!path) {
    ui::ShowErrorMessage(handle(),
                         L"Windows cannot show this entry: a name on its path ends with a blank or a dot, or is "
                         L"reserved for a device, and no short name leads to it.");
  }
  return path;
}

void MainWindow::onFindInExplorer() {
  // The selected row highest on the list, whichever row has the focus.
  const std::optional<std::size_t> row = firstSelectedTableRow();
  if (!row) return;
  if (const std::optional<WideString> path = shellPath(*row)) RevealInExplorer(handle(), *path);
}

void MainWindow::onRowMenuPopup() {
  // The items start commands: none is offered while one runs (the gate would start none of them).
  const bool idle = !gate_.busy();
  const bool rowSelected = idle && resultList.selectedCount() > 0;
  findInExplorerItem.setEnabled(rowSelected);
  propertiesItem.setEnabled(rowSelected);
  copyItem.setEnabled(rowSelected);
  saveReportItem.setEnabled(idle && !table_.empty());
  undoLastFixItem.setEnabled(idle && lastFixJournal_.has_value());
  undoFromJournalItem.setEnabled(idle);
}

void MainWindow::onSelectionChanged() { showSelectionState(); }

void MainWindow::onProperties() {
  // The row's exact path, not the text the list shows: in that text a character without an ANSI
  // form is a "?", which the shell module would take for a wildcard.
  const std::optional<std::size_t> row = firstSelectedTableRow();
  if (!row) return;
  if (const std::optional<WideString> path = shellPath(*row)) shell::ShowItemProperties(ToWide(*path), handle());
}

void MainWindow::onCopy() {
  // In the order shown, top to bottom.
  const std::vector<std::size_t> rows = order_.tableRows(resultList.selectedRows());
  if (rows.empty()) return;
  const WideString text = CopyText(table_, rows, fs_);
  if (const DWORD error = ui::PutTextOnClipboard(handle(), ToWide(text))) {
    Win32SystemMessages messages;
    ui::ShowErrorMessage(handle(), ToWide(fs_.fromAnsi(ErrorText(static_cast<std::int32_t>(error), messages))));
  }
}

void MainWindow::onSaveReport() {
  if (table_.empty()) return;
  // Where the last report went in this run, else the user's documents: never the program's own
  // folder, which Explorer may have started it in and the user may not write to.
  std::wstring folder = lastReportFolder_;
  if (folder.empty()) {
    wchar_t documents[MAX_PATH] = {};
    if (SUCCEEDED(SHGetFolderPathW(nullptr, CSIDL_PERSONAL, nullptr, SHGFP_TYPE_CURRENT, documents)))
      folder = documents;
  }
  const std::optional<ui::SaveChoice> choice =
      ui::AskSaveName(handle(), L"Kestrin report.csv", L"CSV files (*.csv)", L"*.csv", L"csv", folder);
  if (!choice) return;
  lastReportFolder_ = ui::FolderPart(choice->path);
  // Every row, in the scan's order: what the console prints for the same folder and options.
  const std::string bytes = kUtf8ByteOrderMark + ReportCsv(table_, fs_);
  if (const DWORD error = ui::WriteFileWhole(choice->path, bytes, choice->replace)) {
    Win32SystemMessages messages;
    ui::ShowErrorMessage(handle(), ToWide(fs_.fromAnsi(ErrorText(static_cast<std::int32_t>(error), messages))));
  }
}

void MainWindow::onColumnClick(int column) {
  if (column < 0 || column >= kColumnCount || table_.empty()) return;
  SortKey key{static_cast<Column>(column), false};
  if (order_.key() && order_.key()->column == key.column) key.descending = !order_.key()->descending;
  // The selected entries stay selected wherever they move.
  const std::vector<std::size_t> selected = selectedTableRows();
  order_.sort(table_, key, fs_);
  resultList.showSortArrow(column, key.descending);
  resultList.resetRows(table_.size(), order_.shownRows(selected));
}

std::wstring MainWindow::cellTip(std::size_t row, int column) {
  if (row >= table_.size() || column < 0 || column >= kColumnCount) return {};
  const std::size_t tableRow = order_.tableRow(row);
  // The name as it is on disk: "?" in the list stands for any character the code page lacks.
  const auto shown = static_cast<Column>(column);
  if (shown == Column::Filename || shown == Column::Subfolder) return ToWide(table_.exactPath(tableRow));
  std::wstring text = cellText(row, column);
  // What stands behind "Invalid": the stamp as it is stored, and the rule it breaks.
  if (text == L"Invalid" && (shown == Column::Modified || shown == Column::Created || shown == Column::LastAccess)) {
    const ResultRow& listed = table_.row(tableRow);
    const FileTime stamp = shown == Column::Modified  ? listed.lastWrite()
                           : shown == Column::Created ? listed.creation()
                                                      : listed.lastAccess();
    return InvalidStampText(fs_, stamp, fs_.localTime().year);
  }
  return resultList.cutShort(column, text) ? text : std::wstring();
}

void MainWindow::onPathDropped(const std::wstring& path) {
  const DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    folderBox.setText(path);
    return;
  }
  // A file: the folder it is in.
  const auto slash = path.find_last_of(L'\\');
  if (slash == std::wstring::npos) return;
  // A drive's root keeps its backslash.
  folderBox.setText(path.substr(0, slash == 2 && path[1] == L':' ? slash + 1 : slash));
}

}  // namespace kestrin
