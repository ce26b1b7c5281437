// The window right after the start: what a person sees before touching anything.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "Design.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/Screen.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

class WindowAtStart : public ::testing::Test {
 protected:
  Kestrin app;
  // Expected sizes are the designed ones put through Scaled with this dpi, then compared within
  // the tolerance, because pixels are whole numbers.
  const int dpi = ScreenDpi();
  const double tolerance = ScaleTolerance();
};

TEST_F(WindowAtStart, HasItsCaptionDesignedPositionAndClientSize) {
  EXPECT_EQ(TextOf(app.main()), L"Kestrin");
  RECT outer{};
  GetWindowRect(app.main(), &outer);
  // The position is compared exactly and unscaled, unlike the client size below.
  EXPECT_EQ(outer.left, kDesignedPosition.x);
  EXPECT_EQ(outer.top, kDesignedPosition.y);
  const SIZE client = ClientSize(app.main());
  EXPECT_NEAR(client.cx, Scaled(kDesignedClient.cx, dpi), tolerance);
  EXPECT_NEAR(client.cy, Scaled(kDesignedClient.cy, dpi), tolerance);
  EXPECT_TRUE(StyleOf(app.main()) & WS_THICKFRAME) << "the border must be sizeable";
}

TEST_F(WindowAtStart, ShowsEveryControlWhereDesignedWithItsTextAndState) {
  for (const auto& designed : kDesign) {
    SCOPED_TRACE(designed.name);
    HWND control = app.control(designed.id);
    // Measured within the parent, so the designed place of busyLabel counts from the panel's
    // corner and not from the window's.
    const RECT rect = RectIn(control, GetParent(control));
    EXPECT_NEAR(rect.left, Scaled(designed.left, dpi), tolerance);
    EXPECT_NEAR(rect.top, Scaled(designed.top, dpi), tolerance);
    EXPECT_NEAR(rect.right - rect.left, Scaled(designed.width, dpi), tolerance);
    EXPECT_NEAR(rect.bottom - rect.top, Scaled(designed.height, dpi), tolerance);
    // A null text means that the design names none, so whatever the control holds is accepted.
    if (designed.text != nullptr) {
      EXPECT_EQ(TextOf(control), designed.text);
    }
    EXPECT_EQ(IsWindowEnabled(control) != FALSE, designed.enabled);
    EXPECT_EQ(HasVisibleStyle(control), designed.visible);
  }
  EXPECT_EQ(GetParent(app.control(ids::kBusyLabel)), app.control(ids::kBusyPanel))
      << "busyLabel lies on the busy panel";
  // IsWindowVisible also asks whether the parents are visible, so it is false for a label on a
  // hidden panel even if the label's own style says visible.
  EXPECT_FALSE(IsWindowVisible(app.control(ids::kBusyLabel))) << "the busy panel and its label are hidden";
}

TEST_F(WindowAtStart, HasTwelveControlsPlacedDirectlyOnIt) {
  std::vector<int> found;
  for (HWND child : ChildrenOf(app.main())) found.push_back(GetDlgCtrlID(child));
  std::vector<int> designed;
  for (const auto& control : kDesign) {
    // The busy panel's own controls lie on the panel.
    if (control.id != ids::kBusyLabel && control.id != ids::kCancelButton) designed.push_back(control.id);
  }
  // Sorted, so that the order of the child windows does not matter, while an extra, missing or
  // doubled id still fails.
  std::sort(found.begin(), found.end());
  std::sort(designed.begin(), designed.end());
  ASSERT_EQ(designed.size(), static_cast<size_t>(kDirectChildCount));
  EXPECT_EQ(found, designed);
}

TEST_F(WindowAtStart, ChecksSearchSubfoldersAndLastAccessButNotUnicode) {
  EXPECT_TRUE(app.IsChecked(ids::kSubfoldersBox));
  EXPECT_FALSE(app.IsChecked(ids::kUnicodeBox));
  EXPECT_TRUE(app.IsChecked(ids::kLastAccessBox));
}

TEST_F(WindowAtStart, ListIsAnEmptyReportOfNineColumns) {
  const auto list = app.list();
  EXPECT_EQ(list.RowCount(), 0);
  const auto columns = list.Columns();
  // Must stop here on a mismatch, because the loop uses the same index for both arrays.
  ASSERT_EQ(columns.size(), std::size(kColumns));
  for (size_t index = 0; index < columns.size(); ++index) {
    SCOPED_TRACE(Narrow(kColumns[index].title));
    EXPECT_EQ(columns[index].title, kColumns[index].title);
    EXPECT_NEAR(columns[index].width, Scaled(kColumns[index].width, dpi), tolerance);
    EXPECT_EQ(columns[index].format & LVCFMT_JUSTIFYMASK, kColumns[index].format);
  }
  const auto style = StyleOf(list.window());
  // The view type is a two-bit number and not a flag: LVS_REPORT is 1 and LVS_LIST is 3, so a
  // plain & with LVS_REPORT would accept both.
  EXPECT_EQ(style & LVS_TYPEMASK, LVS_REPORT);
  EXPECT_FALSE(style & LVS_SINGLESEL) << "several rows can be selected";
  EXPECT_TRUE(style & LVS_SHOWSELALWAYS) << "selected rows stay highlighted without the focus";
  EXPECT_FALSE(style & LVS_EDITLABELS) << "no in-place editing";
  EXPECT_FALSE(style & (LVS_SORTASCENDING | LVS_SORTDESCENDING)) << "rows stay in the order found";
  EXPECT_TRUE(list.ExtendedStyle() & LVS_EX_FULLROWSELECT) << "a click selects the whole row";
}

TEST_F(WindowAtStart, DrawsEveryTextInTahomaEightPoint) {
  const double height = Scaled(kDesignedFontHeight, dpi);
  for (const auto& designed : kDesign) {
    if (designed.id == ids::kBusyPanel) continue;  // no caption
    SCOPED_TRACE(designed.name);
    const ProbedFont font = app.probe().FontOf(app.control(designed.id));
    EXPECT_EQ(font.face, L"Tahoma");
    // Font heights are whole pixels, so half a pixel is allowed for rounding on top of the share
    // for scaling.
    EXPECT_NEAR(font.height, height, 0.5 + tolerance / 2) << "height in pixels, negative for the character height";
    EXPECT_EQ(font.weight, FW_NORMAL);
  }
}

TEST_F(WindowAtStart, PaintsItsFaceInTheButtonFaceColour) {
  // A strip left of the check boxes and above the list, where no control lies.
  const auto at = [&](int designed) { return static_cast<LONG>(Scaled(designed, dpi)); };
  const COLORREF face = AsShown(GetSysColor(COLOR_BTNFACE));
  // The strip is 8 by 18 in design units, and every one of its pixels must have the face colour,
  // so one stray pixel fails.
  const Capture strip = CaptureWhenShown(app.main(), RECT{at(2), at(34), at(10), at(52)}, [&](const Capture& shown) {
    return shown.Count(face) == shown.pixels.size();
  });
  EXPECT_EQ(strip.Count(face), strip.pixels.size());
}

TEST_F(WindowAtStart, TabMovesTheFocusInTheDesignedOrder) {
  ClickToFocus(app.control(ids::kFolderBox));
  // The two command buttons are disabled and the busy panel hidden, so Tab passes them by.
  const std::vector<int> expected{ids::kBrowseButton, ids::kSubfoldersBox, ids::kUnicodeBox, ids::kLastAccessBox,
                                  ids::kSearchButton, ids::kResultList,    ids::kFolderBox};
  std::vector<int> visited;
  HWND focus = app.control(ids::kFolderBox);
  for (size_t step = 0; step < expected.size(); ++step) {
    PressKey(app.main(), VK_TAB);
    const HWND before = focus;
    // The lambda stores the focus it reads, and before holds the value from the previous step, so
    // a change that happens before the wait starts is still noticed. If the focus stays put, the
    // old id is recorded and the final comparison fails.
    WaitFor([&] { return (focus = FocusOfThreadOf(app.main())) != before; });
    visited.push_back(GetDlgCtrlID(focus));
  }
  EXPECT_EQ(visited, expected);
}

TEST_F(WindowAtStart, ClosingTheWindowEndsTheProgram) {
  // Asserted, because the exit code below means something only once the program has ended.
  ASSERT_TRUE(app.program().Close());
  EXPECT_EQ(app.program().ExitCode(), 0u);
}

}  // namespace
}  // namespace kestrin::e2e
