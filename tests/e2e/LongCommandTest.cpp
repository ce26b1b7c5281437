// Long commands as a person meets them: the window answers all through a fix, a delete and a scan
// of thousands of entries, shows how far the command is, and stops when asked (Cancel, Esc, or
// closing the window), leaving exactly the work done so far.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "Design.h"
#include "Kestrin.h"
#include "driver/AnswerWatch.h"
#include "driver/Input.h"
#include "driver/MessageDialog.h"
#include "driver/PendingClick.h"
#include "driver/SlowMotion.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

constexpr wchar_t kStoppedMessage[] =
    L"The search was stopped. The list shows only the entries found before it stopped.";

// The files of a folder made by the fixture (one folder level, no subfolders), by name: whether
// each is still dated as the fixture made it (2099), and which no longer exist.
struct FolderState {
  std::set<std::wstring> broken;  // still dated 2099
  std::set<std::wstring> fixed;   // dated in the valid range now
};

FolderState ReadFolder(const std::wstring& folder) {
  FolderState state;
  WIN32_FIND_DATAW data;
  const HANDLE find = FindFirstFileW((L"\\\\?\\" + folder + L"\\*.txt").c_str(), &data);
  if (find == INVALID_HANDLE_VALUE) return state;
  do {
    SYSTEMTIME written;
    FileTimeToSystemTime(&data.ftLastWriteTime, &written);
    (written.wYear == 2099 ? state.broken : state.fixed).insert(data.cFileName);
  } while (FindNextFileW(find, &data));
  FindClose(find);
  return state;
}

class LongCommand : public ::testing::Test {
 protected:
  std::set<std::wstring> ListedNames() const {
    const std::vector<std::wstring> names = app.list().ColumnTexts(kFilenameColumn);
    return {names.begin(), names.end()};
  }
  // The delete or the fix under way: the panel shows its count, past the first entry, so some
  // entries are done. The panel shows "VERB 1 of M" from before the command reads its rows.
  bool Working(const std::wstring& verb) const {
    if (!IsWindowVisible(Panel())) return false;
    const std::wstring text = CaptionOf(Label());
    return text.starts_with(verb + L" ") && !text.starts_with(verb + L" 1 of ");
  }
  // Scans `folder`, which lists `rows` rows, and selects them all.
  void ScanAndSelectAll(const std::wstring& folder, int rows) {
    ASSERT_FALSE(app.Scan(folder));
    ASSERT_EQ(app.list().RowCount(), rows);
    PressChord(app.control(ids::kResultList), {VK_CONTROL, 'A'});
    ASSERT_TRUE(WaitFor([&] { return app.list().SelectedCount() == rows; }));
  }
  HWND Panel() const { return app.control(ids::kBusyPanel); }
  // Whether the busy panel counts a row found ("... entries read, N rows found"). The window's
  // thread sets the label as it scans, and the system gives its text without asking that thread,
  // busy or held.
  bool ShowsRowsFound() const {
    const std::wstring text = CaptionOf(Label());
    return text.ends_with(L" rows found") && !text.ends_with(L", 0 rows found");
  }
  // Waits until the stopped command has left its loop (its panel hidden, or the click returned),
  // then lets the window's thread run at full speed again: what remains, the list's update or the
  // window's end, would take minutes in slow motion, one pump a cycle.
  [[nodiscard]] bool LetGoOnceStopped(std::optional<SlowMotion>& slow, const std::function<bool()>& ended) {
    const bool stopped = WaitFor([&] { return ended() || !IsWindowVisible(Panel()); }, kScanPatience);
    slow.reset();
    return stopped;
  }
  HWND Label() const { return app.control(ids::kBusyLabel); }
  // The box that a stopped command shows once it has ended: its message, answered with OK.
  std::wstring StoppedBox() {
    const auto box = WaitForDialog(app.processId(), kScanPatience);
    if (!box) {
      ADD_FAILURE() << "nothing said that the command stopped";
      return {};
    }
    const std::wstring message = box->Message();
    box->Press(L"OK");
    return message;
  }
  // Answers the delete command's question with Yes.
  void ConfirmDelete() {
    const auto box = WaitForDialog(app.processId());
    ASSERT_TRUE(box) << "no confirmation box";
    box->Press(L"Yes");
  }
  void ExpectAnswered(const AnswerWatch& watch) {
    std::printf("longest wait for the window's answer: %lld ms over %d messages\n",
                static_cast<long long>(watch.Longest().count()), watch.Answers());
    EXPECT_FALSE(watch.Failed()) << "the window did not answer";
    // The longest wait is printed, not held to a bound: on a loaded machine any bound flakes, so the
    // benchmarks hold it to its goal side by side. A window that did not answer at all fails above.
    // Measured all through the command, not only at its ends.
    EXPECT_GE(watch.Answers(), 5);
  }
  // Whether one of the texts reads "VERB N of TOTAL" with N from 1 to TOTAL.
  static bool ShowsCount(const std::set<std::wstring>& texts, const std::wstring& verb, const std::wstring& total) {
    return std::any_of(texts.begin(), texts.end(), [&](const std::wstring& text) {
      const std::wstring start = verb + L" ", end = L" of " + total;
      return text.starts_with(start) && text.ends_with(end) && text.size() > start.size() + end.size();
    });
  }

  Kestrin app;
};

TEST_F(LongCommand, FixOfTenThousandRowsAnswersThroughoutAndShowsHowFarItIs) {
  const std::wstring folder = FixturePath(L"many\\fix");
  ScanAndSelectAll(folder, 10000);
  AnswerWatch watch(app.main(), Panel(), Label());
  PendingClick fix(app.control(ids::kFixButton));
  ASSERT_TRUE(fix.WaitDone(kScanPatience));
  watch.Stop();
  ExpectAnswered(watch);
  EXPECT_TRUE(ShowsCount(watch.LabelTexts(), L"Fixing", L"10,000")) << "no count shown";
  EXPECT_EQ(app.list().RowCount(), 0);
  EXPECT_EQ(ReadFolder(folder).fixed.size(), 10000u);
}

TEST_F(LongCommand, DeleteOfTenThousandRowsAnswersThroughoutAndShowsHowFarItIs) {
  const std::wstring folder = FixturePath(L"many\\delete");
  ScanAndSelectAll(folder, 10000);
  AnswerWatch watch(app.main(), Panel(), Label());
  PendingClick remove(app.control(ids::kDeleteButton));
  ConfirmDelete();
  ASSERT_TRUE(remove.WaitDone(kScanPatience));
  watch.Stop();
  ExpectAnswered(watch);
  EXPECT_TRUE(ShowsCount(watch.LabelTexts(), L"Deleting", L"10,000")) << "no count shown";
  EXPECT_EQ(app.list().RowCount(), 0);
  const FolderState left = ReadFolder(folder);
  EXPECT_TRUE(left.broken.empty() && left.fixed.empty()) << "every file is deleted";
}

TEST_F(LongCommand, ScanOfSixtyThousandEntriesAnswersThroughout) {
  app.SetFolder(FixturePath(L"spread"));
  AnswerWatch watch(app.main(), Panel(), Label());
  EXPECT_FALSE(app.Click(ids::kSearchButton));
  watch.Stop();
  ExpectAnswered(watch);
  EXPECT_EQ(app.list().RowCount(), 6000);
  EXPECT_GE(watch.LabelTexts().size(), 2u) << "the folder being read is shown";
}

// What the window's thread had when a stopped command did not end: which window was active, had
// the focus or the mouse capture, and what the busy panel said. A stop that went unheard shows
// here whether the click or the key reached another window.
std::string StateAfterStop(Kestrin& app) {
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  GetGUIThreadInfo(GetWindowThreadProcessId(app.main(), nullptr), &info);
  const auto named = [&](HWND window) {
    if (window == nullptr) return std::string("none");
    wchar_t name[64] = {};
    GetClassNameW(window, name, 64);
    return Narrow(name) + (window == app.control(ids::kCancelButton) ? " (Cancel)" : "");
  };
  POINT cursor{};
  GetCursorPos(&cursor);
  return "foreground " + named(GetForegroundWindow()) + ", active " + named(info.hwndActive) + ", focus " +
         named(info.hwndFocus) + ", capture " + named(info.hwndCapture) + ", under the pointer (" +
         std::to_string(cursor.x) + "," + std::to_string(cursor.y) + ") " + named(WindowFromPoint(cursor)) +
         ", panel \"" + Narrow(CaptionOf(app.control(ids::kBusyLabel))) + "\"";
}

// How a person stops a command: the Cancel button of the busy panel, Esc, or Enter on the Cancel
// button, which has the focus while the command runs.
enum class Stop { kCancelButton, kEsc, kEnter };

void AskToStop(Kestrin& app, Stop how) {
  if (how == Stop::kCancelButton) {
    // The pointer comes onto Cancel from a pixel beside: Wine sends no click to a button that
    // showed under a pointer that has not moved since, as one left there by an earlier stop.
    const SIZE cancel = ClientSize(app.control(ids::kCancelButton));
    MoveMouseTo(app.control(ids::kCancelButton), POINT{cancel.cx / 2 - 1, cancel.cy / 2});
    ClickAt(app.control(ids::kCancelButton), POINT{cancel.cx / 2, cancel.cy / 2});
  } else {
    PressKey(app.main(), how == Stop::kEsc ? VK_ESCAPE : VK_RETURN);
  }
}

struct FixStop {
  Stop how;
  const wchar_t* folder;
};

class StoppedFix : public LongCommand, public ::testing::WithParamInterface<FixStop> {};

TEST_P(StoppedFix, FixedRowsLeaveAndTheRestStaySelectedAndUntouched) {
  const std::wstring folder = FixturePath(std::wstring(L"many\\") + GetParam().folder);
  ScanAndSelectAll(folder, 1000);
  std::wstring said;
  {
    // The fix runs a few rows between two of the window's pumps, however fast the machine: the
    // request to stop is handled while it still has rows to go.
    std::optional<SlowMotion> slow(std::in_place, app.main());
    PendingClick fix(app.control(ids::kFixButton));
    ASSERT_TRUE(WaitFor([&] { return fix.Done() || Working(L"Fixing"); }, kScanPatience));
    ASSERT_FALSE(fix.Done()) << "the fix ended before it could be stopped";
    EXPECT_TRUE(IsWindowVisible(app.control(ids::kCancelButton)));
    AskToStop(app, GetParam().how);
    ASSERT_TRUE(LetGoOnceStopped(slow, [&] { return fix.Done(); })) << "the fix went on: " << StateAfterStop(app);
    said = StoppedBox();
    ASSERT_TRUE(fix.WaitDone(kScanPatience)) << "the fix did not end after the stop: " << StateAfterStop(app);
  }
  const FolderState disk = ReadFolder(folder);
  // A partial fix does not pass for a whole one: the box and the status line say how far it got.
  const std::wstring outcome = L"Fixed " + Grouped(disk.fixed.size()) + L" of 1,000; stopped. Journal: ";
  EXPECT_TRUE(said.starts_with(outcome) && said.ends_with(L".txt.")) << Narrow(said);
  EXPECT_EQ(app.OutcomeText() + L".", said);
  EXPECT_EQ(app.RowCountText(),
            Grouped(disk.broken.size()) + L" rows listed, " + Grouped(disk.broken.size()) + L" selected");
  EXPECT_FALSE(disk.fixed.empty()) << "some rows were fixed before the stop";
  EXPECT_FALSE(disk.broken.empty()) << "the fix stopped before its end";
  EXPECT_EQ(ListedNames(), disk.broken) << "the rows that stay are exactly the files not fixed";
  EXPECT_EQ(app.list().SelectedCount(), app.list().RowCount()) << "the rows not reached stay selected";
  EXPECT_FALSE(IsWindowVisible(Panel()));
  EXPECT_TRUE(IsWindowEnabled(app.control(ids::kFixButton)));
}

// An undo stopped part of the way: the box and the status line say how many changes it took back,
// and that it stopped; the question and the progress count the same changes.
TEST_F(LongCommand, StoppedUndoSaysHowFarItGot) {
  const std::wstring folder = FixturePath(L"many\\cancel-undo");
  ScanAndSelectAll(folder, 1000);
  ASSERT_FALSE(app.Click(ids::kFixButton));
  ASSERT_EQ(app.list().RowCount(), 0);
  ASSERT_EQ(ReadFolder(folder).fixed.size(), 1000u);
  std::wstring said;
  std::wstring progress;
  {
    ClickToFocus(app.control(ids::kResultList));
    PressChord(app.control(ids::kResultList), {VK_CONTROL, 'Z'});
    const auto question = WaitForDialog(app.processId());
    ASSERT_TRUE(question) << "no question";
    EXPECT_TRUE(question->Message().starts_with(L"Undo the last fix of 1,000 changes in " + folder + L"\\?"))
        << Narrow(question->Message());
    std::optional<SlowMotion> slow(std::in_place, app.main());
    question->Press(L"Yes");
    ASSERT_TRUE(WaitFor([&] { return Working(L"Undoing"); }, kScanPatience)) << "the undo ended before its stop";
    progress = CaptionOf(Label());
    AskToStop(app, Stop::kCancelButton);
    ASSERT_TRUE(LetGoOnceStopped(slow, [] { return false; })) << "the undo went on: " << StateAfterStop(app);
    said = StoppedBox();
  }
  EXPECT_TRUE(progress.ends_with(L" of 1,000")) << Narrow(progress);
  // The list shows the folder anew, with the files the undo gave their old dates back.
  ASSERT_TRUE(WaitFor([&] { return app.OutcomeText() + L"." == said; }, kScanPatience)) << Narrow(app.OutcomeText());
  const FolderState disk = ReadFolder(folder);
  EXPECT_FALSE(disk.broken.empty()) << "some changes were undone";
  EXPECT_FALSE(disk.fixed.empty()) << "the undo stopped before its end";
  EXPECT_EQ(said, L"Undid " + Grouped(disk.broken.size()) + L" of 1,000 changes; stopped.");
  EXPECT_EQ(ListedNames(), disk.broken);
}

INSTANTIATE_TEST_SUITE_P(Ways, StoppedFix,
                         ::testing::Values(FixStop{Stop::kCancelButton, L"cancel-fix-button"},
                                           FixStop{Stop::kEsc, L"cancel-fix-esc"}));

TEST_F(LongCommand, CancelledDeleteRemovesTheDeletedRowsAndKeepsTheRestSelected) {
  const std::wstring folder = FixturePath(L"many\\cancel-delete");
  ScanAndSelectAll(folder, 1000);
  std::wstring said;
  {
    std::optional<SlowMotion> slow(std::in_place, app.main());
    PendingClick remove(app.control(ids::kDeleteButton));
    ConfirmDelete();
    ASSERT_TRUE(WaitFor([&] { return remove.Done() || Working(L"Deleting"); }, kScanPatience));
    ASSERT_FALSE(remove.Done()) << "the delete ended before it could be stopped";
    AskToStop(app, Stop::kCancelButton);
    ASSERT_TRUE(LetGoOnceStopped(slow, [&] { return remove.Done(); })) << "the delete went on: " << StateAfterStop(app);
    said = StoppedBox();
    ASSERT_TRUE(remove.WaitDone(kScanPatience)) << "the delete did not end after the stop: " << StateAfterStop(app);
  }
  const FolderState disk = ReadFolder(folder);
  EXPECT_EQ(said, L"Deleted " + Grouped(1000 - disk.broken.size()) + L" of 1,000; stopped.");
  EXPECT_EQ(app.OutcomeText() + L".", said);
  EXPECT_LT(disk.broken.size(), 1000u) << "some files were deleted before the stop";
  EXPECT_FALSE(disk.broken.empty()) << "the delete stopped before its end";
  EXPECT_EQ(ListedNames(), disk.broken) << "the rows that stay are exactly the files still there";
  EXPECT_EQ(app.list().SelectedCount(), app.list().RowCount()) << "the rows not reached stay selected";
}

// A scan is stopped otherwise than the fix and the delete. Those are stopped in slow motion
// (AskToStop), where every step of the driver that waits for the window (the window in front, the
// pointer arrived, the row count read) lets it run a little: a dozen such steps before the press
// arrives. A scan with folders read ahead on another thread judges entries already in memory, many
// between two holds on a loaded machine, and then ran to its end before the press reached it, about
// one run in twelve. So the scan's progress is read from the busy label, whose text the window's
// thread sets as it scans and the system gives without asking that thread; once it counts a row,
// the press is handed to the window's queue in one call that does not wait, and the scan is let go
// at full speed: it handles the press at its next pump, after at most a pump interval (50 ms) of
// walking, however loaded the machine. Walking listings read ahead, that interval may take it
// through all that the read-ahead holds (16,384 entries at most) and a little more: in 60 runs on
// this 2-core machine at a load average of 7 to 13, it kept 100 to 2,200 of the 6,000 rows, half
// of the runs 100. The tree has 60,000 entries, nearly four times that bound.
class StoppedScan : public LongCommand, public ::testing::WithParamInterface<Stop> {
 protected:
  // Everything of the press that waits for the window, done before the scan: the window in front,
  // and the pointer a pixel beside the middle of Cancel, where the button shows once the scan runs.
  void ReadyToStop() {
    BringToFront(app.main());
    if (GetParam() == Stop::kCancelButton) MoveMouseTo(app.control(ids::kCancelButton), CancelMiddle(-1));
  }
  // Presses Cancel, Esc or Enter, left in the window's queue.
  void QueueStop() {
    if (GetParam() == Stop::kCancelButton) {
      QueueClickAt(app.control(ids::kCancelButton), CancelMiddle(0));
    } else {
      QueueKey(GetParam() == Stop::kEsc ? VK_ESCAPE : VK_RETURN);
    }
  }
  POINT CancelMiddle(int shift) const {
    const SIZE cancel = ClientSize(app.control(ids::kCancelButton));
    return POINT{cancel.cx / 2 + shift, cancel.cy / 2};
  }
};

TEST_P(StoppedScan, KeepsTheStartOfTheReportAndSaysTheSearchStopped) {
  const std::wstring folder = FixturePath(L"spread");
  app.SetFolder(folder);
  ReadyToStop();
  std::optional<MessageDialog> box;
  {
    // The scan reads a few entries between two of the window's pumps while the test reads the label.
    std::optional<SlowMotion> slow(std::in_place, app.main());
    PendingClick scan(app.control(ids::kSearchButton));
    ASSERT_TRUE(WaitFor([&] { return scan.Done() || ShowsRowsFound(); }, kScanPatience));
    ASSERT_FALSE(scan.Done()) << "the scan ended before it could be stopped";
    EXPECT_TRUE(IsWindowVisible(app.control(ids::kCancelButton)));
    QueueStop();
    slow.reset();
    ASSERT_TRUE(WaitFor([&] { return scan.Done() || !IsWindowVisible(Panel()); }, kScanPatience))
        << "the scan went on: " << StateAfterStop(app);
    box = WaitForDialog(app.processId(), kScanPatience);
    ASSERT_TRUE(box) << "nothing said that the search stopped";
    EXPECT_EQ(box->Message(), kStoppedMessage);
    box->Press(L"OK");
    ASSERT_TRUE(scan.WaitDone(kScanPatience));
  }
  EXPECT_FALSE(IsWindowVisible(Panel()));
  const int rows = app.list().RowCount();
  // How far from its end the scan stopped: the margin the press had.
  std::printf("the scan stopped with %d of 6000 rows listed\n", rows);
  EXPECT_GT(rows, 0);
  EXPECT_LT(rows, 6000) << "the scan stopped before its end";
  const std::vector<std::wstring> listed = app.list().ColumnTexts(kFilenameColumn);

  // The whole report, for its first rows.
  EXPECT_FALSE(app.Scan(folder));
  ASSERT_EQ(app.list().RowCount(), 6000);
  EXPECT_EQ(listed, app.list().ColumnTexts(kFilenameColumn, rows)) << "the rows are the start of the full report";
}

INSTANTIATE_TEST_SUITE_P(Ways, StoppedScan, ::testing::Values(Stop::kCancelButton, Stop::kEsc, Stop::kEnter));

// Closing the window during a scan stops it, and the program ends without a word. The close waits
// in the window's queue once the scan has found a row, as a stop does above.
TEST_F(LongCommand, ClosingTheWindowDuringAScanStopsItAndEndsTheProgram) {
  app.SetFolder(FixturePath(L"spread"));
  {
    std::optional<SlowMotion> slow(std::in_place, app.main());
    PendingClick scan(app.control(ids::kSearchButton));
    ASSERT_TRUE(WaitFor([&] { return scan.Done() || ShowsRowsFound(); }, kScanPatience));
    ASSERT_FALSE(scan.Done()) << "the scan ended before the window was closed";
    // As a click on the window's close box does it.
    PostMessageW(app.main(), WM_CLOSE, 0, 0);
    slow.reset();
    ASSERT_TRUE(
        WaitFor([&] { return app.program().HasEnded() || !DialogsOf(app.processId()).empty(); }, kScanPatience));
  }
  EXPECT_TRUE(DialogsOf(app.processId()).empty()) << "a box was shown after the window was closed";
  ASSERT_TRUE(WaitFor([&] { return app.program().HasEnded(); }, kScanPatience));
  EXPECT_EQ(app.program().ExitCode(), 0u);
}

TEST_F(LongCommand, ClosingTheWindowDuringAFixStopsItAndEndsTheProgram) {
  const std::wstring folder = FixturePath(L"many\\close-fix");
  ScanAndSelectAll(folder, 1000);
  {
    std::optional<SlowMotion> slow(std::in_place, app.main());
    PendingClick fix(app.control(ids::kFixButton));
    ASSERT_TRUE(WaitFor([&] { return fix.Done() || Working(L"Fixing"); }, kScanPatience));
    ASSERT_FALSE(fix.Done()) << "the fix ended before the window was closed";
    // As a click on the window's close box does it.
    PostMessageW(app.main(), WM_CLOSE, 0, 0);
    ASSERT_TRUE(LetGoOnceStopped(slow, [&] { return app.program().HasEnded(); })) << "the fix went on";
    ASSERT_TRUE(
        WaitFor([&] { return app.program().HasEnded() || !DialogsOf(app.processId()).empty(); }, kScanPatience));
  }
  EXPECT_TRUE(DialogsOf(app.processId()).empty()) << "a box was shown after the window was closed";
  ASSERT_TRUE(WaitFor([&] { return app.program().HasEnded(); }, kScanPatience));
  EXPECT_EQ(app.program().ExitCode(), 0u);
  const FolderState disk = ReadFolder(folder);
  EXPECT_FALSE(disk.fixed.empty()) << "the fix had begun";
  EXPECT_FALSE(disk.broken.empty()) << "the fix stopped instead of running to its end";
  EXPECT_EQ(disk.fixed.size() + disk.broken.size(), 1000u) << "every file is still there";
}

}  // namespace
}  // namespace kestrin::e2e
