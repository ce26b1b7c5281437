// The selection of the list and what follows it: the two command buttons, Ctrl+A, the popup menu.
#include <windows.h>
// After windows.h, which it needs.
#include <gtest/gtest.h>
#include <shlobj.h>

#include <string>
#include <utility>

#include "Design.h"
#include "FixtureRows.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/PopupMenu.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

class Selection : public ::testing::Test {
 protected:
  // Whether "Delete Selected Files" and "Fix Selected Files" are enabled.
  std::pair<bool, bool> Buttons() const {
    return {IsWindowEnabled(app.control(ids::kDeleteButton)) != FALSE,
            IsWindowEnabled(app.control(ids::kFixButton)) != FALSE};
  }
  // The program sets the two buttons one after the other; wait until both show the state.
  bool WaitForButtons(bool enabled) {
    return WaitFor([&] { return Buttons() == std::pair{enabled, enabled}; });
  }
  void ScanFixture() {
    ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
    ASSERT_GE(app.list().RowCount(), 3);
  }
  POINT RowPoint(int row) const {
    const RECT rect = app.list().RowRect(row);
    return POINT{rect.left + 20, (rect.top + rect.bottom) / 2};
  }

  Kestrin app;
};

TEST_F(Selection, CtrlATypedInTheFolderBoxSelectsEveryRowAndEnablesBothButtons) {
  ScanFixture();
  const std::wstring folder = app.Folder();
  ClickToFocus(app.control(ids::kFolderBox));
  PressChord(app.main(), {VK_CONTROL, 'A'});
  const auto list = app.list();
  EXPECT_TRUE(WaitFor([&] { return list.SelectedCount() == list.RowCount(); }))
      << list.SelectedCount() << " of " << list.RowCount() << " rows selected";
  EXPECT_TRUE(WaitForButtons(true));
  EXPECT_EQ(app.Folder(), folder) << "Ctrl+A types nothing into the folder box";
  EXPECT_EQ(FocusOfThreadOf(app.main()), app.control(ids::kFolderBox));
}

TEST_F(Selection, CtrlAOnAnEmptyListChangesNothing) {
  ClickToFocus(app.control(ids::kFolderBox));
  const WindowLook before = app.Look();
  PressChord(app.main(), {VK_CONTROL, 'A'});
  // Keys are handled in order: once the "x" typed after it has arrived, Ctrl+A has been handled.
  PressKey(app.main(), 'X');
  ASSERT_TRUE(WaitFor([&] { return app.Folder() == L"x"; })) << Narrow(app.Folder());
  WindowLook after = app.Look();
  for (auto& control : after.controls) {
    if (control.id == ids::kFolderBox) control.text.clear();
  }
  EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
}

TEST_F(Selection, BothButtonsFollowTheSelectionUntilTheLastRowIsDeselected) {
  ScanFixture();
  const auto list = app.list();
  EXPECT_EQ(Buttons(), std::pair(false, false));
  list.Select(0, true);
  EXPECT_TRUE(WaitForButtons(true));
  list.Select(2, true);
  list.Select(0, false);
  EXPECT_TRUE(WaitForButtons(true)) << "row 2 is still selected";
  list.Select(2, false);
  EXPECT_TRUE(WaitForButtons(false)) << "the last selected row was deselected";
}

TEST_F(Selection, ClickingARowSelectsItAndCtrlClickingItAgainDeselectsIt) {
  ScanFixture();
  const auto list = app.list();
  const auto selectedAre = [&](std::vector<int> rows) { return WaitFor([&] { return list.SelectedRows() == rows; }); };
  ClickAt(list.window(), RowPoint(1));
  EXPECT_TRUE(selectedAre({1}));
  EXPECT_TRUE(WaitForButtons(true));
  ClickAt(list.window(), RowPoint(2), VK_LBUTTON, {VK_CONTROL});
  EXPECT_TRUE(selectedAre({1, 2}));
  ClickAt(list.window(), RowPoint(1), VK_LBUTTON, {VK_CONTROL});
  EXPECT_TRUE(selectedAre({2}));
  EXPECT_EQ(Buttons(), std::pair(true, true));
  ClickAt(list.window(), RowPoint(2), VK_LBUTTON, {VK_CONTROL});
  EXPECT_TRUE(selectedAre({}));
  EXPECT_TRUE(WaitForButtons(false));
}

TEST_F(Selection, RowsSelectedBeforeAScanLeaveBothButtonsDisabledAfterIt) {
  ScanFixture();
  app.list().Select(0, true);
  ASSERT_TRUE(WaitForButtons(true));
  ScanFixture();
  EXPECT_EQ(app.list().SelectedCount(), 0) << "the new rows are not selected";
  EXPECT_EQ(Buttons(), std::pair(false, false)) << "the buttons follow the selection, which the scan emptied";
}

TEST_F(Selection, AltSPressesBeginSearch) {
  ClickToFocus(app.control(ids::kFolderBox));
  PressChord(app.main(), {VK_MENU, 'S'});
  // The folder box is empty, so the scan refuses it at once.
  const auto box = WaitForDialog(app.processId());
  ASSERT_TRUE(box) << "Alt+S started no scan";
  EXPECT_EQ(box->Message(), L"The specified folder name is not valid, or is not available");
  box->Press(L"Cancel");
  EXPECT_TRUE(WaitFor([&] { return DialogsOf(app.processId()).empty(); }));
}

// The popup menu of the list, opened with the right mouse button.
// Whether the journals' folder holds a fix's journal, from this test run or an earlier one.
bool AJournalIsKept() {
  wchar_t appData[MAX_PATH] = {};
  if (FAILED(SHGetFolderPathW(nullptr, CSIDL_LOCAL_APPDATA, nullptr, SHGFP_TYPE_CURRENT, appData))) return false;
  WIN32_FIND_DATAW found{};
  const HANDLE search = FindFirstFileW((std::wstring(appData) + L"\\Kestrin\\Journal\\fix-*.txt").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return false;
  FindClose(search);
  return true;
}

class PopupMenu : public Selection {
 protected:
  std::vector<ProbedMenuItem> RightClick(POINT at) {
    ClickAt(app.list().window(), at, VK_RBUTTON);
    auto items = WaitForPopup(app.processId(), app.probe());
    EXPECT_TRUE(ClosePopup(app.processId()));
    if (!items) ADD_FAILURE() << "no popup menu opened";
    return items.value_or(std::vector<ProbedMenuItem>{});
  }
  // Below the last row, where a right click hits no row.
  POINT EmptyArea() const {
    const SIZE size = ClientSize(app.list().window());
    return POINT{size.cx / 2, size.cy - 10};
  }
  // The two items for the selected row, then after a separator the report's: "Copy" for the
  // selected rows, "Save Report..." for every row; then after another "Undo Last Fix", enabled
  // exactly when a fix left a journal (in this run or an earlier one), and "Undo a Fix from a
  // Journal...".
  static void ExpectItems(const std::vector<ProbedMenuItem>& items, bool enabled, bool rowsListed = true) {
    ASSERT_EQ(items.size(), 8u);
    EXPECT_EQ(items[0].id, static_cast<UINT>(ids::kFindInExplorerItem));
    EXPECT_EQ(items[0].text, L"Find in Explorer");
    EXPECT_EQ(items[1].id, static_cast<UINT>(ids::kPropertiesItem));
    EXPECT_EQ(items[1].text, L"Properties");
    EXPECT_EQ(items[2].id, 0u);
    EXPECT_EQ(items[2].text, L"");
    EXPECT_EQ(items[3].id, static_cast<UINT>(ids::kCopyItem));
    EXPECT_EQ(items[3].text, L"&Copy\tCtrl+C");
    EXPECT_EQ(items[4].id, static_cast<UINT>(ids::kSaveReportItem));
    EXPECT_EQ(items[4].text, L"&Save Report...\tCtrl+S");
    for (const std::size_t i : {std::size_t{0}, std::size_t{1}, std::size_t{3}})
      EXPECT_EQ(items[i].enabled(), enabled) << Narrow(items[i].text);
    EXPECT_EQ(items[4].enabled(), rowsListed);
    EXPECT_EQ(items[5].id, 0u);
    EXPECT_EQ(items[6].id, static_cast<UINT>(ids::kUndoLastFixItem));
    EXPECT_EQ(items[6].text, L"&Undo Last Fix\tCtrl+Z");
    EXPECT_EQ(items[6].enabled(), AJournalIsKept());
    EXPECT_EQ(items[7].id, static_cast<UINT>(ids::kUndoFromJournalItem));
    EXPECT_EQ(items[7].text, L"Undo a Fix from a &Journal...");
    EXPECT_TRUE(items[7].enabled());
  }
};

TEST_F(PopupMenu, OnAnEmptyListHasBothItemsDisabled) { ExpectItems(RightClick(EmptyArea()), false, false); }

TEST_F(PopupMenu, WithRowsButNoneSelectedHasBothItemsDisabled) {
  ScanFixture();
  ExpectItems(RightClick(EmptyArea()), false);
  EXPECT_EQ(app.list().SelectedCount(), 0);
}

TEST_F(PopupMenu, OnASelectedRowHasBothItemsEnabled) {
  ScanFixture();
  app.list().Select(2, true);
  ExpectItems(RightClick(RowPoint(2)), true);
  EXPECT_EQ(app.list().SelectedRows(), std::vector<int>{2}) << "the popup changes nothing in the list";
}

TEST_F(PopupMenu, OpensFromTheKeyboardOnTheFocusedList) {
  ScanFixture();
  ClickAt(app.list().window(), RowPoint(3));
  ASSERT_TRUE(WaitFor([&] { return FocusOfThreadOf(app.main()) == app.list().window(); }));
  ASSERT_EQ(app.list().SelectedRows(), std::vector<int>{3});
  // Shift+F10 is the keyboard's right click.
  PressChord(app.main(), {VK_SHIFT, VK_F10});
  auto items = WaitForPopup(app.processId(), app.probe());
  EXPECT_TRUE(ClosePopup(app.processId()));
  ASSERT_TRUE(items) << "Shift+F10 opened no popup menu";
  ExpectItems(*items, true);
}

TEST_F(PopupMenu, FollowsTheSelectionEachTimeItOpens) {
  ScanFixture();
  app.list().Select(1, true);
  ExpectItems(RightClick(RowPoint(1)), true);
  app.list().Select(1, false);
  ExpectItems(RightClick(EmptyArea()), false);
}

}  // namespace
}  // namespace kestrin::e2e
