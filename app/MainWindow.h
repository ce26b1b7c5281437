// The main form module: the one window of the program, its controls as designed, and the
// handlers that the controls start.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bindings/win32/Win32FileSystem.h"
#include "scan/FolderScan.h"
#include "scan/ResultTable.h"
#include "scan/RowOrder.h"
#include "ui/CommandGate.h"
#include "ui/Form.h"
#include "ui/ListView.h"
#include "ui/Panel.h"
#include "ui/PopupMenu.h"
#include "ui/StandardControls.h"

namespace kestrin {

class MainWindow : public ui::Form {
 public:
  MainWindow();

  ui::Label folderLabel;
  ui::Edit folderBox;
  ui::Button browseButton;
  ui::Button searchButton;
  ui::CheckBox subfoldersBox;
  ui::ReportListView resultList;
  ui::Button deleteButton;
  ui::CheckBox unicodeBox;
  ui::Button fixButton;
  ui::CheckBox lastAccessBox;
  ui::Panel busyPanel;
  ui::Label busyLabel;
  ui::PopupMenu rowMenu;
  ui::MenuItem findInExplorerItem;
  ui::Label folderDatesWarning;
  ui::MenuItem propertiesItem;
  ui::Button cancelButton;  // on the busy panel: stops the command that runs
  ui::MenuItem copyItem;
  ui::MenuItem saveReportItem;
  ui::MenuItem undoLastFixItem;
  ui::MenuItem undoFromJournalItem;
  // The status line under the list: the rows listed and selected, and what the last command did.
  ui::Label rowCountLabel;
  ui::Label outcomeLabel;

  void onSearch();
  void onBrowse();
  void onDelete();
  void onFix();
  void onKeyTyped(wchar_t& key);
  // Enter in the folder box, F5, Del in the list, Alt+O; true when the key was taken.
  bool onKeyPressed(WPARAM key, bool alt);
  void onFindInExplorer();
  void onRowMenuPopup();
  void onSelectionChanged();
  void onProperties();
  void onCancel();
  void onCopy();
  void onSaveReport();
  // "Undo Last Fix" and Ctrl+Z: the last fix made in this window that changed something taken back
  // from its journal, once the user confirmed it, then the scanned folder scanned again with the
  // same options, so that the list shows the entries as they are.
  void onUndoLastFix();
  // "Undo a Fix from a Journal...": a journal chosen in the open dialog, which starts in the
  // journals' folder, undone as the last fix is.
  void onUndoFromJournal();
  void onColumnClick(int column);
  std::wstring cellTip(std::size_t row, int column);
  void onPathDropped(const std::wstring& path);

  // The delete command once the user confirmed it: the selected rows' entries deleted, the list
  // showing what is left. Apart from its box for the benchmark, which times it without a person.
  void deleteSelectedFiles();

  // For measuring: given the scan's own observer, an observer that passes every call on to it (and
  // times them); the scan then reports to that one. Nothing in the program sets it.
  std::function<std::unique_ptr<ScanObserver>(ScanObserver& window)> wrapScanObserver;

  // The rows of the list, for measuring.
  const ResultTable& results() const { return table_; }
  // The order the list shows the rows in.
  const RowOrder& rowOrder() const { return order_; }

 private:
  class ScanProgress;
  class CommandBusy;
  class CommandPanelProgress;

  // Whether the command that runs should stop after the entry in hand: the user pressed Cancel or
  // Esc, or closed the window (the program ends once the command has returned).
  bool commandStopRequested() const;

  // The scanned folder, ending in a backslash, as the rows' paths begin; empty before the first
  // scan that passed its volume probe.
  const WideString& scanRoot() const { return table_.root(); }
  std::wstring cellText(std::size_t row, int column);
  // The table rows of the selected list rows, ascending, as the commands take them; `between` as
  // for ReportListView::selectedRows.
  std::vector<std::size_t> selectedTableRows(const std::function<void()>& between = {}) const;
  // The table row of the selected list row that is highest on the list.
  std::optional<std::size_t> firstSelectedTableRow() const;
  // The plain path that reaches row `row`'s entry and no other, for the shell; where none does,
  // the user is told and nothing is given.
  std::optional<WideString> shellPath(std::size_t row);
  // After a command removed `removedRows` from the table (both lists ascending table rows, as
  // indices from before the command): the list shows the rows that stayed in the order shown,
  // told its new count once; the rows that were selected and stayed are selected again, and the
  // buttons follow the selection.
  void showRowsAfterCommand(const std::vector<std::size_t>& selectedBefore,
                            const std::vector<std::size_t>& removedRows);

  // Scans `folder` with `options` as "Begin Search" does.
  void scan(const WideString& folder, const ScanOptions& options);
  // Reads the journal at `path`, asks the user with its folder, its path and its count of
  // changes, and undoes it; then scans the listed folder again when the list shows entries of the
  // journal's folder. `lastFix` words the question for "Undo Last Fix".
  void undoJournal(const WideString& path, bool lastFix);
  // Fix and Delete enabled only with rows selected, and the status line's count of rows.
  void showSelectionState();
  // What the last command did, on the status line; with `box`, in a box as well (a command that
  // was stopped or failed in part must not pass for a whole one).
  void showOutcome(const std::wstring& text, bool box);
  // The folder of the journals, whether or not it exists.
  std::optional<WideString> journalFolder();

  Win32FileSystem fs_;
  // The last scan's folder as typed and its options, which the scan after an undo takes again.
  WideString lastScanFolder_;
  ScanOptions lastScanOptions_;
  // The journal of the last fix that changed something: made in this window, or at the start the
  // newest journal in the journals' folder; nothing once it has been undone here.
  std::optional<WideString> lastFixJournal_;
  // The folder where the last report went in this run; none before the first.
  std::wstring lastReportFolder_;
  ResultTable table_;  // the list's rows: the list view only shows them
  RowOrder order_;     // list row -> table row: the scan's order, or a column's
  // Every command starts through the gate, which owns the busy state: while one runs, a click that
  // Windows queued before the lock took its control, a menu command or a key starts nothing (the
  // command lets the window handle its messages, and the lock can be got round: a control that had
  // the focus is disabled, so the focus lands on the form, where Ctrl+A still reaches the list).
  ui::CommandGate gate_;
};

}  // namespace kestrin
