// The context menu of items the caller holds (the items form), on a stand-in folder and menu:
// how each action drives the menu, the command record it sends, the callback window that hands
// on the menu messages, the hourglass, and the release of every reference, menu and window.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "FakeShell.h"
#include "ShownWindows.h"
#include "TestSupport.h"
#include "shell/ItemProp.h"
#include "shell/MenuCallbackWindow.h"
#include "ui/Application.h"

namespace kestrin::shell::test {
namespace {

// The commands of the stand-in menu: offset 2 is its default.
std::vector<FakeMenuItem> StandardItems() { return {{0, L"&Copy"}, {1, L"Cu&t"}, {2, L"&Open", true}}; }

// The two items a caller would hold across a call. They are freed here and nowhere else, so a free
// counted by the spy while this object lives means the call took what was not its own.
class HeldItems {
 public:
  HeldItems() : owned_{NewItemIdList(), NewItemIdList()}, items_{owned_[0], owned_[1]} {}
  HeldItems(const HeldItems&) = delete;
  HeldItems& operator=(const HeldItems&) = delete;
  ~HeldItems() {
    for (ITEMIDLIST* item : owned_) CoTaskMemFree(item);
  }
  PCUITEMID_CHILD_ARRAY get() { return items_; }
  const ITEMIDLIST* operator[](size_t index) const { return items_[index]; }

 private:
  // Declared before `items_`, because members are initialised in this order and `items_` copies
  // these pointers. The second array exists to give the const element type that the folder
  // interface expects.
  ITEMIDLIST* owned_[2];
  const ITEMIDLIST* items_[2];
};

class ItemMenu : public testing::Test {
 protected:
  // Replaces the menu, and its records with it, so a test that loops must check the old one before
  // the next call. The folder only borrows the pointer, and its own records carry on.
  void Use(int richest, std::vector<FakeMenuItem> items = StandardItems()) {
    menu = std::make_unique<FakeContextMenu>(richest, std::move(items));
    folder.menu = menu.get();
  }

  // The empty path together with a folder selects the items form; the closing 2 is the number of
  // items in `held`.
  bool Run(ItemMenuAction action, ULONG attributes = SFGAO_HASPROPSHEET, const std::string& verb = "") {
    return InvokeItemMenu(L"", &folder, held.get(), attributes, action, verb, owner.handle(), POINT{150, 150}, 2);
  }

  // A popup call, with `answer` given the menu window once the menu shows.
  bool RunPopup(const std::function<void(HWND)>& answer, std::optional<std::vector<std::wstring>>* shown = nullptr) {
    // The watcher has to be in place before Run, because the call stays in the menu's loop until
    // `answer` closes the menu. Its result, the texts of the menu shown, is collected afterwards.
    Beside<std::optional<std::vector<std::wstring>>> watch([answer] { return AnswerPopup(answer); });
    const bool result = Run(ItemMenuAction::Popup);
    auto texts = watch.get();
    if (shown) *shown = texts;
    return result;
  }

  // Runs even when an ASSERT has ended the test body early, so the checks cover failed tests as
  // well.
  void TearDown() override { ExpectEverythingGivenBack(); }

  // Every call gives back what it took, whichever way it ended.
  void ExpectEverythingGivenBack() {
    // A test that never calls Use has no menu to check.
    if (menu) {
      EXPECT_EQ(menu->references(), 1) << "a menu interface was not released";
      EXPECT_FALSE(menu->releasedBeforeCallbackWindowWent) << "the menu was released before its callback window";
      // The recorded handles are only tested for validity: IsMenu gives false once a menu has been
      // destroyed.
      for (const auto& query : menu->queries) EXPECT_FALSE(IsMenu(query.menu)) << "a built menu was not destroyed";
    }
    EXPECT_EQ(folder.references(), 1);
    // A null title matches any window of the class, so a leftover is found whatever it is called.
    EXPECT_EQ(FindWindowW(kMenuCallbackClass, nullptr), nullptr) << "a callback window outlived the call";
    EXPECT_EQ(Spy().TimesFreed(held[0]), 0) << "the caller's item was freed";
    EXPECT_EQ(Spy().TimesFreed(held[1]), 0) << "the caller's item was freed";
  }

  std::unique_ptr<FakeContextMenu> menu;
  FakeFolder folder;
  HeldItems held;
  OwnerWindow owner;
};

// The first Down selects the first item and the second moves to the next, so Return picks "Cu&t",
// offset 1, from the standard items.
void PickSecondItem(HWND popup) {
  PostKey(popup, VK_DOWN);
  PostKey(popup, VK_DOWN);
  PostKey(popup, VK_RETURN);
}

TEST_F(ItemMenu, EachActionSendsTheMenuOneCommandRecordAndGivesItsSuccess) {
  struct Case {
    const char* name;
    ItemMenuAction action;
    std::string verb;
    std::optional<UINT> offset;
    std::optional<std::string> verbSent;
  };
  // Exactly one of offset and text is expected per row. Identifiers start at 1, so the picked
  // second item has identifier 2 and must be sent as offset 1. An empty verb must arrive as an
  // empty text, not as a missing one.
  const Case cases[] = {
      {"Popup, second item picked", ItemMenuAction::Popup, "", 1u, std::nullopt},
      {"Properties", ItemMenuAction::Properties, "", std::nullopt, "properties"},
      {"Default", ItemMenuAction::Default, "", 2u, std::nullopt},
      {"Verb", ItemMenuAction::Verb, "openas", std::nullopt, "openas"},
      {"empty Verb", ItemMenuAction::Verb, "", std::nullopt, ""},
  };
  // Both outcomes are run over all five rows, ten calls in all, so the returned value is shown to
  // follow the command's result.
  for (const HRESULT outcome : {S_OK, E_FAIL}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.name) + (outcome == S_OK ? ", command succeeds" : ", command fails"));
      Use(3);
      menu->invokeResult = outcome;
      const bool result = c.action == ItemMenuAction::Popup ? RunPopup(PickSecondItem) : Run(c.action, 0x40, c.verb);
      EXPECT_EQ(result, outcome == S_OK);
      // Stops here when no command was sent, since the next line reads the first record.
      ASSERT_EQ(menu->invocations.size(), 1u);
      const auto& sent = menu->invocations[0];
      EXPECT_EQ(sent.offset, c.offset);
      EXPECT_EQ(sent.verb, c.verbSent);
      // The size is that of the plain record, not of the extended one.
      EXPECT_EQ(sent.record.cbSize, sizeof(CMINVOKECOMMANDINFO));
      EXPECT_EQ(sent.record.fMask, 0u);
      EXPECT_EQ(sent.record.hwnd, owner.handle());
      EXPECT_EQ(sent.record.lpParameters, nullptr);
      EXPECT_EQ(sent.record.lpDirectory, nullptr);
      EXPECT_EQ(sent.record.nShow, SW_SHOWNORMAL);
      EXPECT_EQ(sent.record.dwHotKey, 0u);
      EXPECT_EQ(sent.record.hIcon, nullptr);
      // Checked inside the loop, because the next Use destroys this menu along with its records.
      ExpectEverythingGivenBack();
    }
  }
}

TEST_F(ItemMenu, PopupBuildsAnEmptyMenuInTheCommandRangeAndACancelGivesTrueWithoutACommand) {
  Use(3);
  std::optional<std::vector<std::wstring>> shown;
  EXPECT_TRUE(RunPopup([](HWND popup) { PostKey(popup, VK_ESCAPE); }, &shown));
  ASSERT_EQ(menu->queries.size(), 1u);
  const auto& query = menu->queries[0];
  EXPECT_EQ(query.itemsBefore, 0);
  EXPECT_EQ(query.index, 0u);
  // Starting at 1 keeps 0 out of the command identifiers, and 0 is what menu tracking can return
  // when nothing was chosen.
  EXPECT_EQ(query.first, 1u);
  EXPECT_EQ(query.last, 0x7FFFu);
  EXPECT_EQ(query.flags, static_cast<UINT>(CMF_EXPLORE));
  // An empty optional never equals a list, so this also fails when no menu was seen at all.
  EXPECT_EQ(shown, (std::vector<std::wstring>{L"&Copy", L"Cu&t", L"&Open"})) << "the menu shown is the one built";
  EXPECT_TRUE(menu->invocations.empty());
}

TEST_F(ItemMenu, PopupWhoseMenuCannotBeBuiltGivesFalseAndShowsNoMenuAndNoWindow) {
  Use(3);
  menu->queryResult = E_FAIL;
  const WindowLog log;
  // Calls Run directly: with the build failing there is no menu for a watcher to answer.
  EXPECT_FALSE(Run(ItemMenuAction::Popup));
  EXPECT_TRUE(log.created.empty()) << log.created.size() << " windows created";
  EXPECT_TRUE(menu->invocations.empty());
}

// The menu messages go to the context menu through the richest interface it has, by way of a
// hidden window of the module's class; a menu without IContextMenu2 leaves them to the owner.
class CallbackWindow : public ItemMenu, public testing::WithParamInterface<int> {};

// Runs once for each richest interface, 1 to 3. With 1 the owner window must receive the menu
// messages itself; with 2 or 3 a hidden callback window must pass them on through HandleMenuMsg or
// HandleMenuMsg2.
TEST_P(CallbackWindow, HandsTheMenuMessagesToTheRichestInterfaceAndGoesBeforeTheMenu) {
  const int richest = GetParam();
  // The owner-drawn first item is what makes Windows send the measure and draw messages; a menu of
  // plain text items would not need them.
  Use(richest, {{0, L"drawn by the menu", false, true}, {1, L"&Copy"}});
  const WindowLog log;
  const auto& drawnFor = *menu;
  const OwnerWindow& ownerWindow = owner;
  EXPECT_TRUE(RunPopup([&](HWND popup) {
    // Close only once the owner-drawn item has been drawn: its messages are what is looked at.
    e2e::WaitFor([&] { return drawnFor.itemsDrawn.load() + ownerWindow.itemsDrawn() > 0; });
    PostKey(popup, VK_ESCAPE);
  }));

  const std::vector<UINT> kMenuMessages{WM_DRAWITEM, WM_MEASUREITEM, WM_INITMENUPOPUP};  // in numeric order
  const auto windows = log.Of(kMenuCallbackClass);
  std::vector<UINT> handed;
  for (const auto& message : menu->menuMessages) {
    // Keeps one of each kind, as a message may come more than once. After the sort, neither
    // repeats nor order of arrival affect the comparison.
    if (std::find(handed.begin(), handed.end(), message.message) == handed.end()) handed.push_back(message.message);
    EXPECT_EQ(message.through, richest) << "message " << message.message;
    EXPECT_NE(message.callbackWindow, nullptr);
    EXPECT_FALSE(message.callbackWindowVisible) << "the callback window is never shown";
  }
  std::sort(handed.begin(), handed.end());
  if (richest == 1) {
    EXPECT_TRUE(windows.empty()) << "no callback window for a menu without IContextMenu2";
    EXPECT_TRUE(handed.empty());
    for (UINT message : kMenuMessages) {
      // Only presence is checked, since how often a menu measures or draws an item is not fixed.
      EXPECT_NE(std::count(owner.menuMessages().begin(), owner.menuMessages().end(), message), 0)
          << "the owner window gets message " << message;
    }
  } else {
    ASSERT_EQ(windows.size(), 1u);
    EXPECT_EQ(windows[0].title, kMenuCallbackTitle);
    // Equality also rules out WS_VISIBLE, so the window must be created hidden.
    EXPECT_EQ(static_cast<DWORD>(windows[0].style), static_cast<DWORD>(WS_POPUPWINDOW));
    EXPECT_EQ(windows[0].parent, nullptr);
    EXPECT_TRUE(log.WasDestroyed(windows[0].window));
    EXPECT_EQ(handed, kMenuMessages);
    // Menu messages go to the window that owns the tracked menu, so an empty log here shows that
    // this was not the caller's window.
    EXPECT_TRUE(owner.menuMessages().empty()) << "the callback window owns the tracked menu";
    WNDCLASSW registered{};
    EXPECT_TRUE(GetClassInfoW(GetModuleHandleW(nullptr), kMenuCallbackClass, &registered))
        << "the class stays registered";
    EXPECT_EQ(registered.style, static_cast<UINT>(CS_PARENTDC));
  }
  // Reads the state the last call left behind: true only for the menu that answered to
  // IContextMenu3.
  EXPECT_EQ(HasContextMenu3(), richest == 3);
}

INSTANTIATE_TEST_SUITE_P(Interfaces, CallbackWindow, testing::Values(1, 2, 3),
                         [](const testing::TestParamInfo<int>& tested) {
                           // Names the runs IContextMenu, IContextMenu2 and IContextMenu3; the
                           // number 1 is dropped to match the interface's real name.
                           return "IContextMenu" + (tested.param == 1 ? std::string() : std::to_string(tested.param));
                         });

// A plain test on the parameterised fixture, so GetParam must not be used here. From the second
// round on, the window class is already registered, and creating the callback window has to work
// all the same.
TEST_F(CallbackWindow, ServesOnePopupAfterAnother) {
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    Use(2, {{0, L"drawn by the menu", false, true}});
    const auto& drawnFor = *menu;
    EXPECT_TRUE(RunPopup([&](HWND popup) {
      // Waits on the menu's own count alone, because with IContextMenu2 the drawing is done by the
      // menu and not by the owner window.
      e2e::WaitFor([&] { return drawnFor.itemsDrawn.load() > 0; });
      PostKey(popup, VK_ESCAPE);
    }));
    EXPECT_FALSE(menu->menuMessages.empty());
    ExpectEverythingGivenBack();
  }
}

TEST_F(ItemMenu, DefaultRunsTheDefaultItemOfTheDefaultOnlyMenuOrOfTheFullOneWhenThatIsEmpty) {
  struct Case {
    const char* name;
    bool addsNothingForDefaultOnly;
    std::vector<FakeMenuItem> items;
    std::vector<UINT> flagsAsked;
    std::optional<UINT> offsetRun;
  };
  // The first row is settled by one query. In the second the default-only query adds nothing, so a
  // full query follows and its default, offset 2, runs. In the third both queries yield no
  // default, so no command is sent and the call gives false.
  const Case cases[] = {
      {"the default alone, as Windows gives it", false, StandardItems(), {CMF_DEFAULTONLY}, 2u},
      {"nothing for the default only, as Wine gives it", true, StandardItems(), {CMF_DEFAULTONLY, CMF_NORMAL}, 2u},
      {"no default item at all", true, {{0, L"&Copy"}}, {CMF_DEFAULTONLY, CMF_NORMAL}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(3, c.items);
    menu->addsNothingForDefaultOnly = c.addsNothingForDefaultOnly;
    EXPECT_EQ(Run(ItemMenuAction::Default), c.offsetRun.has_value());
    std::vector<UINT> flagsAsked;
    for (const auto& query : menu->queries) {
      flagsAsked.push_back(query.flags);
      // Holds for the second query too: it must start from an empty menu, again at position 0 and
      // with the same identifier range.
      EXPECT_EQ(query.itemsBefore, 0);
      EXPECT_EQ(query.index, 0u);
      EXPECT_EQ(query.first, 1u);
      EXPECT_EQ(query.last, 0x7FFFu);
    }
    EXPECT_EQ(flagsAsked, c.flagsAsked);
    ASSERT_EQ(menu->invocations.size(), c.offsetRun ? 1u : 0u);
    if (c.offsetRun) {
      EXPECT_EQ(menu->invocations[0].offset, c.offsetRun);
    }
    ExpectEverythingGivenBack();
  }
}

// TearDown adds the other half of this test: the menu made for the failed query must still be
// destroyed and the interface released.
TEST_F(ItemMenu, DefaultOfAMenuThatCannotBeBuiltGivesFalse) {
  Use(1);
  menu->queryResult = E_FAIL;
  EXPECT_FALSE(Run(ItemMenuAction::Default));
  EXPECT_TRUE(menu->invocations.empty());
}

TEST_F(ItemMenu, PropertiesOfItemsWithoutASheetGivesFalseWithoutAskingTheMenu) {
  Use(3);
  // The attributes leave out SFGAO_HASPROPSHEET, which the default argument of Run supplies.
  // Without it the call has to end before the menu is queried or invoked.
  EXPECT_FALSE(Run(ItemMenuAction::Properties, SFGAO_FOLDER | SFGAO_FILESYSTEM | SFGAO_CANCOPY));
  EXPECT_TRUE(menu->invocations.empty());
  EXPECT_TRUE(menu->queries.empty());
}

TEST_F(ItemMenu, AnActionOutsideTheFourDoesNothingAndGivesFalse) {
  Use(3);
  // A valid call on an IContextMenu3 menu first turns the flag on, so that finding it off below
  // shows a reset and not merely a value never set.
  ASSERT_TRUE(Run(ItemMenuAction::Verb, 0, "open"));
  ASSERT_TRUE(HasContextMenu3());
  // Taken after the valid call, so the later comparison shows that the refused actions did not
  // parse, bind, list or ask for a menu.
  const int callsBefore = folder.calls();
  for (const int value : {4, 9, 255}) {
    EXPECT_FALSE(Run(static_cast<ItemMenuAction>(value))) << value;
    EXPECT_FALSE(HasContextMenu3()) << "reset by every call";
  }
  EXPECT_EQ(folder.calls(), callsBefore);
  EXPECT_EQ(menu->invocations.size(), 1u);
}

TEST_F(ItemMenu, ItemsFormHandsTheCallersItemsToTheFolderAsTheyAre) {
  Use(2);
  EXPECT_TRUE(Run(ItemMenuAction::Verb, 0, "copy"));
  ASSERT_EQ(folder.menuRequests.size(), 1u);
  const auto& request = folder.menuRequests[0];
  EXPECT_TRUE(request.forContextMenu);
  EXPECT_EQ(request.owner, owner.handle());
  // Compares addresses, so passing on copies of the items would fail even if their bytes were
  // equal.
  EXPECT_EQ(request.items, (std::vector<const ITEMIDLIST*>{held[0], held[1]}));
  EXPECT_TRUE(folder.parsed.empty()) << "nothing is parsed in the items form";
  // This menu answers to IContextMenu2 at most, so the flag must stay off.
  EXPECT_FALSE(HasContextMenu3());
}

TEST_F(ItemMenu, ItemsFormGivesFalseWhenTheFolderHasNoMenuForThem) {
  // Use is not called, so the folder has no menu and GetUIObjectOf fails after recording the
  // request.
  EXPECT_FALSE(Run(ItemMenuAction::Verb, 0, "copy"));
  EXPECT_EQ(folder.menuRequests.size(), 1u);
}

TEST_F(ItemMenu, TheCursorIsTheHourglassWhileTheCallWorksAndComesBackOnEveryWayOut) {
  // The cross differs from the hourglass, so a call that forgot to put the cursor back would be
  // noticed. Both are shared system cursors: they can be compared by handle and need no cleanup.
  const HCURSOR before = LoadCursorW(nullptr, IDC_CROSS);
  const HCURSOR hourglass = LoadCursorW(nullptr, IDC_WAIT);
  ui::Application& application = ui::Application::current();
  struct Case {
    const char* name;
    ItemMenuAction action;
    HRESULT query;
    HRESULT invoke;
    bool hasMenu;
  };
  const Case cases[] = {
      {"a command run", ItemMenuAction::Default, S_OK, S_OK, true},
      {"a command that fails", ItemMenuAction::Default, S_OK, E_FAIL, true},
      {"a menu that cannot be built", ItemMenuAction::Default, E_FAIL, S_OK, true},
      {"no menu for the items", ItemMenuAction::Default, S_OK, S_OK, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Use(3);
    menu->queryResult = c.query;
    menu->invokeResult = c.invoke;
    // Comes after Use, which would otherwise connect the menu again. The menu object remains, with
    // empty records, so the loops below have nothing to check in this row.
    if (!c.hasMenu) folder.menu = nullptr;
    application.setScreenCursor(before);
    Run(c.action);
    EXPECT_EQ(application.screenCursor(), before);
    // The cursor was sampled inside the menu's methods, which shows that the hourglass was up
    // during the work and not just set and reset around it.
    for (const auto& query : menu->queries) EXPECT_EQ(query.cursor, hourglass);
    for (const auto& invocation : menu->invocations) EXPECT_EQ(invocation.cursor, hourglass);
    ExpectEverythingGivenBack();
  }
  application.setScreenCursor(before);
  LPCITEMIDLIST noItems[] = {nullptr};
  // A null folder selects the path form, and a path without a folder part is refused.
  EXPECT_FALSE(InvokeItemMenu(L"no-folder-part", nullptr, noItems, 0, ItemMenuAction::Properties, "", owner.handle(),
                              POINT{}, 1));
  EXPECT_EQ(application.screenCursor(), before) << "a path refused at once";
  // The application object is shared, so the cross is cleared to keep it from reaching later
  // tests.
  application.setScreenCursor(nullptr);
}

}  // namespace
}  // namespace kestrin::shell::test
