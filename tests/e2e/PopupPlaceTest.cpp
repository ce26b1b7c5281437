// Where the list's popup menu opens: at the pointer for a right click, and at the row the commands
// act on for Shift+F10 and the menu key, inside the list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Design.h"
#include "FixtureRows.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/PopupChoice.h"
#include "driver/PopupMenu.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

std::string DescribeRect(const RECT& rect) {
  return "(" + std::to_string(rect.left) + ", " + std::to_string(rect.top) + ") - (" + std::to_string(rect.right) +
         ", " + std::to_string(rect.bottom) + ")";
}

class PopupPlace : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
    ASSERT_GE(app.list().RowCount(), 6);
  }
  POINT RowPoint(int row) const {
    const RECT rect = app.list().RowRect(row);
    return POINT{rect.left + 20, (rect.top + rect.bottom) / 2};
  }
  RECT ScreenRect(HWND window, RECT client) const {
    MapWindowPoints(window, HWND_DESKTOP, reinterpret_cast<POINT*>(&client), 2);
    return client;
  }
  // Opens the menu with `keys` and gives its screen rectangle, closing it again.
  RECT OpenWithKeys(std::initializer_list<WORD> keys) {
    PressChord(app.list().window(), keys);
    const bool opened = WaitFor([&] { return OpenPopupOf(app.processId()) != nullptr; });
    const RECT rect = PopupRect(app.processId());
    EXPECT_TRUE(ClosePopup(app.processId()));
    EXPECT_TRUE(LeaveMenuMode(app.main()));
    if (!opened) ADD_FAILURE() << "no popup menu opened";
    return rect;
  }
  // The menu's corner lies on the row, within the list's client area.
  void ExpectAtRow(const RECT& menu, int row) const {
    const HWND list = app.list().window();
    const RECT rowRect = ScreenRect(list, app.list().RowRect(row));
    RECT client{};
    GetClientRect(list, &client);
    const RECT listRect = ScreenRect(list, client);
    const POINT corner{menu.left, menu.top};
    EXPECT_TRUE(PtInRect(&listRect, corner)) << "menu " << DescribeRect(menu) << ", list " << DescribeRect(listRect);
    EXPECT_TRUE(corner.y >= rowRect.top && corner.y < rowRect.bottom)
        << "menu " << DescribeRect(menu) << ", row " << row << " " << DescribeRect(rowRect);
  }

  Kestrin app;
};

TEST_F(PopupPlace, ARightClickOpensTheMenuAtThePointer) {
  app.list().Select(2, true);
  POINT at = RowPoint(2);
  ClickAt(app.list().window(), at, VK_RBUTTON);
  ASSERT_TRUE(WaitFor([&] { return OpenPopupOf(app.processId()) != nullptr; })) << "no popup menu opened";
  const RECT menu = PopupRect(app.processId());
  EXPECT_TRUE(ClosePopup(app.processId()));
  EXPECT_TRUE(LeaveMenuMode(app.main()));
  ClientToScreen(app.list().window(), &at);
  EXPECT_EQ(menu.left, at.x) << DescribeRect(menu);
  EXPECT_EQ(menu.top, at.y) << DescribeRect(menu);
}

TEST_F(PopupPlace, TheKeyboardOpensTheMenuAtTheFocusedSelectedRow) {
  for (const auto& keys : {std::initializer_list<WORD>{VK_SHIFT, VK_F10}, std::initializer_list<WORD>{VK_APPS}}) {
    ClickAt(app.list().window(), RowPoint(4));
    ASSERT_TRUE(WaitFor([&] { return app.list().SelectedRows() == std::vector<int>{4}; }));
    ExpectAtRow(OpenWithKeys(keys), 4);
  }
}

TEST_F(PopupPlace, TheKeyboardOpensTheMenuAtTheFirstSelectedRowWhenTheFocusedOneIsNot) {
  // The click leaves the focus on row 5; deselecting it leaves the focus where it is.
  ClickAt(app.list().window(), RowPoint(5));
  ASSERT_TRUE(WaitFor([&] { return app.list().SelectedRows() == std::vector<int>{5}; }));
  app.list().Select(5, false);
  app.list().Select(1, true);
  app.list().Select(3, true);
  ExpectAtRow(OpenWithKeys({VK_SHIFT, VK_F10}), 1);
}

}  // namespace
}  // namespace kestrin::e2e
