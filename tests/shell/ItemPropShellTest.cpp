// The module on Wine's own shell: the Properties sheet that a person sees, the shell's popup menu,
// the default command, the wildcard and the items forms. The shell's "copy" command shows which
// entries a menu was made for: it puts exactly those on the clipboard.
#include <gtest/gtest.h>
#include <shlobj.h>
#include <shlwapi.h>

#include <algorithm>
#include <memory>

#include "ShownWindows.h"
#include "TempTree.h"
#include "TestSupport.h"
#include "driver/Text.h"
#include "shell/ComPtr.h"
#include "shell/ItemProp.h"

namespace kestrin::shell::test {
namespace {

const std::wstring kFile = L"plain.txt";
const std::wstring kFolder = L"Folder";
const std::wstring kCjkFile = L"\u6f22\u5b57.txt";

class RealShell : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    tree = std::make_unique<TempTree>();
    for (const std::wstring& name : {kFile, kCjkFile, std::wstring(L"a1.txt"), std::wstring(L"a2.txt")}) {
      tree->AddFile(name);
    }
    tree->AddFolder(kFolder);
  }
  static void TearDownTestSuite() { tree.reset(); }

  void SetUp() override { EmptyTheClipboard(owner.handle()); }
  void TearDown() override { ReleaseTheClipboard(); }

  bool Run(const std::wstring& path, ItemMenuAction action, const std::string& verb = "") {
    LPCITEMIDLIST noItems[] = {nullptr};
    return InvokeItemMenu(path, nullptr, noItems, 0, action, verb, owner.handle(), POINT{200, 200}, 1);
  }

  // The folder's path as the sheet's Location shows it: without the trailing backslash.
  static std::wstring Location() {
    std::wstring location = tree->Path();
    location.pop_back();
    return location;
  }

  static std::vector<std::wstring> Sorted(std::vector<std::wstring> names) {
    std::sort(names.begin(), names.end());
    return names;
  }

  static inline std::unique_ptr<TempTree> tree;
  OwnerWindow owner;
};

// Wine's sheet has the one page "General", titled "Properties for" and the entry's name, and
// InvokeCommand holds the caller until it is closed.
class PropertiesSheet : public RealShell, public testing::WithParamInterface<std::wstring> {
 protected:
  void ExpectSheetOf(const std::wstring& name, const std::optional<SeenSheet>& sheet) {
    ASSERT_TRUE(sheet) << "no Properties sheet was shown";
    EXPECT_EQ(sheet->title, L"Properties for " + name);
    EXPECT_EQ(sheet->pages, std::vector<std::wstring>{L"General"});
    EXPECT_EQ(sheet->name, name);
    EXPECT_EQ(sheet->location, Location());
    EXPECT_EQ(sheet->owner, owner.handle());
  }
};

TEST_P(PropertiesSheet, OpensForTheEntryThroughShowItemPropertiesAndThroughTheVerb) {
  const std::wstring& name = GetParam();
  {
    Beside<std::optional<SeenSheet>> watch(CloseSheet);
    ShowItemProperties(tree->Path(name), owner.handle());
    ExpectSheetOf(name, watch.get());
  }
  {
    Beside<std::optional<SeenSheet>> watch(CloseSheet);
    EXPECT_TRUE(Run(tree->Path(name), ItemMenuAction::Verb, "properties"));
    ExpectSheetOf(name, watch.get());
  }
}

std::string EntryKind(const testing::TestParamInfo<std::wstring>& tested) {
  if (tested.param == kFile) return "File";
  if (tested.param == kFolder) return "Folder";
  return "CjkName";
}

INSTANTIATE_TEST_SUITE_P(Entries, PropertiesSheet, testing::Values(kFile, kFolder, kCjkFile), EntryKind);

TEST_F(RealShell, PopupShowsTheShellsMenuACancelGivesTrueAndAPickRunsItsCommand) {
  std::optional<std::vector<std::wstring>> shown;
  {
    Beside<std::optional<std::vector<std::wstring>>> watch(
        [] { return AnswerPopup([](HWND popup) { PostKey(popup, VK_ESCAPE); }); });
    EXPECT_TRUE(Run(tree->Path(kFile), ItemMenuAction::Popup));
    shown = watch.get();
  }
  ASSERT_TRUE(shown) << "no menu was shown";
  EXPECT_NE(std::find(shown->begin(), shown->end(), L"&Copy"), shown->end());
  EXPECT_NE(std::find(shown->begin(), shown->end(), L"&Properties"), shown->end());
  EXPECT_FALSE(ClipboardFiles()) << "a cancelled menu runs nothing";

  Beside<std::optional<std::vector<std::wstring>>> watch(
      [] { return AnswerPopup([](HWND popup) { PostCharacter(popup, L'c'); }); });
  EXPECT_TRUE(Run(tree->Path(kFile), ItemMenuAction::Popup));
  EXPECT_TRUE(watch.get());
  EXPECT_EQ(ClipboardFiles(), std::vector<std::wstring>{tree->Path(kFile)}) << "\"&Copy\" was picked and run";
}

// A folder's default command is "Open". This Wine prefix has no program to open folders with, and
// the shell says so in a box of its own while the command runs: that box is what shows that the
// command ran.
TEST_F(RealShell, DefaultRunsTheDefaultCommandOfAFolder) {
  Beside<std::optional<SeenBox>> watch(CloseMessageBox);
  EXPECT_TRUE(Run(tree->Path(kFolder), ItemMenuAction::Default));
  const auto box = watch.get();
  ASSERT_TRUE(box) << "the folder's default command showed nothing";
  EXPECT_NE(std::find(box->texts.begin(), box->texts.end(),
                      L"There is no Windows program configured to open this type of file."),
            box->texts.end())
      << e2e::Narrow(box->title);
}

TEST_F(RealShell, AWildcardNamesEveryMatchInOneMenu) {
  EXPECT_TRUE(Run(tree->Path(L"a?.txt"), ItemMenuAction::Verb, "copy"));
  EXPECT_EQ(Sorted(ClipboardFiles().value_or(std::vector<std::wstring>{})),
            (std::vector<std::wstring>{tree->Path(L"a1.txt"), tree->Path(L"a2.txt")}));
}

TEST_F(RealShell, GivesFalseAndRunsNothingForPathsThatNameNoEntry) {
  const std::wstring paths[] = {
      tree->Path(),                   // no name part
      kFile,                          // no folder part
      tree->Path(L"missing.txt"),     // neither its folder nor the desktop's first folder has it
      tree->Path(L"zz*.txt"),         // a wildcard that matches nothing
      tree->Path(L"missing\\a.txt"),  // a folder part that does not parse
  };
  for (const std::wstring& path : paths) {
    EXPECT_FALSE(Run(path, ItemMenuAction::Verb, "copy")) << e2e::Narrow(path);
    EXPECT_FALSE(ClipboardFiles()) << e2e::Narrow(path);
  }
}

TEST_F(RealShell, ItemsFormRunsOnTheCallersItemsAndLeavesThemTheCallers) {
  ComPtr<IShellFolder> desktop;
  ASSERT_HRESULT_SUCCEEDED(SHGetDesktopFolder(desktop.put()));
  std::wstring folderPath = tree->Path();
  LPITEMIDLIST folderItem = nullptr;
  ASSERT_HRESULT_SUCCEEDED(
      desktop->ParseDisplayName(nullptr, nullptr, folderPath.data(), nullptr, &folderItem, nullptr));
  ComPtr<IShellFolder> folder;
  ASSERT_HRESULT_SUCCEEDED(desktop->BindToObject(folderItem, nullptr, IID_IShellFolder, folder.putVoid()));
  CoTaskMemFree(folderItem);
  LPITEMIDLIST held[2] = {};
  std::wstring names[2] = {L"a1.txt", L"a2.txt"};
  for (int index = 0; index < 2; ++index) {
    ASSERT_HRESULT_SUCCEEDED(
        folder->ParseDisplayName(nullptr, nullptr, names[index].data(), nullptr, &held[index], nullptr));
  }
  for (const LPITEMIDLIST item : held) Spy().Track(item);
  LPCITEMIDLIST items[2] = {held[0], held[1]};

  EXPECT_TRUE(InvokeItemMenu(L"ignored", folder.get(), items, SFGAO_HASPROPSHEET, ItemMenuAction::Verb, "copy",
                             owner.handle(), POINT{}, 2));
  EXPECT_EQ(Sorted(ClipboardFiles().value_or(std::vector<std::wstring>{})),
            (std::vector<std::wstring>{tree->Path(L"a1.txt"), tree->Path(L"a2.txt")}));
  EXPECT_FALSE(InvokeItemMenu(L"", folder.get(), items, 0, ItemMenuAction::Properties, "", owner.handle(), POINT{}, 2))
      << "the attributes given say the items have no sheet";

  for (int index = 0; index < 2; ++index) {
    EXPECT_EQ(Spy().TimesFreed(held[index]), 0) << "the caller's item was freed";
    STRRET name{};
    ASSERT_HRESULT_SUCCEEDED(folder->GetDisplayNameOf(held[index], SHGDN_INFOLDER | SHGDN_FORPARSING, &name));
    wchar_t text[MAX_PATH] = {};
    StrRetToBufW(&name, held[index], text, MAX_PATH);
    EXPECT_EQ(text, names[index]) << "the caller's item still names its entry";
    CoTaskMemFree(held[index]);
  }
}

}  // namespace
}  // namespace kestrin::shell::test
