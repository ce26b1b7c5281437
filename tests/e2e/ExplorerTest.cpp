// "Find in Explorer" from the list's popup menu: a new Explorer window on the folder of the
// lowest selected row, opened without holding up the program, and nothing in the list changed.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "Design.h"
#include "Kestrin.h"
#include "driver/ExplorerWindows.h"
#include "driver/Input.h"
#include "driver/PopupChoice.h"
#include "driver/PopupMenu.h"
#include "driver/Text.h"
#include "driver/Windows.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin::e2e {
namespace {

using kestrin::testing::FreshFolder;

struct RevealCase {
  const char* name;
  std::vector<std::wstring> selected;  // Subfolder and Filename of the rows to select, in the order clicked
  const wchar_t* folderShown;          // the title of the Explorer window
  const wchar_t* entryShown;           // the item to be selected in it
};

class FindInExplorer : public ::testing::TestWithParam<RevealCase> {
 protected:
  FindInExplorer() {
    folder.oldFile(L"alpha\\old1975.txt");
    folder.oldFolder(L"beta\\inner1975");
    folder.oldFile(L"beta\\old1975.txt");
    // A name that a plain path does not reach: Explorer is given its short name.
    folder.oldFile(L"gamma\\report.");
  }

  int RowOf(const std::wstring& relative) const {
    const auto list = app.list();
    for (int row = 0; row < list.RowCount(); ++row) {
      if (list.Text(row, 1) + list.Text(row, 0) == relative) return row;
    }
    ADD_FAILURE() << "no row lists " << Narrow(relative);
    return -1;
  }
  POINT RowPoint(int row) const {
    const RECT rect = app.list().RowRect(row);
    return POINT{rect.left + 20, (rect.top + rect.bottom) / 2};
  }

  FreshFolder folder{L"kestrin-e2e-explore"};
  ExplorerWindowsCloser explorers;  // closes every Explorer window the test opened, after the program
  Kestrin app;
};

TEST_P(FindInExplorer, OpensExplorerOnTheFolderOfTheLowestSelectedRow) {
  ASSERT_FALSE(app.Scan(folder.path()));
  ASSERT_EQ(app.list().RowCount(), 4);
  const auto& selected = GetParam().selected;
  // Clicked as a person selects: the first row, then Ctrl and the others; the focus ends on the last.
  for (std::size_t i = 0; i < selected.size(); ++i) {
    if (i == 0) {
      ClickAt(app.list().window(), RowPoint(RowOf(selected[i])));
    } else {
      ClickAt(app.list().window(), RowPoint(RowOf(selected[i])), VK_LBUTTON, {VK_CONTROL});
    }
  }
  ASSERT_TRUE(WaitFor([&] { return app.list().SelectedCount() == static_cast<int>(selected.size()); }));
  const WindowLook before = app.Look();

  ClickAt(app.list().window(), RowPoint(RowOf(selected.back())), VK_RBUTTON);
  ASSERT_TRUE(WaitForPopup(app.processId(), app.probe())) << "no popup menu opened";
  ASSERT_TRUE(ChoosePopupItem(app.processId(), 0)) << "Find in Explorer could not be chosen";
  EXPECT_TRUE(LeaveMenuMode(app.main()));

  const HWND shown = WaitForNewExplorerWindow(explorers.before());
  ASSERT_TRUE(shown) << "no Explorer window opened";
  EXPECT_TRUE(WaitFor([&] { return CaptionOf(shown) == GetParam().folderShown; }))
      << "Explorer shows " << Narrow(CaptionOf(shown));
  // Wine's Explorer (8.0) opens the folder given with "/select," but selects nothing in it
  // (measured): the entry is looked for among the items it lists.
  std::vector<std::wstring> listed;
  EXPECT_TRUE(WaitFor([&] {
    listed = ItemsIn(shown);
    return std::find(listed.begin(), listed.end(), GetParam().entryShown) != listed.end();
  })) << "Explorer lists "
      << listed.size() << " items, not " << Narrow(GetParam().entryShown);
  // The program goes on while Explorer is open: it answers at once and its list still works.
  DWORD_PTR answer = 0;
  EXPECT_TRUE(SendMessageTimeoutW(app.main(), WM_NULL, 0, 0, SMTO_ABORTIFHUNG, 2000, &answer));
  const WindowLook after = app.Look();
  EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);

  EXPECT_TRUE(explorers.CloseNew()) << "an Explorer window does not close";
}

INSTANTIATE_TEST_SUITE_P(
    Rows, FindInExplorer,
    ::testing::Values(RevealCase{"AFileRow", {L"alpha\\old1975.txt"}, L"alpha", L"old1975.txt"},
                      RevealCase{"AFolderRow", {L"beta\\inner1975"}, L"beta", L"inner1975"},
                      // The focus ends on the last row clicked; the lowest selected row is revealed.
                      RevealCase{"TheLowestOfSeveral",
                                 {L"beta\\old1975.txt", L"alpha\\old1975.txt", L"beta\\inner1975"},
                                 L"alpha",
                                 L"old1975.txt"},
                      RevealCase{"ANameAPlainPathDoesNotReach", {L"gamma\\report."}, L"gamma", L"report."}),
    [](const auto& tested) { return std::string(tested.param.name); });

}  // namespace
}  // namespace kestrin::e2e
