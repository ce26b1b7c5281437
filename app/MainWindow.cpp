#include "app/MainWindow.h"

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <variant>

#include "app/CommandBusy.h"
#include "app/ControlIds.h"
#include "app/ScanEndBox.h"
#include "app/WideText.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/ErrorText.h"
#include "lib/ExtendedPath.h"
#include "lib/OpenableName.h"
#include "repair/Deletion.h"
#include "repair/FixCommand.h"
#include "repair/FixRun.h"
#include "repair/JournalReader.h"
#include "repair/JournalWriter.h"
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
    // The messages paint a label held back since the last frame.
    if (labelBehind_) setFolderText();
    ui::Application::current().processMessagesFor(kPumpSliceMs);
    labelBehind_ = false;
  }

  bool stopRequested() override { return form_.commandStopRequested(); }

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

  void setFolderText() { form_.busyLabel.setText(folderShown_); }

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
};

MainWindow::MainWindow()
    : Form({ids::kMainWindowClass, L"Kestrin", {292, 214}, {675, 457}, L"Tahoma", -11}),
      folderLabel(ids::kFolderLabel, {12, 12, 30, 13}, kAnchorLeftTop, L"Folder", {}),
      folderBox(ids::kFolderBox, {48, 8, 504, 21}, kAnchorLeft | kAnchorTop | kAnchorRight),
      browseButton(ids::kBrowseButton, {550, 8, 22, 22}, kAnchorTop | kAnchorRight, L"\u00B7\u00B7\u00B7"),
      searchButton(ids::kSearchButton, {579, 8, 81, 37}, kAnchorTop | kAnchorRight, L"Begin &Search"),
      subfoldersBox(ids::kSubfoldersBox, {48, 32, 109, 17}, kAnchorLeftTop, L"Search Subfolders"),
      resultList(ids::kResultList, {12, 56, 648, 353}, kAnchorLeft | kAnchorTop | kAnchorRight | kAnchorBottom,
                 ResultColumns()),
      deleteButton(ids::kDeleteButton, {397, 419, 125, 29}, kAnchorRight | kAnchorBottom, L"Delete Selected Files"),
      unicodeBox(ids::kUnicodeBox, {172, 33, 185, 17}, kAnchorLeftTop, L"Flag Unicode Filenames as Invalid"),
      fixButton(ids::kFixButton, {533, 419, 125, 29}, kAnchorRight | kAnchorBottom, L"&Fix Selected Files"),
      lastAccessBox(ids::kLastAccessBox, {367, 33, 138, 17}, kAnchorLeftTop, L"Check Last Access Date"),
      busyPanel(ids::kBusyPanel, {32, 196, 537, 41}, kAnchorLeftTop, kBusyPanelColor),
      // Folder names may hold "&": shown as they are.
      busyLabel(ids::kBusyLabel, {16, 14, 425, 13}, kAnchorLeftTop, L"lbFolder", {.showAccelChar = false}),
      findInExplorerItem(ids::kFindInExplorerItem, L"Find in Explorer"),
      folderDatesWarning(ids::kFolderDatesWarning, {15, 416, 376, 33}, kAnchorLeft | kAnchorRight | kAnchorBottom,
                         L"Folders with invalid dates cannot be fixed; Windows does not have a way of setting folder "
                         L"dates manually.",
                         {.wordWrap = true, .textColor = kWarningColor}),
      propertiesItem(ids::kPropertiesItem, L"Properties"),
      cancelButton(ids::kCancelButton, {449, 8, 80, 25}, kAnchorLeftTop, L"Cancel"),
      copyItem(ids::kCopyItem, L"&Copy\tCtrl+C"),
      saveReportItem(ids::kSaveReportItem, L"&Save Report...\tCtrl+S"),
      undoLastFixItem(ids::kUndoLastFixItem, L"&Undo Last Fix\tCtrl+Z") {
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
  resultList.popupMenu = &rowMenu;
  addMenu(rowMenu);

  // The one gate of the commands: while one runs, a click that Windows queued before the lock took
  // its control, or a menu command, starts nothing. Only Cancel passes.
  const auto whenIdle = [this](void (MainWindow::*handler)()) {
    return [this, handler] {
      if (!scanning_) (this->*handler)();
    };
  };
  browseButton.onClick = whenIdle(&MainWindow::onBrowse);
  searchButton.onClick = whenIdle(&MainWindow::onSearch);
  deleteButton.onClick = whenIdle(&MainWindow::onDelete);
  fixButton.onClick = whenIdle(&MainWindow::onFix);
  cancelButton.onClick = [this] { onCancel(); };
  resultList.onSelectItem = [this] { onSelectionChanged(); };
  resultList.onGetText = [this](std::size_t row, int column) { return cellText(row, column); };
  rowMenu.onPopup = [this] { onRowMenuPopup(); };
  findInExplorerItem.onClick = whenIdle(&MainWindow::onFindInExplorer);
  propertiesItem.onClick = whenIdle(&MainWindow::onProperties);
  copyItem.onClick = whenIdle(&MainWindow::onCopy);
  saveReportItem.onClick = whenIdle(&MainWindow::onSaveReport);
  undoLastFixItem.onClick = whenIdle(&MainWindow::onUndoLastFix);
  resultList.onColumnClick = [this](int column) { onColumnClick(column); };
  resultList.onCellTip = [this](std::size_t row, int column) { return cellTip(row, column); };
  onDropPath = [this](const std::wstring& path) { onPathDropped(path); };
  acceptDrops();
  keyPreview = true;
  onKeyPress = [this](wchar_t& key) { onKeyTyped(key); };

  controlsCreated();
}

std::wstring MainWindow::cellText(std::size_t row, int column) {
  if (row >= table_.size() || column < 0 || column >= kColumnCount) return {};
  return ToWide(fs_.fromAnsi(table_.text(order_.tableRow(row), static_cast<Column>(column), fs_)));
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

bool MainWindow::commandStopRequested() const { return stopRequested_ || ui::Application::current().terminated(); }

void MainWindow::onCancel() {
  if (scanning_) stopRequested_ = true;
}

void MainWindow::onSearch() {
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

void MainWindow::deleteSelectedFiles() {
  // Nothing to walk: the list and its buttons stay exactly as they are.
  const std::size_t count = resultList.selectedCount();
  if (count == 0) return;
  Win32SystemMessages messages;
  CommandPanelProgress progress(*this, L"Deleting", count);
  // Read once, with the window locked: the lock holds the list while the reading and the walk let
  // the window handle its messages, so nothing can change the selection meanwhile.
  const std::vector<std::size_t> selected = selectedTableRows([&] { progress.stillWorking(); });
  const std::vector<std::size_t> deleted = DeleteSelectedEntries(table_, selected, fs_, messages, progress);
  // Unlocked first: the list's new selection then sets the buttons.
  progress.finish();
  showRowsAfterCommand(selected, deleted);
}

void MainWindow::onFix() {
  // Asked before anything else, so that a folder gone since its scan is said at once; the fix asks
  // again as it begins.
  if (!ProbeVolume(fs_, scanRoot())) {
    ui::ShowErrorMessage(handle(), AsciiToWide(kInvalidFolderMessage));
    return;
  }
  Win32SystemMessages messages;
  // Nothing is changed without a record: with no place for the journal, nothing is fixed.
  const SystemTime started = fs_.localTime();
  std::uint32_t error = 0;
  const std::optional<WideString> journalPath = DefaultJournalPath(fs_, started, error);
  if (!journalPath) {
    ui::ShowErrorMessage(handle(), L"No journal of the fix can be kept, so nothing was fixed: " +
                                       ToWide(fs_.fromAnsi(FailureText(error, messages))));
    return;
  }
  JournalWriter journal(fs_, *journalPath, scanRoot(), started, true);
  const FixOptions options{unicodeBox.checked(), lastAccessBox.checked()};
  CommandPanelProgress progress(*this, L"Fixing", resultList.selectedCount());
  // Read with the window locked, as the delete reads it.
  const std::vector<std::size_t> selected = selectedTableRows([&] { progress.stillWorking(); });
  const FixRun run = RunFix(fs_, messages, journal, table_, selected, options, progress);
  if (const auto made = journal.madePath()) {
    lastFixJournal_ = *made;
    lastFixChanges_ = journal.changes();
  }
  // Unlocked first: the list's new selection then sets the buttons.
  progress.finish();
  showRowsAfterCommand(selected, run.fixed);
  if (!run.volumeAnswered) {
    ui::ShowErrorMessage(handle(), AsciiToWide(kInvalidFolderMessage));
  } else if (run.journalNotMade) {
    // The journal's file is made with the first change: when it cannot be, nothing was changed.
    ui::ShowErrorMessage(handle(), L"No journal of the fix can be kept, so nothing was fixed: " +
                                       ToWide(fs_.fromAnsi(FailureText(*run.journalNotMade, messages))));
  }
}

namespace {

// The undo's UTF-8 texts (names among them) as the message box takes them.
std::wstring FromUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  std::wstring wide(static_cast<std::size_t>(MultiByteToWideChar(CP_UTF8, 0, text.data(), size, nullptr, 0)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, text.data(), size, wide.data(), static_cast<int>(wide.size()));
  return wide;
}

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
  if (!lastFixJournal_) return;
  const std::wstring question = L"Undo the last fix of " + std::to_wstring(lastFixChanges_) + L" changes?";
  if (!ui::ConfirmMessage(handle(), question)) return;
  Win32SystemMessages messages;
  const auto errorText = [&](std::uint32_t code) { return ToWide(fs_.fromAnsi(FailureText(code, messages))); };
  std::string bytes;
  if (const CallResult read = fs_.readFile(*lastFixJournal_, kJournalSizeLimit, bytes); !read) {
    ui::ShowErrorMessage(handle(), L"The fix was not undone: " + errorText(read.error()));
    return;
  }
  const auto journal = ReadJournal(bytes);
  if (const auto* problem = std::get_if<JournalProblem>(&journal)) {
    ui::ShowErrorMessage(handle(), L"The fix was not undone: line " + std::to_wstring(problem->line) + L" of " +
                                       ToWide(*lastFixJournal_) + L": " + AsciiToWide(problem->reason));
    return;
  }
  const std::size_t records = std::get<Journal>(journal).changes.size();
  CommandPanelProgress progress(*this, L"Undoing", records);
  const UndoOutcome outcome = UndoJournal(fs_, std::get<Journal>(journal), progress);
  progress.finish();
  // The user closed the window: the program ends, and says nothing more.
  if (ui::Application::current().terminated()) return;
  // A stopped undo can be taken up again: an undo of the same journal takes back the rest.
  if (!outcome.stopped) lastFixJournal_.reset();
  if (!outcome.failures.empty()) ui::ShowErrorMessage(handle(), UndoFailuresText(outcome, errorText));
  scan(lastScanFolder_, lastScanOptions_);
}

void MainWindow::onKeyTyped(wchar_t& key) {
  // Esc while a command runs: as Cancel.
  if (key == VK_ESCAPE && scanning_) {
    onCancel();
    key = 0;
    return;
  }
  constexpr wchar_t kCtrlA = 1;
  constexpr wchar_t kCtrlC = 3;
  constexpr wchar_t kCtrlS = 19;
  constexpr wchar_t kCtrlZ = 26;
  // Ctrl+A. On an empty list there is nothing to select and the buttons stay as they are.
  if (key == kCtrlA && !scanning_ && resultList.rowCount() > 0) resultList.selectAll();
  // Ctrl+C in the folder box copies its text, as in any edit box.
  if (key == kCtrlC && GetFocus() != folderBox.handle()) {
    onCopy();
    key = 0;
  }
  if (key == kCtrlS) {
    onSaveReport();
    key = 0;
  }
  // Ctrl+Z in the folder box undoes its typing, as in any edit box.
  if (key == kCtrlZ && GetFocus() != folderBox.handle()) {
    if (!scanning_) onUndoLastFix();
    key = 0;
  }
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
  const bool rowSelected = !scanning_ && resultList.selectedCount() > 0;
  findInExplorerItem.setEnabled(rowSelected);
  propertiesItem.setEnabled(rowSelected);
  copyItem.setEnabled(rowSelected);
  saveReportItem.setEnabled(!scanning_ && !table_.empty());
  undoLastFixItem.setEnabled(!scanning_ && lastFixJournal_.has_value());
}

void MainWindow::onSelectionChanged() {
  // The scan empties the list while the buttons are locked; their state comes back with the lock.
  if (scanning_) return;
  EnableGroup(resultList.selectedCount() > 0, {deleteButton.handle(), fixButton.handle()});
}

void MainWindow::onProperties() {
  // The row's exact path, not the text the list shows: in that text a character without an ANSI
  // form is a "?", which the shell module would take for a wildcard.
  const std::optional<std::size_t> row = firstSelectedTableRow();
  if (!row) return;
  if (const std::optional<WideString> path = shellPath(*row)) shell::ShowItemProperties(ToWide(*path), handle());
}

void MainWindow::onCopy() {
  if (scanning_) return;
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
  if (scanning_ || table_.empty()) return;
  const std::optional<ui::SaveChoice> choice =
      ui::AskSaveName(handle(), L"Kestrin report.csv", L"CSV files (*.csv)", L"*.csv", L"csv");
  if (!choice) return;
  // Every row, in the scan's order: what the console prints for the same folder and options.
  const std::string bytes = kUtf8ByteOrderMark + ReportCsv(table_, fs_);
  if (const DWORD error = ui::WriteFileWhole(choice->path, bytes, choice->replace)) {
    Win32SystemMessages messages;
    ui::ShowErrorMessage(handle(), ToWide(fs_.fromAnsi(ErrorText(static_cast<std::int32_t>(error), messages))));
  }
}

void MainWindow::onColumnClick(int column) {
  if (scanning_ || column < 0 || column >= kColumnCount || table_.empty()) return;
  SortKey key{static_cast<Column>(column), false};
  if (order_.key() && order_.key()->column == key.column) key.descending = !order_.key()->descending;
  // The selected entries stay selected wherever they move.
  const std::vector<std::size_t> selected = selectedTableRows();
  order_.sort(table_, key, fs_);
  resultList.showSortArrow(column, key.descending);
  resultList.resetRows(table_.size(), order_.shownRows(selected));
}

std::wstring MainWindow::cellTip(std::size_t row, int column) {
  if (scanning_ || row >= table_.size() || column < 0 || column >= kColumnCount) return {};
  const std::size_t tableRow = order_.tableRow(row);
  // The name as it is on disk: "?" in the list stands for any character the code page lacks.
  const auto shown = static_cast<Column>(column);
  if (shown == Column::Filename || shown == Column::Subfolder) return ToWide(table_.exactPath(tableRow));
  std::wstring text = cellText(row, column);
  return resultList.cutShort(column, text) ? text : std::wstring();
}

void MainWindow::onPathDropped(const std::wstring& path) {
  if (scanning_) return;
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
