// "Fix Selected Files" as a person uses it: select rows, click the button, and find the rows gone
// and the files changed on disk; rows whose repair failed stay with their Notes and selection.
// Each test makes its files fresh, since the command changes them.
#include <windows.h>
// After windows.h, which they need.
#include <dlgs.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "Design.h"
#include "FixFolder.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/MessageDialog.h"
#include "driver/OtherWindow.h"
#include "driver/PendingClick.h"
#include "driver/PopupMenu.h"
#include "driver/SlowMotion.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

constexpr Stamp k1975{1975, 6, 15};
constexpr Stamp k2099{2099, 1, 2};
constexpr Stamp kFine{2006, 3, 5};

class Fix : public ::testing::Test {
 protected:
  // Whether "Delete Selected Files" and "Fix Selected Files" are enabled.
  std::pair<bool, bool> Buttons() const {
    return {IsWindowEnabled(app.control(ids::kDeleteButton)) != FALSE,
            IsWindowEnabled(app.control(ids::kFixButton)) != FALSE};
  }
  // The row whose Filename is `name`, or -1.
  int RowOf(const std::wstring& name) const {
    const auto list = app.list();
    for (int row = 0; row < list.RowCount(); ++row) {
      if (list.Text(row, kFilenameColumn) == name) return row;
    }
    return -1;
  }
  std::vector<std::wstring> Filenames() const {
    std::vector<std::wstring> names;
    for (const auto& row : app.list().Rows()) names.push_back(row.at(kFilenameColumn));
    return names;
  }
  // Every row selected with Ctrl+A and fixed, with no box shown.
  void FixEveryRow() {
    PressChord(app.control(ids::kResultList), {VK_CONTROL, 'A'});
    ASSERT_TRUE(WaitFor([&] { return Buttons() == std::pair(true, true); }));
    ASSERT_FALSE(app.Click(ids::kFixButton));
    ASSERT_EQ(app.list().RowCount(), 0);
  }
  // Ctrl+Z in the list (in the folder box it undoes the typing), its question answered Yes; the
  // question, empty when none was asked.
  std::wstring UndoWithCtrlZ() {
    ClickToFocus(app.control(ids::kResultList));
    PressChord(app.control(ids::kResultList), {VK_CONTROL, 'Z'});
    const auto question = WaitForDialog(app.processId());
    if (!question) return {};
    const std::wstring message = question->Message();
    question->Press(L"Yes");
    return message;
  }
  void SelectByName(std::initializer_list<const wchar_t*> names) {
    for (const wchar_t* name : names) {
      const int row = RowOf(name);
      ASSERT_GE(row, 0) << Narrow(name) << " is not listed";
      app.list().Select(row, true);
    }
  }

  Kestrin app;
};

TEST_F(Fix, FixedRowsLeaveTheListAndFailedOnesStayWithTheirNotesAndSelection) {
  FixFolder folder(L"FixedAndFailed");
  folder.File(L"a1975.txt", k1975, k1975);
  folder.File(L"b2099.txt", k2099, kFine);
  folder.File(L"nb\u00A0space.txt", kFine, kFine);
  // The name the cleaning gives is taken: that rename fails.
  folder.File(L"nbspace.txt", kFine, kFine);
  folder.File(L"held1975.txt", k1975, kFine);
  folder.File(L"unselected2099.txt", k2099, kFine);
  folder.File(L"good.txt", kFine, kFine);
  // A file a viewer holds open is re-dated all the same.
  HeldOpen viewer(L"\\\\?\\" + folder.path() + L"\\held1975.txt");
  ASSERT_TRUE(viewer.held());

  ASSERT_FALSE(app.Scan(folder.path()));
  std::vector<std::wstring> listed = Filenames();
  std::sort(listed.begin(), listed.end());
  ASSERT_EQ(listed, (std::vector<std::wstring>{L"a1975.txt", L"b2099.txt", L"held1975.txt", L"nb\u00A0space.txt",
                                               L"unselected2099.txt"}));
  SelectByName({L"a1975.txt", L"b2099.txt", L"nb\u00A0space.txt", L"held1975.txt"});
  ASSERT_TRUE(WaitFor([&] { return Buttons() == std::pair(true, true); }));
  // The rows that stay keep their order.
  std::vector<std::wstring> staying;
  for (const auto& name : Filenames()) {
    if (name == L"nb\u00A0space.txt" || name == L"unselected2099.txt") staying.push_back(name);
  }

  // A fix that failed in part says so in a box, as the status line does, with its journal.
  const auto box = app.Click(ids::kFixButton);
  ASSERT_TRUE(box) << "nothing said that a row could not be fixed";
  EXPECT_TRUE(box->message.starts_with(L"Fixed 3 of 4; 1 could not be fixed (see Notes). Journal: ") &&
              box->message.ends_with(L".txt."))
      << Narrow(box->message);
  EXPECT_EQ(app.OutcomeText() + L".", box->message);
  EXPECT_EQ(app.RowCountText(), L"2 rows listed, 1 selected");

  const auto list = app.list();
  EXPECT_EQ(Filenames(), staying);
  const int failed = RowOf(L"nb\u00A0space.txt");
  ASSERT_GE(failed, 0);
  const std::wstring notes = list.Text(failed, kNotesColumn);
  // The rename's failure, and the name that was taken.
  EXPECT_TRUE(notes.starts_with(L"Invalid or invisible characters in name.  ") &&
              notes.ends_with(L"; the new name \"nbspace.txt\" is taken"))
      << "the rename's failure: " << Narrow(notes);
  EXPECT_EQ(list.Text(RowOf(L"unselected2099.txt"), kNotesColumn), L"");
  EXPECT_EQ(list.SelectedRows(), std::vector<int>{failed}) << "the failed row keeps its selection";
  EXPECT_TRUE(WaitFor([&] { return Buttons() == std::pair(true, true); })) << "a row is still selected";

  // On disk: the times rebuilt, the taken name left alone, the others as they were.
  for (const wchar_t* name : {L"a1975.txt", L"b2099.txt", L"held1975.txt"}) {
    const auto times = folder.TimesOf(name);
    ASSERT_TRUE(times) << Narrow(name);
    EXPECT_TRUE(IsPlausible(times->lastWrite)) << Narrow(name);
    EXPECT_TRUE(IsPlausible(times->lastAccess)) << Narrow(name);
  }
  EXPECT_EQ(folder.TimesOf(L"b2099.txt")->lastAccess.wYear, kFine.year) << "a valid last access is kept";
  EXPECT_EQ(folder.TimesOf(L"b2099.txt")->lastWrite.wYear, kFine.year) << "the last write from the valid one";
  EXPECT_TRUE(folder.Exists(L"nb\u00A0space.txt"));
  EXPECT_TRUE(folder.Exists(L"nbspace.txt"));
  EXPECT_EQ(folder.TimesOf(L"unselected2099.txt")->lastWrite.wYear, k2099.year);

  // Once the name is free, the row is fixed too; then nothing is selected and both buttons are
  // disabled.
  viewer.Release();
  ASSERT_TRUE(DeleteFileW((L"\\\\?\\" + folder.path() + L"\\nbspace.txt").c_str()));
  EXPECT_FALSE(app.Click(ids::kFixButton));
  EXPECT_TRUE(app.OutcomeText().starts_with(L"Fixed 1 of 1. Journal: ")) << Narrow(app.OutcomeText());
  EXPECT_TRUE(WaitFor([&] { return app.RowCountText() == L"1 row listed"; })) << Narrow(app.RowCountText());
  EXPECT_EQ(Filenames(), std::vector<std::wstring>{L"unselected2099.txt"});
  EXPECT_EQ(app.list().SelectedCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return Buttons() == std::pair(false, false); }));
  EXPECT_TRUE(folder.Exists(L"nbspace.txt"));
  EXPECT_FALSE(folder.Exists(L"nb\u00A0space.txt"));
}

TEST_F(Fix, UnicodeNamesMoveToTheirShortNamesWithTheOptionOn) {
  FixFolder folder(L"ShortNames");
  folder.File(L"\u65E5\u672C.txt", kFine, kFine);
  folder.File(L"\u0142\u00F3d\u017A.txt", kFine, kFine);
  app.SetChecked(ids::kUnicodeBox, true);
  ASSERT_FALSE(app.Scan(folder.path()));
  const auto rows = app.list().Rows();
  ASSERT_EQ(rows.size(), 2u) << Describe(rows);
  std::vector<std::wstring> shortNames;
  for (const auto& row : rows) {
    EXPECT_NE(row[kFilenameColumn].find(L'?'), std::wstring::npos) << Narrow(row[kFilenameColumn]);
    ASSERT_FALSE(row[kDosFilenameColumn].empty()) << Narrow(row[kFilenameColumn]);
    shortNames.push_back(row[kDosFilenameColumn]);
  }

  PressChord(app.control(ids::kResultList), {VK_CONTROL, 'A'});
  ASSERT_TRUE(WaitFor([&] { return Buttons() == std::pair(true, true); }));
  EXPECT_FALSE(app.Click(ids::kFixButton));

  EXPECT_EQ(app.list().RowCount(), 0);
  EXPECT_TRUE(WaitFor([&] { return Buttons() == std::pair(false, false); }));
  std::vector<std::wstring> names = folder.Names();
  std::sort(names.begin(), names.end());
  std::sort(shortNames.begin(), shortNames.end());
  EXPECT_EQ(names, shortNames) << "the short names are the files' own names now";
  // A second scan finds nothing left to do.
  const auto box = app.Scan(folder.path());
  ASSERT_TRUE(box);
  EXPECT_EQ(box->message, L"No problems were detected!");
}

// Ctrl+Z after a fix: one question, then every name and time as before the fix, and the list
// showing the scan of the folder again.
TEST_F(Fix, CtrlZTakesBackTheLastFixAndTheListShowsTheScanAgain) {
  FixFolder folder(L"Undone");
  folder.File(L"a1975.txt", k1975, k1975);
  folder.File(L"nb\u00A0space.txt", kFine, kFine);
  folder.File(L"good.txt", kFine, kFine);
  std::vector<std::wstring> namesBefore = folder.Names();
  std::sort(namesBefore.begin(), namesBefore.end());
  ASSERT_FALSE(app.Scan(folder.path()));
  const auto rowsBefore = app.list().Rows();
  ASSERT_EQ(rowsBefore.size(), 2u) << Describe(rowsBefore);

  ASSERT_NO_FATAL_FAILURE(FixEveryRow());
  ASSERT_TRUE(folder.Exists(L"nbspace.txt"));
  ASSERT_TRUE(IsPlausible(folder.TimesOf(L"a1975.txt")->lastWrite));

  // The question names the folder and the journal the status line named.
  const std::wstring fixed = app.OutcomeText();
  ASSERT_TRUE(fixed.starts_with(L"Fixed 2 of 2. Journal: ")) << Narrow(fixed);
  const std::wstring journal = fixed.substr(fixed.find(L": ") + 2);
  ASSERT_EQ(UndoWithCtrlZ(), L"Undo the last fix of 2 changes in " + folder.path() + L"\\?\n\nJournal: " + journal);

  EXPECT_TRUE(WaitFor([&] { return app.list().Rows() == rowsBefore; })) << "the list after the undo:\n"
                                                                        << Describe(app.list().Rows());
  std::vector<std::wstring> namesAfter = folder.Names();
  std::sort(namesAfter.begin(), namesAfter.end());
  EXPECT_EQ(namesAfter, namesBefore);
  EXPECT_EQ(folder.TimesOf(L"a1975.txt")->lastWrite.wYear, k1975.year);
  EXPECT_EQ(folder.TimesOf(L"a1975.txt")->lastAccess.wYear, k1975.year);
  EXPECT_TRUE(DialogsOf(app.processId()).empty()) << "nothing failed, so no box";
  EXPECT_EQ(app.OutcomeText(), L"Undid 2 of 2 changes");

  // Taken back, the fix cannot be undone twice: Ctrl+Z asks nothing.
  PressChord(app.control(ids::kResultList), {VK_CONTROL, 'Z'});
  EXPECT_FALSE(WaitForDialog(app.processId(), Millis{1500})) << "a second question";
}

// "Undo a Fix from a Journal...": the open dialog starts in the journals' folder, where the name
// alone of the fix's journal finds it; the same question as Ctrl+Z's, then the files as before.
TEST_F(Fix, AJournalChosenInTheDialogIsUndone) {
  FixFolder folder(L"UndoneFromJournal");
  folder.File(L"a1975.txt", k1975, k1975);
  folder.File(L"nb\u00A0space.txt", kFine, kFine);
  ASSERT_FALSE(app.Scan(folder.path()));
  ASSERT_NO_FATAL_FAILURE(FixEveryRow());
  const std::wstring fixed = app.OutcomeText();
  ASSERT_TRUE(fixed.starts_with(L"Fixed 2 of 2. Journal: ")) << Narrow(fixed);
  const std::wstring journal = fixed.substr(fixed.find(L": ") + 2);
  // Another folder listed meanwhile: the undo acts on the journal's folder all the same.
  FixFolder other(L"UndoneFromJournalOther");
  other.File(L"b2099.txt", k2099, kFine);
  ASSERT_FALSE(app.Scan(other.path()));
  const auto otherRows = app.list().Rows();

  // The popup's item, the journal's name typed in the dialog, and Yes to the question.
  const auto undoFromTheDialog = [&] {
    const RECT row = app.list().RowRect(0);
    ClickAt(app.control(ids::kResultList), POINT{row.left + 20, row.bottom + 30}, VK_RBUTTON);
    ASSERT_TRUE(WaitForPopup(app.processId(), app.probe()));
    ASSERT_TRUE(ChoosePopupItemByKey(app.processId(), L'j'));
    HWND dialog = nullptr;
    ASSERT_TRUE(WaitFor([&] {
      const auto shown = DialogsOf(app.processId());
      dialog = shown.empty() ? nullptr : shown.front();
      return dialog != nullptr;
    })) << "no open dialog";
    // The file name box of the dialog (an edit box, or the edit box of a combo box): the name
    // alone, as in the journals' folder.
    HWND nameBox = GetDlgItem(dialog, edt1);
    if (nameBox == nullptr) {
      for (HWND child : DescendantsOf(GetDlgItem(dialog, cmb13))) {
        if (ClassOf(child) == L"Edit") nameBox = child;
      }
    }
    ASSERT_NE(nameBox, nullptr);
    SendMessageW(nameBox, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(journal.substr(journal.rfind(L'\\') + 1).c_str()));
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
    ASSERT_TRUE(WaitFor([&] { return !IsWindow(dialog) || !IsWindowVisible(dialog); })) << "the dialog stayed open";
    const auto question = WaitForDialog(app.processId());
    ASSERT_TRUE(question) << "no question";
    EXPECT_EQ(question->Message(), L"Undo the fix of 2 changes in " + folder.path() + L"\\?\n\nJournal: " + journal);
    question->Press(L"Yes");
  };
  ASSERT_NO_FATAL_FAILURE(undoFromTheDialog());

  EXPECT_TRUE(WaitFor([&] { return app.OutcomeText() == L"Undid 2 of 2 changes"; })) << Narrow(app.OutcomeText());
  EXPECT_TRUE(folder.Exists(L"nb\u00A0space.txt"));
  EXPECT_EQ(folder.TimesOf(L"a1975.txt")->lastWrite.wYear, k1975.year);
  EXPECT_EQ(app.list().Rows(), otherRows) << "the list of the other folder is not scanned again";

  // The same journal again: nothing changes, and the status line says so rather than "Undid".
  ASSERT_NO_FATAL_FAILURE(undoFromTheDialog());
  EXPECT_TRUE(WaitFor([&] {
    return app.OutcomeText() == L"Nothing was left to undo: every change was undone already.";
  })) << Narrow(app.OutcomeText());
  EXPECT_TRUE(folder.Exists(L"nb\u00A0space.txt"));
}

// A search refused between the fix and its undo (a folder that is not there) changes nothing: the
// undo scans the fix's folder again, not the refused one.
TEST_F(Fix, TheUndoScansTheFixedFolderAgainAfterARefusedSearch) {
  FixFolder folder(L"UndoneAfterRefusal");
  folder.File(L"a1975.txt", k1975, k1975);
  ASSERT_FALSE(app.Scan(folder.path()));
  const auto rowsBefore = app.list().Rows();
  ASSERT_EQ(rowsBefore.size(), 1u) << Describe(rowsBefore);
  ASSERT_NO_FATAL_FAILURE(FixEveryRow());

  const auto refused = app.Scan(folder.path() + L"\\no such folder\\");
  ASSERT_TRUE(refused) << "no box for a folder that is not there";
  EXPECT_EQ(refused->message, L"The specified folder name is not valid, or is not available");

  ASSERT_FALSE(UndoWithCtrlZ().empty()) << "no question after Ctrl+Z";
  EXPECT_TRUE(WaitFor([&] { return app.list().Rows() == rowsBefore; })) << "the list after the undo:\n"
                                                                        << Describe(app.list().Rows());
  EXPECT_EQ(folder.TimesOf(L"a1975.txt")->lastWrite.wYear, k1975.year);
  EXPECT_TRUE(DialogsOf(app.processId()).empty()) << "nothing failed, so no box";
}

TEST_F(Fix, NoCommandRunsDuringAScanEvenAfterTheWindowWasLeftAndCameBack) {
  // Broken files of this test's own, read first, then the fixture's long tree through a link: rows
  // are listed while the scan goes on. Written fresh, since a command that ran would repair them.
  std::vector<std::wstring> brokenNames;
  for (int number = 0; number < 20; ++number) {
    brokenNames.push_back(L"broken" + std::to_wstring(number / 10) + std::to_wstring(number % 10) + L".txt");
  }
  const FreshFiles broken(FixturePath(L"busy"), brokenNames, k2099, kFine);
  app.SetFolder(broken.folder());
  HWND panel = app.control(ids::kBusyPanel);
  // From before the click on, the scan reads a few entries between two of its pumps, however fast
  // the machine: it still runs at every step below, and it cannot end before rows are seen.
  std::optional<SlowMotion> slow;
  slow.emplace(app.main());
  PendingClick scan(app.control(ids::kSearchButton));
  ASSERT_TRUE(
      WaitFor([&] { return scan.Done() || (IsWindowVisible(panel) && app.list().RowCount() > 0); }, kScanPatience));
  ASSERT_FALSE(scan.Done()) << "the scan ended before rows showed; make the linked tree larger";

  // Away to another window and back: the control that had the focus is disabled, so the focus
  // lands on the form, where Ctrl+A would reach the list.
  {
    OtherWindow other;
    BringToFront(other.window());
  }
  BringToFront(app.main());
  PressChord(app.main(), {VK_CONTROL, 'A'});
  const SIZE fix = ClientSize(app.control(ids::kFixButton));
  ClickAt(app.control(ids::kFixButton), POINT{fix.cx / 2, fix.cy / 2});
  // A message sent now is answered at the next pump, one sent after it at the pump after: by then
  // the keys and the click, queued before either, have been handled.
  SendOrThrow(app.main(), WM_NULL);
  SendOrThrow(app.main(), WM_NULL);
  ASSERT_FALSE(scan.Done()) << "the scan ended before the keys and the click were handled";
  EXPECT_EQ(app.list().SelectedCount(), 0);
  EXPECT_EQ(Buttons(), std::pair(false, false));
  slow.reset();
  ASSERT_TRUE(scan.WaitDone(kScanPatience));

  EXPECT_GT(app.list().RowCount(), 0);
  EXPECT_EQ(app.list().SelectedCount(), 0) << "nothing was selected";
  EXPECT_EQ(Buttons(), std::pair(false, false)) << "nothing was enabled";
  // Nothing was fixed: every broken file of the test is still listed and still broken.
  for (const auto& name : broken.names()) {
    const auto times = broken.TimesOf(name);
    ASSERT_TRUE(times) << Narrow(name);
    EXPECT_EQ(times->lastWrite.wYear, k2099.year) << Narrow(name);
    EXPECT_GE(RowOf(name), 0) << Narrow(name);
  }
}

}  // namespace
}  // namespace kestrin::e2e
