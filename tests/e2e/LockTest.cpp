// A scan that lasts a few seconds: the window is locked while it runs and the busy panel says which
// folder is being read; afterwards every control is as it was.
#include <gtest/gtest.h>

#include <set>
#include <utility>

#include "Design.h"
#include "FixtureRows.h"
#include "Kestrin.h"
#include "driver/PendingClick.h"
#include "driver/Screen.h"
#include "driver/Text.h"
#include "driver/Windows.h"

namespace kestrin::e2e {
namespace {

struct Sample {
  std::vector<bool> enabled;  // of the direct child controls
  RECT panel;
  std::wstring folderShown;
};

// The enabled state of each control placed directly on the window.
std::vector<bool> EnabledStates(HWND main) {
  std::vector<bool> states;
  for (HWND child : ChildrenOf(main)) states.push_back(IsWindowEnabled(child) != FALSE);
  return states;
}

// Whether `shown` names the scanned folder or one below it: "<root>\" or "<root>\folderNNN\..\".
bool NamesAFolderOfTheTree(const std::wstring& shown, const std::wstring& root) {
  if (shown.rfind(root + L"\\", 0) != 0 || shown.back() != L'\\') return false;
  const std::wstring below = shown.substr(root.size() + 1);
  return below.empty() || below.rfind(L"folder", 0) == 0;
}

TEST(LongScan, LocksEveryControlShowsTheFolderBeingReadAndRestoresEveryStateAfterwards) {
  Kestrin app;
  // A state that differs from the start: rows selected (both command buttons enabled) and the
  // Unicode box checked.
  ASSERT_TRUE(IsRowsScanBox(app.Scan(FixturePath(L"rows"))));
  app.list().Select(0, true);
  ASSERT_TRUE(WaitFor([&] { return IsWindowEnabled(app.control(ids::kFixButton)); }));
  app.SetChecked(ids::kUnicodeBox, true);
  const std::vector<bool> enabledBefore = EnabledStates(app.main());
  ASSERT_EQ(enabledBefore.size(), static_cast<size_t>(kDirectChildCount));
  // After the scan, every control as before but Fix and Delete, which follow the selection: the
  // scan emptied it.
  std::vector<bool> enabledAfter = enabledBefore;
  const std::vector<HWND> children = ChildrenOf(app.main());
  for (std::size_t i = 0; i < children.size(); ++i) {
    if (children[i] == app.control(ids::kFixButton) || children[i] == app.control(ids::kDeleteButton))
      enabledAfter[i] = false;
  }
  const WindowLook lookBefore = app.Look();

  const std::wstring root = FixturePath(L"long");
  app.SetFolder(root);
  HWND panel = app.control(ids::kBusyPanel);
  HWND folderLabel = app.control(ids::kBusyLabel);
  std::vector<Sample> samples;
  size_t panelPixels = 0;
  size_t panelColourPixels = 0;
  bool panelPainted = false;
  {
    PendingClick click(app.control(ids::kSearchButton));
    WaitFor(
        [&] {
          if (click.Done() || !DialogsOf(app.processId()).empty()) return true;
          if (IsWindowVisible(panel)) {
            Sample sample{EnabledStates(app.main()), RectIn(panel, app.main()), CaptionOf(folderLabel)};
            // The scan may end between two looks. The window hides the panel before it gives the
            // controls back, so a sample counts only when the panel still shows after it was taken.
            if (IsWindowVisible(panel)) samples.push_back(std::move(sample));
            // The panel reaches the screen a moment after it is shown: look until it is there.
            if (!panelPainted) {
              const SIZE size = ClientSize(panel);
              const Capture face = CaptureClient(panel, RECT{0, 0, size.cx, size.cy});
              panelPixels = face.pixels.size();
              panelColourPixels = face.Count(AsShown(kBusyPanelColour));
              panelPainted = panelColourPixels * 2 > panelPixels;
            }
          }
          return false;
        },
        kScanPatience);
    const auto box = WaitForDialog(app.processId(), kScanPatience);
    ASSERT_TRUE(box) << "the scan of good entries ends with a message box";
    EXPECT_EQ(box->Message(), L"No problems were detected!");
    EXPECT_EQ(app.probe().IconOf(box->icon), StandardIcon::kInformation);

    // The lock is lifted before the box shows.
    const WindowLook lookAfter = app.Look();
    EXPECT_EQ(EnabledStates(app.main()), enabledAfter);
    EXPECT_FALSE(IsWindowVisible(panel));
    for (size_t index = 0; index < lookBefore.controls.size(); ++index) {
      SCOPED_TRACE(lookBefore.controls[index].id);
      const int id = lookBefore.controls[index].id;
      const bool commandButton = id == ids::kFixButton || id == ids::kDeleteButton;
      EXPECT_EQ(lookAfter.controls[index].enabled, commandButton ? false : lookBefore.controls[index].enabled);
    }
    EXPECT_EQ(lookAfter.checks, lookBefore.checks);
    box->Press(L"OK");
    ASSERT_TRUE(click.WaitDone());
  }

  ASSERT_GE(samples.size(), 3u) << "the busy panel showed too briefly to be watched; make the tree larger";
  // Every direct child is disabled but the busy panel, whose Cancel button must answer.
  std::vector<bool> locked;
  for (HWND child : ChildrenOf(app.main())) locked.push_back(child == panel);
  ASSERT_EQ(locked.size(), static_cast<size_t>(kDirectChildCount));
  std::set<std::wstring> foldersShown;
  for (const auto& sample : samples) {
    EXPECT_EQ(sample.enabled, locked) << "every direct child but the busy panel is disabled";
    const SIZE client = ClientSize(app.main());
    EXPECT_EQ(sample.panel.left, (client.cx - (sample.panel.right - sample.panel.left)) / 2) << "centred";
    EXPECT_EQ(sample.panel.top, (client.cy - (sample.panel.bottom - sample.panel.top)) / 2) << "centred";
    if (!sample.folderShown.empty()) {
      // The folder being read, then how many entries were read and rows found.
      const std::wstring& shown = sample.folderShown;
      const std::wstring folder = shown.substr(0, shown.rfind(L'\\') + 1);
      const std::wstring counts = shown.substr(folder.size());
      EXPECT_TRUE(NamesAFolderOfTheTree(folder, root)) << Narrow(shown);
      EXPECT_TRUE(counts.starts_with(L"    ") && counts.find(L" entries read, ") != std::wstring::npos &&
                  counts.ends_with(L" rows found"))
          << Narrow(shown);
      foldersShown.insert(folder);
    }
  }
  EXPECT_GE(foldersShown.size(), 2u) << "the panel follows the folders being read";
  EXPECT_TRUE(panelPainted) << "the busy panel is painted in its own colour: at the last look, " << panelColourPixels
                            << " of its " << panelPixels << " pixels were";

  EXPECT_EQ(app.list().RowCount(), 0);
  EXPECT_EQ(app.Folder(), root + L"\\");
  EXPECT_EQ(EnabledStates(app.main()), enabledAfter);
}

TEST(LongScan, AskingToCloseDuringTheScanStopsItAndEndsTheProgramAfterItHasReturned) {
  Kestrin app;
  const std::wstring root = FixturePath(L"long");
  app.SetFolder(root);
  HWND panel = app.control(ids::kBusyPanel);
  HWND folderLabel = app.control(ids::kBusyLabel);
  PendingClick click(app.control(ids::kSearchButton));
  ASSERT_TRUE(WaitFor([&] { return IsWindowVisible(panel) && !CaptionOf(folderLabel).empty(); }, kScanPatience));

  // As a click on the window's close box does it.
  PostMessageW(app.main(), WM_CLOSE, 0, 0);
  bool boxShown = false;
  const bool ended = WaitFor(
      [&] {
        if (app.program().HasEnded()) return true;
        // Neither "No problems were detected!" nor any other box: the user has gone.
        for (HWND dialog : DialogsOf(app.processId())) {
          boxShown = true;
          PostMessageW(dialog, WM_COMMAND, IDOK, 0);
        }
        return false;
      },
      kScanPatience);
  EXPECT_TRUE(ended) << "the program did not end";
  EXPECT_FALSE(boxShown) << "a box was shown after the window was closed";
  EXPECT_EQ(app.program().ExitCode(), 0u);
}

}  // namespace
}  // namespace kestrin::e2e
