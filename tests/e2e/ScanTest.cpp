// "Begin Search" on folders a person may type: the fixture of broken entries, folders that cannot
// be used, and folders with nothing to list.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Design.h"
#include "FixtureRows.h"
#include "Kestrin.h"
#include "driver/Screen.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

constexpr wchar_t kNotUsable[] = L"The specified folder name is not valid, or is not available";
constexpr wchar_t kNothingFound[] = L"No problems were detected!";

struct OptionsCase {
  const char* name;
  ScanOptions options;
};

class FixtureScan : public ::testing::TestWithParam<OptionsCase> {
 protected:
  // GoogleTest builds a new fixture object for each test and each parameter, so every case works
  // on its own Kestrin.
  Kestrin app;
};

TEST_P(FixtureScan, ListsEveryBrokenEntryWithAllNineColumnsInOrder) {
  const ScanOptions& options = GetParam().options;
  app.SetChecked(ids::kSubfoldersBox, options.subfolders);
  app.SetChecked(ids::kUnicodeBox, options.unicode);
  app.SetChecked(ids::kLastAccessBox, options.lastAccess);

  // Without its subfolders the scan opens no folder that cannot be read, and says nothing.
  const auto box = app.Scan(FixturePath(L"rows"));
  if (options.subfolders) {
    ASSERT_TRUE(IsRowsScanBox(box)) << (box ? Narrow(box->message) : "no box");
  } else {
    // The streamed text is evaluated only when the assertion fails, that is when box holds a
    // value, so the dereference is valid.
    ASSERT_FALSE(box) << "unexpected box: " << Narrow(box->message);
  }

  // The expected rows come from the same options, and the whole lists are compared: a missing,
  // extra or misplaced row fails, as does one wrong cell.
  const auto expected = ExpectedFixtureRows(options);
  const auto rows = app.list().Rows();
  EXPECT_EQ(rows, expected) << "listed:\n" << Describe(rows) << "expected:\n" << Describe(expected);
  EXPECT_EQ(app.Folder(), FixturePath(L"rows") + L"\\") << "the folder box gains its backslash";
  EXPECT_TRUE(HasVisibleStyle(app.control(ids::kFolderDatesWarning))) << "a folder was listed";
  EXPECT_FALSE(HasVisibleStyle(app.control(ids::kBusyPanel)));
  EXPECT_EQ(app.list().SelectedCount(), 0);
  EXPECT_FALSE(IsWindowEnabled(app.control(ids::kDeleteButton))) << "no row was selected before the scan";
  EXPECT_FALSE(IsWindowEnabled(app.control(ids::kFixButton)));
}

// The braces fill ScanOptions by position: subfolders, unicode, lastAccess. {true, false, false}
// therefore searches subfolders but leaves last access out. The names become the ends of the test
// names, so they must be unique and hold only letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(Options, FixtureScan,
                         ::testing::Values(OptionsCase{"AsAtStart", kDefaultOptions},
                                           OptionsCase{"WithoutSubfolders", {false, false, true}},
                                           OptionsCase{"WithoutLastAccess", {true, false, false}},
                                           OptionsCase{"FlaggingUnicode", {true, true, true}}),
                         [](const auto& tested) { return std::string(tested.param.name); });

class Scan : public ::testing::Test {
 protected:
  Kestrin app;
};

TEST_F(Scan, KeepsTheBackslashThatTheFolderBoxAlreadyHas) {
  const std::wstring folder = FixturePath(L"rows") + L"\\";
  ASSERT_TRUE(IsRowsScanBox(app.Scan(folder)));
  EXPECT_EQ(app.Folder(), folder);
  EXPECT_EQ(app.list().Rows(), ExpectedFixtureRows(kDefaultOptions));
}

TEST_F(Scan, ReadsAFolderWhosePathHasCharactersWithoutAnAnsiForm) {
  const std::wstring folder = FixturePath(L"rows\\zzz\u6f22");
  ASSERT_FALSE(app.Scan(folder));
  // One row with nine cells. The eighth is worked out at run time because Windows assigns short
  // names, and they can differ from volume to volume.
  const std::vector<std::vector<std::wstring>> expected{{L"inside2099.txt", L"", L"5  bytes", L"Invalid", L"Invalid",
                                                         L"Invalid", L"A",
                                                         ShownShortName(folder + L"\\", L"inside2099.txt"), L""}};
  EXPECT_EQ(app.list().Rows(), expected);
  EXPECT_EQ(app.Folder(), folder + L"\\");
}

TEST_F(Scan, ReadsTheFolderTextAsTheSystemReadsAPathAndShowsTheFolderItRead) {
  const std::wstring photos = FixturePath(L"rows\\Photos");
  ASSERT_FALSE(app.Scan(photos));
  const auto plainRows = app.list().Rows();
  // Two rows make the baseline worth comparing with; were it empty, a scan that lists nothing
  // would pass below.
  ASSERT_EQ(plainRows.size(), 2u);

  for (const std::wstring& text :
       {FixturePath(L"rows\\Photos\\2006\\.."), photos + L"\\.", photos + L" ", FixturePath(L"rows/Photos/")}) {
    SCOPED_TRACE(Narrow(text));
    ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));  // other rows first, so that these must be new
    const auto box = app.Scan(text);
    ASSERT_FALSE(box) << "unexpected box: " << Narrow(box->message);
    EXPECT_EQ(app.list().Rows(), plainRows);
    EXPECT_EQ(app.Folder(), photos + L"\\");
  }
}

TEST_F(Scan, ShowsTheFolderWarningOnlyOnceAFolderIsListedAndKeepsItThen) {
  // "Photos" holds broken files but no broken folder.
  ASSERT_FALSE(app.Scan(FixturePath(L"rows\\Photos")));
  ASSERT_EQ(app.list().RowCount(), 2);
  // The order of the scans matters: the warning stays once shown, so its hidden state can only be
  // checked before rows is scanned.
  EXPECT_FALSE(HasVisibleStyle(app.control(ids::kFolderDatesWarning)));

  ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
  HWND warning = app.control(ids::kFolderDatesWarning);
  EXPECT_TRUE(IsWindowVisible(warning));
  EXPECT_EQ(TextOf(warning), kWarningText);

  ASSERT_FALSE(app.Scan(FixturePath(L"rows\\Photos")));
  EXPECT_TRUE(IsWindowVisible(warning)) << "the warning stays through later scans";

  // Drawn in red: the strongest red of the label's pixels is pure red, as the text's stems are.
  const COLORREF red = AsShown(RGB(255, 0, 0));
  const Capture pixels = CaptureWhenShown(app.main(), RectIn(warning, app.main()),
                                          [&](const Capture& shown) { return shown.Count(red) > 20; });
  EXPECT_GT(pixels.Count(red), 20u) << "the warning is drawn in red";
}

TEST_F(Scan, RefusesAnUnusableFolderWithOneCancelButtonAndChangesNothing) {
  // Rows, a selection and enabled command buttons that a refused scan must leave alone.
  ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
  app.list().Select(1, true);
  // The buttons can change some time after the selection; without this wait a late change could
  // fall between the two looks and count as one made by the scan.
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kFixButton)); }));

  // Texts that fail the volume probe, and folders on an answering volume that cannot be listed.
  const std::wstring missing = FixturePath(L"no such folder");
  // The Q: entries count on that letter naming no usable volume on the test machine. The tab in
  // the last entry is a character Windows forbids in file names.
  for (const std::wstring& folder :
       {std::wstring(L""), std::wstring(L"abc"), std::wstring(L"abc\\def"), std::wstring(L"D:"), std::wstring(L"D:abc"),
        std::wstring(L"Q:\\"), std::wstring(L"Q:\\Data"), missing, missing + L"\\",
        FixturePath(L"rows\\bad\tfolder")}) {
    SCOPED_TRACE(Narrow(folder));
    app.SetFolder(folder);
    // Taken after the folder text is set, so the text is the same in both looks and only the click
    // on the search button lies between them.
    const WindowLook before = app.Look();
    const auto box = app.Click(ids::kSearchButton, L"Cancel");
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->message, kNotUsable);
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"Cancel"});
    EXPECT_EQ(box->icon, StandardIcon::kError);
    const WindowLook after = app.Look();
    EXPECT_EQ(after, before) << "before:\n" << Describe(before) << "after:\n" << Describe(after);
  }
}

TEST_F(Scan, SaysNoProblemsForAFolderWithNothingToList) {
  // What is typed, and what the folder box reads afterwards.
  const std::wstring empty = FixturePath(L"empty");
  // In the third text the three .. climb out of 2006, Photos and rows to the fixture's root, and
  // empty\. leads down again, so the box must read the same as for the plain path.
  for (const auto& scan : {std::pair{empty, empty + L"\\"}, std::pair{empty + L"\\", empty + L"\\"},
                           std::pair{FixturePath(L"rows\\Photos\\2006\\..\\..\\..\\empty\\."), empty + L"\\"}}) {
    SCOPED_TRACE(Narrow(scan.first));
    // The rows of an earlier scan are gone afterwards.
    ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
    // Makes sure that there are rows to clear, or the count of 0 below would prove nothing.
    ASSERT_GT(app.list().RowCount(), 0);

    const auto box = app.Scan(scan.first);
    ASSERT_TRUE(box) << "no message box";
    EXPECT_EQ(box->message, kNothingFound);
    EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
    EXPECT_EQ(box->icon, StandardIcon::kInformation);
    EXPECT_EQ(app.list().RowCount(), 0);
    EXPECT_EQ(app.Folder(), scan.second);
  }
}

// A partial read is never shown as a clean result: whether or not rows were listed, one box says
// how many folders could not be read and names them with their reasons.
struct UnreadCase {
  const wchar_t* folder;
  // Only the start of the message is held against this; the folders and their reasons are looked
  // for separately.
  const wchar_t* summary;
  std::vector<const wchar_t*> unread;
  std::vector<std::wstring> listed;  // the Filename column
};

class UnreadFolders : public ::testing::TestWithParam<UnreadCase> {
 protected:
  Kestrin app;
};

TEST_P(UnreadFolders, OneBoxSaysHowManyFoldersCouldNotBeReadAndNamesThem) {
  const std::wstring folder = FixturePath(GetParam().folder);
  const auto box = app.Scan(folder);
  ASSERT_TRUE(box) << "no message box";
  const std::wstring summary = GetParam().summary;
  EXPECT_EQ(box->message.substr(0, summary.size()), summary) << Narrow(box->message);
  for (const wchar_t* name : GetParam().unread) {
    // The colon and space after the path are where the reason starts, for example unread\a*b\: in
    // the first case. The reason's wording and the order of the folders are left unchecked.
    EXPECT_NE(box->message.find(folder + L"\\" + name + L"\\: "), std::wstring::npos) << Narrow(box->message);
  }
  EXPECT_EQ(box->buttons, std::vector<std::wstring>{L"OK"});
  EXPECT_EQ(box->icon, StandardIcon::kInformation);
  EXPECT_EQ(app.list().ColumnTexts(0), GetParam().listed);
}

// The cases cover both wordings: two folders with nothing listed, and the singular with one row,
// where the box must still appear although the list is not empty.
INSTANTIATE_TEST_SUITE_P(
    Scans, UnreadFolders,
    ::testing::Values(
        UnreadCase{L"unread",
                   L"No problems were detected in the folders that could be read; 2 folders could not be read.",
                   {L"a*b", L"c*d"},
                   {}},
        UnreadCase{L"unreadrows",
                   L"1 folder could not be read. The list shows only the problems found in the folders that could be "
                   L"read.",
                   {L"e*f"},
                   {L"broken.txt"}}));

}  // namespace
}  // namespace kestrin::e2e
