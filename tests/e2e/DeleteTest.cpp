// "Delete Selected Files" as a person uses it: the confirmation box, the answers that change
// nothing, and a Yes that deletes exactly the selected entries. Each test scans a folder made anew
// for it, since deleting changes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Design.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/MessageDialog.h"
#include "driver/PendingClick.h"
#include "driver/Text.h"
#include "driver/Windows.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin::e2e {
namespace {

using kestrin::testing::Exists;
using kestrin::testing::FreshFolder;

class Delete : public ::testing::Test {
 protected:
  Delete() {
    const std::wstring hundred(100, L'd');
    entries = {
        folder.oldFile(L"a1975.txt"),
        folder.oldFile(L"b1975.txt"),
        folder.oldFolder(L"box1975"),
        folder.oldFile(L"c1975.txt"),
        folder.oldFile(L"locked1975.txt", FILE_ATTRIBUTE_READONLY),
        folder.oldFile(L"z1975.txt"),
        folder.oldFile(L"\u6f22\u5b57 1975.txt"),
        folder.oldFile(hundred + L"\\" + hundred + L"\\" + hundred + L"\\deep1975.txt"),
    };
  }

  void ScanFolder() {
    ASSERT_FALSE(app.Scan(folder.path()));
    ASSERT_EQ(app.list().RowCount(), static_cast<int>(entries.size()));
  }

  // The row that lists the entry at `fullPath`, by its Subfolder and Filename columns.
  int RowOf(const std::wstring& fullPath) const {
    std::wstring relative = fullPath.substr(folder.path().size());
    // The list shows names in their ANSI form.
    std::replace_if(
        relative.begin(), relative.end(), [](wchar_t c) { return c > 0xFF; }, L'?');
    const auto list = app.list();
    for (int row = 0; row < list.RowCount(); ++row) {
      if (list.Text(row, 1) + list.Text(row, 0) == relative) return row;
    }
    ADD_FAILURE() << "no row lists " << Narrow(relative);
    return -1;
  }
  std::wstring Notes(int row) const { return app.list().Text(row, 8); }

  void Select(const std::vector<std::wstring>& selected) {
    const auto list = app.list();
    for (const auto& entry : selected) list.Select(RowOf(entry), true);
    ASSERT_EQ(list.SelectedCount(), static_cast<int>(selected.size()));
    ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kDeleteButton)) != FALSE; }));
  }

  // Clicks "Delete Selected Files", lets `answer` deal with the box, and waits for the handler's end.
  template <class Answer>
  void DeleteAnswering(Answer&& answer) {
    PendingClick click(app.control(ids::kDeleteButton));
    const auto box = WaitForDialog(app.processId());
    ASSERT_TRUE(box) << "no confirmation box";
    answer(*box);
    EXPECT_TRUE(click.WaitDone()) << "the handler did not return after the box was answered";
    EXPECT_TRUE(WaitFor([&] { return DialogsOf(app.processId()).empty(); }));
  }

  void ExpectEveryEntryOnDisk() const {
    for (const auto& entry : entries) EXPECT_TRUE(Exists(entry)) << Narrow(entry);
  }

  FreshFolder folder{L"kestrin-e2e-delete"};
  std::vector<std::wstring> entries;  // in the order made above
  Kestrin app;
};

TEST_F(Delete, TheBoxAsksAboutTheSelectedRowsFolderRowsCountedAndNoChangesNothing) {
  ScanFolder();
  struct Case {
    std::vector<int> entries;
    const wchar_t* message;
  };
  const Case cases[] = {
      {{0}, L"Are you sure you wish to delete the 1 selected files?"},
      {{0, 2, 3}, L"Are you sure you wish to delete the 3 selected files?"},  // a folder among them
  };
  for (const Case& c : cases) {
    const auto list = app.list();
    for (int row : list.SelectedRows()) list.Select(row, false);
    std::vector<std::wstring> selected;
    for (int entry : c.entries) selected.push_back(entries[static_cast<std::size_t>(entry)]);
    Select(selected);
    const WindowLook before = app.Look();

    const auto box = app.Click(ids::kDeleteButton, L"No");

    ASSERT_TRUE(box) << "no confirmation box";
    EXPECT_EQ(box->title, L"Confirm");
    EXPECT_EQ(box->message, c.message);
    EXPECT_EQ(box->buttons, (std::vector<std::wstring>{L"Yes", L"No"}));
    EXPECT_EQ(box->icon, StandardIcon::kQuestion);
    const WindowLook after = app.Look();
    EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
    ExpectEveryEntryOnDisk();
  }
}

TEST_F(Delete, EscapeOrClosingTheBoxChangesNothing) {
  ScanFolder();
  Select({entries[0], entries[1]});
  const WindowLook before = app.Look();

  DeleteAnswering([](const MessageDialog& box) { PressKey(box.window, VK_ESCAPE); });
  EXPECT_EQ(app.Look(), before) << "after Escape:\n" << Describe(app.Look());

  // The close button of the box's caption.
  DeleteAnswering([](const MessageDialog& box) { PostMessageW(box.window, WM_SYSCOMMAND, SC_CLOSE, 0); });
  EXPECT_EQ(app.Look(), before) << "after closing:\n" << Describe(app.Look());
  ExpectEveryEntryOnDisk();
}

TEST_F(Delete, WithNoRowSelectedNeitherTheButtonNorDelAsksAnything) {
  ScanFolder();
  Select({entries[0]});
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kDeleteButton)) != FALSE; }));
  // A new search empties the selection, and the buttons follow it.
  ScanFolder();
  ASSERT_EQ(app.list().SelectedCount(), 0);
  EXPECT_FALSE(IsWindowEnabled(app.control(ids::kDeleteButton)));
  EXPECT_FALSE(IsWindowEnabled(app.control(ids::kFixButton)));
  const WindowLook before = app.Look();

  ClickToFocus(app.control(ids::kResultList));
  for (const int row : app.list().SelectedRows()) app.list().Select(row, false);
  ASSERT_EQ(app.list().SelectedCount(), 0);
  PressKey(app.control(ids::kResultList), VK_DELETE);
  EXPECT_FALSE(WaitForDialog(app.processId(), Millis{1500})) << "Del asked about nothing";
  EXPECT_EQ(app.Look().rows, before.rows);
  ExpectEveryEntryOnDisk();
}

TEST_F(Delete, YesDeletesExactlyTheSelectedEntriesAndNotesTheRefusals) {
  ScanFolder();
  const std::wstring& box = entries[2];
  const std::wstring& locked = entries[4];
  // Two adjacent files, the folder, the read-only file, the name without an ANSI form and the path
  // past 300 characters; "c1975.txt" and "z1975.txt" stay unselected.
  const std::vector<std::wstring> deletable{entries[0], entries[1], entries[6], entries[7]};
  std::vector<std::wstring> selected = deletable;
  selected.push_back(box);
  selected.push_back(locked);
  Select(selected);
  auto expectedRows = app.Look().rows;
  for (const auto& entry : deletable) {
    const auto listed = app.list().Row(RowOf(entry));
    expectedRows.erase(std::find(expectedRows.begin(), expectedRows.end(), listed));
  }

  const auto answered = app.Click(ids::kDeleteButton, L"Yes");

  ASSERT_TRUE(answered);
  // A delete that failed in part says so in a box, as the status line does.
  ASSERT_EQ(app.ShownBoxes().size(), 2u);
  EXPECT_EQ(app.ShownBoxes()[1].message, L"Deleted 4 of 6; 2 could not be deleted (see Notes).");
  EXPECT_EQ(app.OutcomeText(), L"Deleted 4 of 6; 2 could not be deleted (see Notes)");
  for (const auto& entry : deletable) EXPECT_FALSE(Exists(entry)) << Narrow(entry) << " is still there";
  for (const auto& entry : {entries[3], entries[5], box, locked}) EXPECT_TRUE(Exists(entry)) << Narrow(entry);
  EXPECT_TRUE(GetFileAttributesW(kestrin::testing::Extended(locked).c_str()) & FILE_ATTRIBUTE_READONLY);

  // The refused rows keep their places among the rest, each with the error text in its Notes,
  // and stay selected, so both buttons stay enabled.
  const auto list = app.list();
  ASSERT_EQ(list.RowCount(), static_cast<int>(expectedRows.size()));
  const std::vector<int> refused{RowOf(box), RowOf(locked)};
  EXPECT_EQ(list.SelectedRows(), refused);
  for (int row : refused) {
    const std::wstring notes = Notes(row);
    EXPECT_TRUE(notes.size() > 13 && notes.ends_with(L" (0x00000005)")) << Narrow(notes);
    expectedRows[static_cast<std::size_t>(row)][8] = notes;
  }
  EXPECT_EQ(list.Rows(), expectedRows) << Describe(list.Rows());
  EXPECT_TRUE(IsWindowEnabled(app.control(ids::kDeleteButton)));
  EXPECT_TRUE(IsWindowEnabled(app.control(ids::kFixButton)));
}

}  // namespace
}  // namespace kestrin::e2e
