// The keys a Windows user reaches for, and the status line that counts the rows: Enter in the
// folder box searches, F5 searches again, Del deletes the selected rows after the button's
// question, and the access keys reach the folder box and the check boxes.
#include <gtest/gtest.h>

#include <string>

#include "Design.h"
#include "FixFolder.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/MessageDialog.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

constexpr Stamp kOld{1975, 6, 15};
constexpr Stamp kFuture{2099, 1, 2};
constexpr Stamp kValid{2006, 3, 5};

int ListedRow(const Kestrin& app, const std::wstring& name) {
  const auto list = app.list();
  for (int row = 0; row < list.RowCount(); ++row) {
    if (list.Text(row, kFilenameColumn) == name) return row;
  }
  return -1;
}

bool CommandButtonsEnabled(const Kestrin& app) {
  return IsWindowEnabled(app.control(ids::kDeleteButton)) || IsWindowEnabled(app.control(ids::kFixButton));
}

TEST(Keys, EnterSearchesF5SearchesAgainAndDelDeletesTheSelectedRows) {
  Kestrin app;
  FixFolder folder(L"Keys");
  folder.File(L"a1975.txt", kOld, kOld);
  folder.File(L"b2099.txt", kFuture, kValid);
  folder.File(L"good.txt", kValid, kValid);
  EXPECT_EQ(app.RowCountText(), L"") << "nothing is counted before a search";

  // Alt+O reaches the folder box, where Enter searches the folder typed.
  PressChord(app.main(), {VK_MENU, 'O'});
  ASSERT_TRUE(WaitFor([&] { return FocusOfThreadOf(app.main()) == app.control(ids::kFolderBox); }))
      << "Alt+O did not reach the folder box";
  app.SetFolder(folder.path());
  PressKey(app.control(ids::kFolderBox), VK_RETURN);
  ASSERT_TRUE(WaitFor([&] { return app.RowCountText() == L"2 rows listed"; })) << Narrow(app.RowCountText());
  EXPECT_EQ(app.list().RowCount(), 2);
  EXPECT_FALSE(CommandButtonsEnabled(app)) << "nothing is selected";

  // F5 searches again: a file broken since is listed.
  folder.File(L"c1975.txt", kOld, kOld);
  PressKey(app.main(), VK_F5);
  ASSERT_TRUE(WaitFor([&] { return app.RowCountText() == L"3 rows listed"; })) << Narrow(app.RowCountText());

  // Del in the list: the button's question, then the row gone.
  const int row = ListedRow(app, L"a1975.txt");
  ASSERT_GE(row, 0);
  const RECT bounds = app.list().RowRect(row);
  ClickAt(app.control(ids::kResultList), POINT{bounds.left + 20, (bounds.top + bounds.bottom) / 2});
  ASSERT_TRUE(WaitFor([&] { return app.RowCountText() == L"3 rows listed, 1 selected"; }))
      << Narrow(app.RowCountText());
  EXPECT_TRUE(CommandButtonsEnabled(app));
  PressKey(app.control(ids::kResultList), VK_DELETE);
  const auto question = WaitForDialog(app.processId());
  ASSERT_TRUE(question) << "Del asked nothing";
  EXPECT_EQ(question->Message(), L"Are you sure you wish to delete the 1 selected files?");
  question->Press(L"Yes");
  ASSERT_TRUE(WaitFor([&] { return app.OutcomeText() == L"Deleted 1 of 1"; })) << Narrow(app.OutcomeText());
  EXPECT_FALSE(folder.Exists(L"a1975.txt"));
  // The count follows the outcome within the same command's ending: read from outside, it may
  // still show the selection of a moment before.
  EXPECT_TRUE(WaitFor([&] { return app.RowCountText() == L"2 rows listed"; })) << Narrow(app.RowCountText());
  EXPECT_EQ(ListedRow(app, L"a1975.txt"), -1);
  EXPECT_FALSE(CommandButtonsEnabled(app)) << "nothing is selected";

  // Alt+B, Alt+U and Alt+A press the check boxes.
  for (const auto& [key, box] :
       {std::pair{'B', ids::kSubfoldersBox}, std::pair{'U', ids::kUnicodeBox}, std::pair{'A', ids::kLastAccessBox}}) {
    const LRESULT before = CheckStateOf(app.control(box));
    PressChord(app.main(), {VK_MENU, static_cast<WORD>(key)});
    EXPECT_TRUE(WaitFor([&] { return CheckStateOf(app.control(box)) != before; })) << "Alt+" << key;
  }
}

}  // namespace
}  // namespace kestrin::e2e
