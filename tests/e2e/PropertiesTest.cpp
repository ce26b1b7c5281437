// "Properties" in the list's popup menu: the shell's Properties sheet of the selected row with
// the lowest index, whichever row the menu was opened on; the list stays as it was, and the window
// shows the hourglass while the command runs.
#include <gtest/gtest.h>

#include "Design.h"
#include "FixtureRows.h"
#include "Kestrin.h"
#include "driver/Input.h"
#include "driver/PopupMenu.h"
#include "driver/Text.h"
#include "driver/Windows.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin::e2e {
namespace {

constexpr int kPropertiesItem = 1;  // "Find in Explorer", then "Properties"

struct Entry {
  const char* kind;
  std::wstring name;       // on disk, in the scanned folder itself
  std::wstring shownName;  // as the Filename column shows it
  bool flagUnicode;        // listed only with "Flag Unicode Filenames as Invalid"
};

void PrintTo(const Entry& entry, std::ostream* out) { *out << entry.kind; }

// What a person sees of Wine's sheet: its title, its pages and the name it shows.
struct Sheet {
  HWND window;
  std::wstring title;
  HWND owner;
  std::vector<std::wstring> pages;
  std::wstring name;
};

std::optional<Sheet> WaitForSheetOf(DWORD processId) {
  const auto dialog = WaitForDialog(processId);
  if (!dialog) return std::nullopt;
  Sheet sheet{dialog->window, dialog->title, GetWindow(dialog->window, GW_OWNER), {}, {}};
  // Each page is a dialog of its own inside the sheet, captioned as its tab.
  for (HWND child : ChildrenOf(dialog->window)) {
    if (ClassOf(child) == L"#32770") sheet.pages.push_back(CaptionOf(child));
  }
  for (HWND control : DescendantsOf(dialog->window)) {
    if (ClassOf(control) == L"Edit") {
      sheet.name = TextOf(control);
      break;
    }
  }
  return sheet;
}

class Properties : public ::testing::TestWithParam<Entry> {
 protected:
  int RowOf(const std::wstring& shownName) {
    const auto rows = app.list().Rows();
    for (size_t row = 0; row < rows.size(); ++row) {
      if (rows[row][0] == shownName && rows[row][1].empty()) return static_cast<int>(row);
    }
    return -1;
  }

  std::optional<Sheet> WaitForSheet() { return WaitForSheetOf(app.processId()); }

  StandardCursor Cursor() { return app.probe().CursorOf(app.main()); }

  Kestrin app;
};

TEST_P(Properties, ShowsTheSheetOfTheLowestSelectedRowAndLeavesTheListAsItWas) {
  const Entry& entry = GetParam();
  app.SetChecked(ids::kUnicodeBox, entry.flagUnicode);
  ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
  const auto list = app.list();
  const int target = RowOf(entry.shownName);
  ASSERT_GE(target, 0) << Narrow(entry.shownName) << " is not listed";
  ASSERT_LT(target + 2, list.RowCount());
  // Two rows selected, the menu opened on the lower one: the sheet is the upper one's.
  const int other = target + 2;
  list.Select(other, true);
  list.Select(target, true);
  ASSERT_TRUE(WaitFor([&] { return list.SelectedRows() == std::vector<int>{target, other}; }));
  const WindowLook before = app.Look();
  EXPECT_EQ(Cursor(), StandardCursor::kArrow) << "before the command";

  const RECT row = list.RowRect(other);
  ClickAt(list.window(), POINT{row.left + 20, (row.top + row.bottom) / 2}, VK_RBUTTON);
  const auto items = WaitForPopup(app.processId(), app.probe());
  ASSERT_TRUE(items) << "no popup menu opened";
  ASSERT_EQ(items->at(kPropertiesItem).text, L"Properties");
  ASSERT_TRUE(items->at(kPropertiesItem).enabled());
  ASSERT_TRUE(ChoosePopupItem(app.processId(), kPropertiesItem));

  const auto sheet = WaitForSheet();
  ASSERT_TRUE(sheet) << "no Properties sheet opened";
  // The command holds the window until the sheet is closed: meanwhile it shows the hourglass.
  EXPECT_TRUE(WaitFor([&] { return Cursor() == StandardCursor::kHourglass; })) << "while the sheet is open";
  EXPECT_EQ(sheet->title, L"Properties for " + entry.name);
  EXPECT_EQ(sheet->pages, std::vector<std::wstring>{L"General"});
  EXPECT_EQ(sheet->name, entry.name);
  EXPECT_EQ(sheet->owner, app.main()) << "the main window owns the sheet";
  EXPECT_EQ(DialogsOf(app.processId()).size(), 1u) << "one sheet, for one entry";

  ReadDialog(sheet->window).Press(L"Cancel");
  ASSERT_TRUE(WaitFor([&] { return !IsWindow(sheet->window); })) << "the sheet does not close";
  EXPECT_TRUE(WaitFor([&] { return Cursor() == StandardCursor::kArrow; })) << "after the command";
  const WindowLook after = app.Look();
  EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
}

INSTANTIATE_TEST_SUITE_P(Entries, Properties,
                         ::testing::Values(Entry{"File", L"kilo2099.dat", L"kilo2099.dat", false},
                                           Entry{"Folder", L"nb\u00a0folder", L"nb\u00a0folder", false},
                                           // The list shows "??.txt", which names another entry as a pattern.
                                           Entry{"CjkName", L"\u6f22\u5b57.txt", L"??.txt", true}),
                         [](const auto& tested) { return std::string(tested.param.kind); });

// A name that a plain path, as the shell takes paths, does not reach: "report." names "report"
// there. The sheet is the listed entry's, reached by its short name, not its neighbour's.
TEST(PropertiesOfAnOddName, ShowTheListedEntryNotTheOneItsPlainPathNames) {
  const kestrin::testing::FreshFolder folder{L"kestrin-e2e-properties"};
  folder.oldFile(L"report.");
  {
    // Its neighbour, a sound file of today that is not listed.
    const win32::FileHandle neighbour(CreateFileW(kestrin::testing::Extended(folder.path() + L"report").c_str(),
                                                  GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    ASSERT_TRUE(neighbour);
  }
  Kestrin app;
  ASSERT_FALSE(app.Scan(folder.path()));
  const auto list = app.list();
  ASSERT_EQ(list.RowCount(), 1);
  ASSERT_EQ(list.Text(0, 0), L"report.");
  list.Select(0, true);
  ASSERT_TRUE(WaitFor([&] { return list.SelectedRows() == std::vector<int>{0}; }));

  const RECT row = list.RowRect(0);
  ClickAt(list.window(), POINT{row.left + 20, (row.top + row.bottom) / 2}, VK_RBUTTON);
  const auto items = WaitForPopup(app.processId(), app.probe());
  ASSERT_TRUE(items) << "no popup menu opened";
  ASSERT_TRUE(ChoosePopupItem(app.processId(), kPropertiesItem));

  const auto sheet = WaitForSheetOf(app.processId());
  ASSERT_TRUE(sheet) << "no Properties sheet opened";
  EXPECT_EQ(sheet->title, L"Properties for report.");
  EXPECT_EQ(sheet->name, L"report.");
  ReadDialog(sheet->window).Press(L"Cancel");
  EXPECT_TRUE(WaitFor([&] { return !IsWindow(sheet->window); })) << "the sheet does not close";
}

}  // namespace
}  // namespace kestrin::e2e
