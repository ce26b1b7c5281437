// The window as a report a person keeps: the rows copied and saved, sorted by a header click with
// the commands acting on the rows as shown, the exact path and the whole text in tooltips, a folder
// dropped in, and the warning label drawn afresh when the window grows.
#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cwchar>
#include <iterator>
#include <numeric>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "Design.h"
#include "Kestrin.h"
#include "bindings/win32/Win32Handle.h"
#include "driver/Input.h"
#include "driver/MessageDialog.h"
#include "driver/PendingClick.h"
#include "driver/RemoteBuffer.h"
#include "driver/Screen.h"
#include "driver/Text.h"
#include "driver/Windows.h"
#include "tests/shared/FreshFolder.h"

namespace kestrin::e2e {
namespace {

using kestrin::testing::Exists;
using kestrin::testing::Extended;
using kestrin::testing::FreshFolder;

constexpr int kFilename = 0;
constexpr int kSize = 2;
constexpr int kModified = 3;
constexpr int kNotes = 8;
const std::wstring kKanji = L"\u6f22\u5b57.txt";

FILETIME Stamp(WORD year) {
  SYSTEMTIME time{};
  time.wYear = year;
  time.wMonth = 6;
  time.wDay = 15;
  time.wHour = 8;
  FILETIME stamp{};
  SystemTimeToFileTime(&time, &stamp);
  return stamp;
}

// The rows' Filename texts, top to bottom.
std::vector<std::wstring> Filenames(const RemoteListView& list) {
  std::vector<std::wstring> names;
  for (int row = 0; row < list.RowCount(); ++row) names.push_back(list.Text(row, kFilename));
  return names;
}

std::string Join(const std::vector<std::wstring>& texts) {
  std::string joined;
  for (const auto& text : texts) joined += Narrow(text) + " | ";
  return joined;
}

class Report : public ::testing::Test {
 protected:
  Report() {
    // Every entry is listed for its last access (1975); sizes and last writes differ.
    file(L"b10.txt", 300, 2010);
    file(L"B9.txt", 20, 2005);
    file(L"a2.txt", 4000, 2015);
    file(kKanji, 1, 2012);
    folder.oldFolder(L"box");
  }

  // A file of `bytes` bytes, last written in `year`, last read in 1975.
  std::wstring file(const std::wstring& name, DWORD bytes, WORD year) {
    const std::wstring path = folder.path() + name;
    win32::FileHandle handle(
        CreateFileW(Extended(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr));
    EXPECT_TRUE(handle) << Narrow(path);
    const std::string content(bytes, 'x');
    DWORD written = 0;
    WriteFile(handle.get(), content.data(), bytes, &written, nullptr);
    const FILETIME accessed = Stamp(1975);
    const FILETIME modified = Stamp(year);
    SetFileTime(handle.get(), &modified, &accessed, &modified);
    return path;
  }

  void ScanFolder(int rows = 5) {
    ASSERT_FALSE(app.Scan(folder.path()));
    ASSERT_EQ(app.list().RowCount(), rows);
  }

  // Clicks the column's header and waits until the list shows the order `expected` (its Filename
  // texts, top to bottom).
  void ClickHeader(int column, const std::vector<std::wstring>& expected) {
    const auto list = app.list();
    const auto columns = list.Columns();
    int left = 0;
    for (int i = 0; i < column; ++i) left += columns[static_cast<std::size_t>(i)].width;
    const SIZE header = ClientSize(list.Header());
    // A third or two thirds into the item, in turn: two clicks on one spot would be a double click.
    const int width = columns[static_cast<std::size_t>(column)].width;
    ClickAt(list.Header(), {left + width * (1 + headerClicks++ % 2) / 3, header.cy / 2});
    EXPECT_TRUE(WaitFor([&] { return Filenames(list) == expected; }))
        << "column " << column << ": " << Join(Filenames(list)) << "\nexpected " << Join(expected);
  }

  // The sort arrow of each header item: 1 up, -1 down, 0 none.
  std::vector<int> SortArrows() {
    const HWND header = app.list().Header();
    const int count = static_cast<int>(SendOrThrow(header, HDM_GETITEMCOUNT));
    RemoteBuffer buffer(app.program().process(), sizeof(HDITEMW));
    std::vector<int> arrows;
    for (int i = 0; i < count; ++i) {
      HDITEMW item{};
      item.mask = HDI_FORMAT;
      buffer.Put(item);
      SendOrThrow(header, HDM_GETITEMW, static_cast<WPARAM>(i), buffer.lparam());
      item = buffer.Get<HDITEMW>();
      arrows.push_back((item.fmt & HDF_SORTUP) ? 1 : (item.fmt & HDF_SORTDOWN) ? -1 : 0);
    }
    return arrows;
  }

  int RowNamed(const std::wstring& shown) const {
    const auto names = Filenames(app.list());
    const auto at = std::find(names.begin(), names.end(), shown);
    return at == names.end() ? -1 : static_cast<int>(at - names.begin());
  }

  FreshFolder folder{L"kestrin-e2e-report"};
  Kestrin app;
  int headerClicks = 0;
};

TEST_F(Report, HeaderClicksSortSizeModifiedAndFilenameBothWaysWithTheArrow) {
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  const std::wstring kanji = L"??.txt";
  struct Case {
    int column;
    std::vector<std::wstring> ascending;
  };
  const Case cases[] = {
      {kSize, {L"box", kanji, L"B9.txt", L"b10.txt", L"a2.txt"}},      // folders first, then bytes
      {kModified, {L"box", L"B9.txt", L"b10.txt", kanji, L"a2.txt"}},  // "Invalid" first
      {kFilename, {L"a2.txt", L"B9.txt", L"b10.txt", L"box", kanji}},  // as Explorer: 9 before 10
  };
  for (const Case& c : cases) {
    ClickHeader(c.column, c.ascending);
    std::vector<int> arrows(9, 0);
    arrows[static_cast<std::size_t>(c.column)] = 1;
    EXPECT_EQ(SortArrows(), arrows);
    std::vector<std::wstring> descending(c.ascending.rbegin(), c.ascending.rend());
    ClickHeader(c.column, descending);
    arrows[static_cast<std::size_t>(c.column)] = -1;
    EXPECT_EQ(SortArrows(), arrows);
  }
  // A new scan shows the scan's order again, with no arrow.
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  EXPECT_EQ(SortArrows(), std::vector<int>(9, 0));
}

TEST_F(Report, CtrlCCopiesTheSelectedRowsInTheOrderShown) {
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  ClickHeader(kSize, {L"box", L"??.txt", L"B9.txt", L"b10.txt", L"a2.txt"});
  ClickHeader(kSize, {L"a2.txt", L"b10.txt", L"B9.txt", L"??.txt", L"box"});
  const auto list = app.list();
  // A click on a row gives the list the focus; Ctrl with a click adds the kanji row.
  ClickAt(list.window(), {list.RowRect(3).left + 20, (list.RowRect(3).top + list.RowRect(3).bottom) / 2});
  ClickAt(list.window(), {list.RowRect(0).left + 20, (list.RowRect(0).top + list.RowRect(0).bottom) / 2}, VK_LBUTTON,
          {VK_CONTROL});
  ASSERT_TRUE(WaitFor([&] { return list.SelectedRows() == std::vector<int>{0, 3}; }));
  if (OpenClipboard(nullptr)) {
    EmptyClipboard();
    CloseClipboard();
  }

  PressChord(list.window(), {VK_CONTROL, 'C'});

  std::wstring copied;
  ASSERT_TRUE(WaitFor([&] {
    if (!IsClipboardFormatAvailable(CF_UNICODETEXT) || !OpenClipboard(nullptr)) return false;
    if (HANDLE data = GetClipboardData(CF_UNICODETEXT)) {
      if (const auto* text = static_cast<const wchar_t*>(GlobalLock(data))) {
        copied = text;
        GlobalUnlock(data);
      }
    }
    CloseClipboard();
    return !copied.empty();
  })) << "nothing came on the clipboard";
  std::wstring expected =
      L"Filename\tSubfolder\tSize\tModified\tCreated\tLast Access\tAttributes\tDOS Filename\tNotes\tPath\r\n";
  for (const auto& [row, path] : {std::pair{0, folder.path() + L"a2.txt"}, std::pair{3, folder.path() + kKanji}}) {
    for (const auto& text : list.Row(row)) expected += text + L"\t";
    expected += path + L"\r\n";
  }
  EXPECT_EQ(copied, expected) << Narrow(copied);
}

TEST_F(Report, DeleteOnASortedListDeletesTheEntriesTheRowsShow) {
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  ClickHeader(kFilename, {L"a2.txt", L"B9.txt", L"b10.txt", L"box", L"??.txt"});
  ClickHeader(kFilename, {L"??.txt", L"box", L"b10.txt", L"B9.txt", L"a2.txt"});
  const auto list = app.list();
  list.Select(2, true);
  list.Select(4, true);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kDeleteButton)) != FALSE; }));

  const auto box = app.Click(ids::kDeleteButton, L"Yes");
  ASSERT_TRUE(box) << "no confirmation box";

  EXPECT_FALSE(Exists(folder.path() + L"b10.txt"));
  EXPECT_FALSE(Exists(folder.path() + L"a2.txt"));
  for (const auto& kept : {L"B9.txt", L"box"}) EXPECT_TRUE(Exists(folder.path() + kept)) << Narrow(kept);
  EXPECT_TRUE(Exists(folder.path() + kKanji));
  EXPECT_EQ(Filenames(list), (std::vector<std::wstring>{L"??.txt", L"box", L"B9.txt"}));
  EXPECT_EQ(list.SelectedCount(), 0);
}

TEST_F(Report, FixOnASortedListRepairsTheEntryTheRowShows) {
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  ClickHeader(kSize, {L"box", L"??.txt", L"B9.txt", L"b10.txt", L"a2.txt"});
  const auto list = app.list();
  list.Select(3, true);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kFixButton)) != FALSE; }));

  EXPECT_FALSE(app.Click(ids::kFixButton));

  const auto accessed = [&](const std::wstring& name) {
    WIN32_FILE_ATTRIBUTE_DATA data{};
    GetFileAttributesExW(Extended(folder.path() + name).c_str(), GetFileExInfoStandard, &data);
    SYSTEMTIME time{};
    FileTimeToSystemTime(&data.ftLastAccessTime, &time);
    return time.wYear;
  };
  EXPECT_NE(accessed(L"b10.txt"), 1975) << "the row's entry was not repaired";
  for (const auto& other : {L"B9.txt", L"a2.txt"}) EXPECT_EQ(accessed(other), 1975) << Narrow(other);
  EXPECT_EQ(accessed(kKanji), 1975);
  EXPECT_EQ(Filenames(list), (std::vector<std::wstring>{L"box", L"??.txt", L"B9.txt", L"a2.txt"}));
}

std::string ReadAll(const std::wstring& path) {
  win32::FileHandle file(
      CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  std::string content;
  if (!file) return content;
  char chunk[4096];
  DWORD read = 0;
  while (ReadFile(file.get(), chunk, sizeof chunk, &read, nullptr) && read > 0) content.append(chunk, read);
  return content;
}

// What the console companion prints for the folder with the default options and `arguments`
// besides, written to `outputPath`; the folder has rows to list.
std::string ConsoleCsv(const std::wstring& folderPath, const std::wstring& outputPath,
                       const std::wstring& arguments = L"") {
  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  win32::FileHandle output(CreateFileW(outputPath.c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS,
                                       FILE_ATTRIBUTE_NORMAL, nullptr));
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = output.get();
  // Without the folder's last backslash, which would escape the closing quote.
  const std::wstring folderArgument = folderPath.substr(0, folderPath.find_last_not_of(L'\\') + 1);
  std::wstring command = L"\"" + WinePath(KESTRIN_E2E_CONSOLE) + L"\" \"" + folderArgument + L"\" " + arguments;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &started)) {
    ADD_FAILURE() << "the console companion does not start";
    return {};
  }
  EXPECT_EQ(WaitForSingleObject(started.hProcess, static_cast<DWORD>(kPatience.count())), WAIT_OBJECT_0);
  DWORD status = 0;
  GetExitCodeProcess(started.hProcess, &status);
  EXPECT_EQ(status, 1u) << Narrow(command);
  CloseHandle(started.hThread);
  CloseHandle(started.hProcess);
  output.reset();
  return ReadAll(outputPath);
}

// The program's save dialog: waits for it, types `name` into its file name box and presses Save.
void SaveAs(DWORD processId, const std::wstring& name) {
  HWND dialog = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    const auto dialogs = DialogsOf(processId);
    dialog = dialogs.empty() ? nullptr : dialogs.front();
    return dialog != nullptr;
  })) << "no save dialog";
  // The file name box: an edit of its own in the old dialog, in a combo box in the newer one.
  HWND nameBox = nullptr;
  ASSERT_TRUE(WaitFor([&] {
    for (HWND child : DescendantsOf(dialog)) {
      if (ClassOf(child) != L"Edit" || !IsWindowVisible(child)) continue;
      const int id = GetDlgCtrlID(child);
      const int parentId = GetDlgCtrlID(GetParent(child));
      if (id == 0x480 || parentId == 0x47c) nameBox = child;
    }
    return nameBox != nullptr;
  })) << "the dialog has no file name box";
  EXPECT_EQ(TextOf(nameBox), L"Kestrin report.csv") << "the suggested name";
  SetText(nameBox, name);
  PostMessageW(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), reinterpret_cast<LPARAM>(GetDlgItem(dialog, IDOK)));
}

// Saves the window's report with Ctrl+S as `saved` and expects it to hold, after a byte order
// mark, what the console prints for `scanned` with `arguments`, written to console.csv beside
// `saved`; gives that text in `console`.
void ExpectSavedAsConsolePrints(DWORD processId, HWND main, const std::wstring& scanned, const std::wstring& saved,
                                const std::wstring& arguments = L"", std::string* console = nullptr) {
  PressChord(main, {VK_CONTROL, 'S'});
  SaveAs(processId, saved);
  ASSERT_TRUE(WaitFor([&] { return Exists(saved) && DialogsOf(processId).empty(); })) << "nothing saved";
  const std::wstring besides = saved.substr(0, saved.find_last_of(L'\\') + 1);
  const std::string printed = ConsoleCsv(scanned, besides + L"console.csv", arguments);
  ASSERT_FALSE(printed.empty());
  EXPECT_EQ(ReadAll(saved), "\xEF\xBB\xBF" + printed);
  if (console) *console = printed;
}

TEST_F(Report, CtrlSSavesEveryRowAsTheConsolePrintsItWithAByteOrderMark) {
  // A folder's last access moves to the time a scan reads it, so the console's scan would show
  // another date than the window's: files only.
  ASSERT_TRUE(RemoveDirectoryW(Extended(folder.path() + L"box").c_str()));
  ASSERT_NO_FATAL_FAILURE(ScanFolder(4));
  // Sorted and with one row selected: the file still holds every row, in the scan's order.
  ClickHeader(kSize, {L"??.txt", L"B9.txt", L"b10.txt", L"a2.txt"});
  app.list().Select(2, true);
  FreshFolder out{L"kestrin-e2e-saved"};
  std::string console;
  ASSERT_NO_FATAL_FAILURE(ExpectSavedAsConsolePrints(app.processId(), app.main(), folder.path(),
                                                     out.path() + L"saved report.csv", L"", &console));
  EXPECT_EQ(std::count(console.begin(), console.end(), '\n'), 5) << console;
  // Only the two files: no temporary one left beside the report.
  WIN32_FIND_DATAW found{};
  int files = 0;
  HANDLE search = FindFirstFileW((out.path() + L"*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    files += (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0;
  } while (FindNextFileW(search, &found));
  FindClose(search);
  EXPECT_EQ(files, 2);
}

// The list's columns as it shows them, left to right, each by its index.
std::vector<int> ColumnOrder(const RemoteListView& list, HANDLE process) {
  const int count = list.ColumnCount();
  RemoteBuffer buffer(process, sizeof(int) * static_cast<std::size_t>(count));
  std::vector<int> order(static_cast<std::size_t>(count), -1);
  if (SendOrThrow(list.window(), LVM_GETCOLUMNORDERARRAY, static_cast<WPARAM>(count), buffer.lparam())) {
    buffer.Read(order.data(), sizeof(int) * order.size());
  }
  return order;
}

// A column dragged by its header to another place shows there with its own texts; the report
// keeps the columns in their own order.
TEST_F(Report, AColumnDraggedElsewhereShowsThereAndTheReportKeepsItsOrder) {
  // Files only, as the console's scan below must show the same dates.
  ASSERT_TRUE(RemoveDirectoryW(Extended(folder.path() + L"box").c_str()));
  ASSERT_NO_FATAL_FAILURE(ScanFolder(4));
  const auto list = app.list();
  const HANDLE process = app.program().process();
  const std::vector<std::vector<std::wstring>> rows = list.Rows();
  const std::vector<ListColumn> columns = list.Columns();
  std::vector<int> order(columns.size());
  std::iota(order.begin(), order.end(), 0);
  ASSERT_EQ(ColumnOrder(list, process), order);

  // Size, by the middle of its header, to the list's left edge: it comes first.
  int left = 0;
  for (int i = 0; i < kSize; ++i) left += columns[static_cast<std::size_t>(i)].width;
  const int middle = ClientSize(list.Header()).cy / 2;
  DragAt(list.Header(), {left + columns[static_cast<std::size_t>(kSize)].width / 2, middle}, {2, middle});
  order.erase(order.begin() + kSize);
  order.insert(order.begin(), kSize);
  EXPECT_TRUE(WaitFor([&] { return ColumnOrder(list, process) == order; })) << "the column did not move";
  EXPECT_EQ(list.Rows(), rows) << "each column keeps its texts";

  FreshFolder out{L"kestrin-e2e-dragged"};
  ExpectSavedAsConsolePrints(app.processId(), app.main(), folder.path(), out.path() + L"dragged.csv");
}

// The window keeps as many folder reads in flight as suit the volume, as the console does by
// default (on this disk two, the second while folder reads are slow), and its report is still the
// one of a scan that reads one folder at a time, row for row and in order: the console's with
// --jobs 1. On the fixture's trees with subfolders: nested folders with rows at
// every depth, folders that cannot be read beside rows, and sixty folders of a thousand files,
// more entries than the read-ahead holds at once.
TEST_F(Report, WithReadsInFlightTheSavedReportIsTheOneOfOneReadAtATime) {
  FreshFolder out{L"kestrin-e2e-in-flight"};
  for (const wchar_t* tree : {L"rows", L"unreadrows", L"spread"}) {
    SCOPED_TRACE(Narrow(tree));
    app.Scan(FixturePath(tree));
    ASSERT_GT(app.list().RowCount(), 0);
    ExpectSavedAsConsolePrints(app.processId(), app.main(), FixturePath(tree), out.path() + tree + L".csv",
                               L"--jobs 1");
  }
}

// The names of the files in `folder`.
std::vector<std::wstring> FilesIn(const std::wstring& folder) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  win32::FindHandle search(FindFirstFileW((folder + L"*").c_str(), &found));
  if (!search) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(found.cFileName);
  } while (FindNextFileW(search.get(), &found));
  return names;
}

// The system's message for `code` as the window's error box words it: one line, without the
// closing full stop, then the code in hex.
std::wstring ErrorBoxText(DWORD code) {
  wchar_t buffer[512] = {};
  const DWORD length = FormatMessageW(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0,
                                      buffer, static_cast<DWORD>(std::size(buffer)), nullptr);
  std::wstring text(buffer, length);
  while (!text.empty() && (text.back() <= L' ' || text.back() == L'.')) text.pop_back();
  wchar_t hex[16] = {};
  swprintf(hex, std::size(hex), L" (0x%08lX)", code);
  return text + hex;
}

// The first of the program's boxes for which `wanted` holds. A dialog that closes while it is read
// (the save dialog, once its name is taken) is passed over.
template <class Wanted>
std::optional<MessageDialog> WaitForBox(DWORD processId, Wanted wanted) {
  std::optional<MessageDialog> box;
  WaitFor([&] {
    for (HWND dialog : DialogsOf(processId)) {
      try {
        MessageDialog read = ReadDialog(dialog);
        if (wanted(read)) {
          box = std::move(read);
          return true;
        }
      } catch (const std::exception&) {
      }
    }
    return false;
  });
  return box;
}

// The old report is open in another program (a spreadsheet holds its file so), the user agrees to
// replace it, and the move into place fails: the error box gives the system's text, the old report
// is as it was and no temporary file is left beside it.
TEST_F(Report, AFailedSaveShowsTheSystemsTextAndLeavesTheOldReportAlone) {
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  FreshFolder out{L"kestrin-e2e-unsaved"};
  const std::wstring report = out.path() + L"open report.csv";
  {
    win32::FileHandle old(CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr));
    ASSERT_TRUE(old);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(old.get(), "old report", 10, &written, nullptr));
  }
  win32::FileHandle held(
      CreateFileW(report.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(held);

  PressChord(app.main(), {VK_CONTROL, 'S'});
  ASSERT_NO_FATAL_FAILURE(SaveAs(app.processId(), report));
  const auto replace = WaitForBox(app.processId(), [](const MessageDialog& box) {
    const auto buttons = box.ButtonTexts();
    return std::find(buttons.begin(), buttons.end(), L"Yes") != buttons.end();
  });
  ASSERT_TRUE(replace) << "the dialog did not ask before replacing the report";
  replace->Press(L"Yes");

  // The question may still be on the screen for a moment after its answer, under the same title:
  // the error box is another window.
  const HWND question = replace->window;
  const auto error = WaitForBox(app.processId(), [question](const MessageDialog& box) {
    return box.window != question && box.title == L"Error";
  });
  ASSERT_TRUE(error) << "no error box";
  EXPECT_EQ(error->Message(), ErrorBoxText(ERROR_ACCESS_DENIED));
  EXPECT_EQ(ReadAll(report), "old report");
  EXPECT_EQ(FilesIn(out.path()), std::vector<std::wstring>{L"open report.csv"}) << "a temporary file is left";
  ASSERT_FALSE(error->buttons.empty());
  PostMessageW(error->buttons.front().window, BM_CLICK, 0, 0);
  EXPECT_TRUE(WaitFor([&] { return DialogsOf(app.processId()).empty(); }));
}

// The visible tooltip of the program, with its text; empty when none shows.
std::wstring ShownTip(DWORD processId) {
  struct Search {
    DWORD process;
    std::wstring text;
  } search{processId, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& s = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        if (owner != s.process || !IsWindowVisible(window) || ClassOf(window) != TOOLTIPS_CLASSW) return TRUE;
        s.text = TextOf(window);
        return s.text.empty();
      },
      reinterpret_cast<LPARAM>(&search));
  return search.text;
}

// Resizes the window so that its client area is `width` pixels wide, and waits until it is.
void ClientWidth(HWND window, int width) {
  RECT outer{};
  GetWindowRect(window, &outer);
  const SIZE client = ClientSize(window);
  SetWindowPos(window, nullptr, 0, 0, outer.right - outer.left + width - client.cx, outer.bottom - outer.top,
               SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  ASSERT_TRUE(WaitFor([&] { return ClientSize(window).cx == width; }));
}

TEST_F(Report, TooltipsShowTheExactPathAndACutText) {
  const std::wstring nbsp = file(L"nbsp\u00a0name.txt", 5, 2010);
  // Wide enough to show the Notes column without scrolling.
  ASSERT_NO_FATAL_FAILURE(ClientWidth(app.main(), 1000));
  ASSERT_NO_FATAL_FAILURE(ScanFolder(6));
  const auto list = app.list();
  const auto cellPoint = [&](int row, int column) {
    const RECT bounds = list.RowRect(row);
    const auto columns = list.Columns();
    int left = bounds.left;
    for (int i = 0; i < column; ++i) left += columns[static_cast<std::size_t>(i)].width;
    return POINT{left + 8, (bounds.top + bounds.bottom) / 2};
  };
  const int kanjiRow = RowNamed(L"??.txt");
  ASSERT_GE(kanjiRow, 0);
  BringToFront(app.main());
  MoveMouseTo(list.window(), cellPoint(kanjiRow, kFilename));
  EXPECT_TRUE(WaitFor([&] { return ShownTip(app.processId()) == folder.path() + kKanji; }))
      << "tip: " << Narrow(ShownTip(app.processId()));

  const int nbspRow = RowNamed(L"nbsp\u00a0name.txt");
  ASSERT_GE(nbspRow, 0);
  const std::wstring notes = list.Text(nbspRow, kNotes);
  ASSERT_EQ(notes, L"Invalid or invisible characters in name.");
  // The scan fits the columns to their texts: narrowed, as a user may narrow it, the column cuts
  // the text short.
  ASSERT_TRUE(SendOrThrow(list.window(), LVM_SETCOLUMNWIDTH, kNotes, MAKELPARAM(60, 0)));
  ASSERT_GT(list.StringWidth(notes), list.Columns()[kNotes].width) << "the Notes column shows the whole text";
  MoveMouseTo(list.window(), cellPoint(nbspRow, kNotes));
  EXPECT_TRUE(WaitFor([&] { return ShownTip(app.processId()) == notes; }))
      << "tip: " << Narrow(ShownTip(app.processId()));

  // "Invalid" is explained: the stamp found, and the rule it breaks.
  constexpr int kLastAccess = 5;
  ASSERT_EQ(list.Text(nbspRow, kLastAccess), L"Invalid");
  MoveMouseTo(list.window(), cellPoint(nbspRow, kLastAccess));
  const auto explained = [&] {
    const std::wstring tip = ShownTip(app.processId());
    return tip.starts_with(L"15 June 1975 ") && tip.ends_with(L", before 1980");
  };
  EXPECT_TRUE(WaitFor(explained)) << "tip: " << Narrow(ShownTip(app.processId()));
}

TEST_F(Report, AFolderDroppedInGoesIntoTheFolderBoxAndAFileItsFolder) {
  const std::wstring inner = folder.path() + L"box";
  app.probe().DropPath(app.main(), inner);
  EXPECT_TRUE(WaitFor([&] { return app.Folder() == inner; })) << Narrow(app.Folder());
  app.probe().DropPath(app.main(), folder.path() + L"a2.txt");
  const std::wstring parent = folder.path().substr(0, folder.path().size() - 1);
  EXPECT_TRUE(WaitFor([&] { return app.Folder() == parent; })) << Narrow(app.Folder());
  // No search started: the list is empty and the label says nothing.
  EXPECT_EQ(app.list().RowCount(), 0);
  EXPECT_FALSE(IsWindowVisible(app.control(ids::kFolderDatesWarning)));
}

TEST_F(Report, TheWarningLabelIsDrawnWholeAgainWhenTheWindowGrows) {
  ClientWidth(app.main(), 700);
  ASSERT_NO_FATAL_FAILURE(ScanFolder());
  const HWND label = app.control(ids::kFolderDatesWarning);
  ASSERT_TRUE(IsWindowVisible(label));
  const COLORREF red = AsShown(RGB(255, 0, 0));
  const SIZE narrow = ClientSize(label);
  // Two lines of red text at 700 pixels: the lower half of the label has some.
  const auto redIn = [&](const Capture& capture, int top, int bottom) {
    int count = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = 0; x < capture.width; ++x) count += capture.At(x, y) == red;
    }
    return count;
  };
  const Capture before = CaptureWhenShown(label, {0, 0, narrow.cx, narrow.cy}, [&](const Capture& c) {
    return redIn(c, 0, narrow.cy / 2) > 0 && redIn(c, narrow.cy / 2, narrow.cy) > 0;
  });
  ASSERT_GT(redIn(before, narrow.cy / 2, narrow.cy), 0) << "the text does not take two lines at 700 pixels";

  ClientWidth(app.main(), 1000);
  const SIZE wide = ClientSize(label);
  ASSERT_GT(wide.cx, narrow.cx);
  // One line now: nothing red below the first line's half of the label, old line included.
  const Capture after = CaptureWhenShown(label, {0, 0, wide.cx, wide.cy}, [&](const Capture& c) {
    return redIn(c, 0, wide.cy / 2) > 0 && redIn(c, wide.cy / 2, wide.cy) == 0;
  });
  EXPECT_GT(redIn(after, 0, wide.cy / 2), 0);
  EXPECT_EQ(redIn(after, wide.cy / 2, wide.cy), 0) << "a stale line stays below the text";
}

}  // namespace
}  // namespace kestrin::e2e
