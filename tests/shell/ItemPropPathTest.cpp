// The path form on a stand-in namespace: how the path is split, what the desktop and the folder
// are asked to parse and bind, the fallback through the desktop's first folder, and the wildcard
// branch over a real folder's matches; every item list the shell hands out is freed.
#include <gtest/gtest.h>

#include "FakeShell.h"
#include "TempTree.h"
#include "TestSupport.h"
#include "bindings/win32/Win32Handle.h"
#include "shell/ItemProp.h"

namespace kestrin::shell::test {
namespace {

// What the folder-part parse gives back in these tests. It holds more than SFGAO_HASPROPSHEET, the
// mask first asked for, so a test can tell an attribute value carried over from that parse from a
// fresh mask.
constexpr ULONG kFolderAttributes = SFGAO_HASPROPSHEET | SFGAO_FOLDER | SFGAO_FILESYSTEM;
constexpr ULONG kFileAttributes = SFGAO_HASPROPSHEET | SFGAO_CANCOPY | SFGAO_FILESYSTEM;

std::vector<std::wstring> NamesParsed(const FakeFolder& folder) {
  std::vector<std::wstring> names;
  for (const auto& parse : folder.parsed) names.push_back(parse.name);
  return names;
}

// Each test gets its own fakes, fills in which names parse and which items bind, and calls Run. A
// name left out of parses is one that the folder cannot parse.
class PathForm : public testing::Test {
 protected:
  PathForm() { folder.menu = &menu; }

  // The desktop parses `folderPart` and binds its item to `folder`.
  void DesktopKnows(const std::wstring& folderPart) {
    desktop.parses[folderPart] = kFolderAttributes;
    desktop.children[folderPart] = &folder;
  }

  // The verb stays "copy" for every action, so a Properties run that invokes "properties" shows
  // that the action and not this verb chose the command.
  bool Run(std::wstring_view path, ItemMenuAction action = ItemMenuAction::Verb) {
    return InvokeOnPath(desktop, path, ItemMenuRequest{action, "copy", owner.handle(), POINT{0, 0}});
  }

  // Runs after failing paths too, so an early return that keeps a folder, an item list or the menu
  // makes the test fail. A count of 1 is the fixture's own reference.
  void TearDown() override {
    for (const FakeFolder* each : {&desktop, &folder, &firstFolder}) ExpectGivenBack(*each);
    EXPECT_EQ(menu.references(), 1);
  }

  // Static and given its folder, so that a test with folders of its own, which TearDown does not
  // know, can check them in the same way.
  static void ExpectGivenBack(const FakeFolder& folder) {
    EXPECT_EQ(folder.references(), 1) << "a folder was not released";
    for (const auto& [item, name] : folder.handedOut) {
      EXPECT_GT(Spy().TimesFreed(item), 0) << "the item list of " << testing::PrintToString(name) << " was not freed";
    }
  }

  FakeContextMenu menu{1};
  FakeFolder desktop;
  FakeFolder folder;
  FakeFolder firstFolder;
  OwnerWindow owner;
};

TEST_F(PathForm, NamesOneEntryByItsNameInItsParsedAndBoundFolder) {
  DesktopKnows(L"C:\\Data\\");
  folder.parses[L"report.txt"] = kFileAttributes;
  EXPECT_TRUE(Run(L"C:\\Data\\report.txt"));

  ASSERT_EQ(desktop.parsed.size(), 1u);
  EXPECT_EQ(desktop.parsed[0].name, L"C:\\Data\\");
  // Only the sheet attribute is asked for at first. The fake answers with kFolderAttributes, and
  // that whole answer must come back as the question to the folder's parse below.
  EXPECT_EQ(desktop.parsed[0].attributesAsked, static_cast<ULONG>(SFGAO_HASPROPSHEET));
  EXPECT_EQ(desktop.parsed[0].owner, owner.handle());
  EXPECT_EQ(desktop.bound, std::vector<std::wstring>{L"C:\\Data\\"});
  ASSERT_EQ(folder.parsed.size(), 1u);
  EXPECT_EQ(folder.parsed[0].name, L"report.txt");
  EXPECT_EQ(folder.parsed[0].attributesAsked, kFolderAttributes) << "the attributes of the call go from parse to parse";
  ASSERT_EQ(folder.menuRequests.size(), 1u);
  ASSERT_EQ(folder.menuRequests[0].items.size(), 1u);
  // A menu request holds item pointers, and handedOut leads from a pointer back to the name whose
  // parse produced it.
  EXPECT_EQ(folder.handedOut.at(folder.menuRequests[0].items[0]), L"report.txt");
  EXPECT_EQ(menu.invocations.size(), 1u);
  // The fallback starts by listing the desktop's folders, so an empty list shows that it was not
  // entered.
  EXPECT_TRUE(desktop.listed.empty()) << "no fallback";
}

// The separator stays with the folder part. In "D:\notes.txt:stream" the colon after "txt" comes
// later than the last backslash, so the parts are "D:\notes.txt:" and "stream".
TEST_F(PathForm, SplitsAfterTheLastBackslashOrColon) {
  const struct {
    const wchar_t* path;
    const wchar_t* folderPart;
    const wchar_t* namePart;
  } cases[] = {
      {L"C:\\Data\\report.txt", L"C:\\Data\\", L"report.txt"},
      {L"C:report.txt", L"C:", L"report.txt"},
      {L"\\\\server\\share\\sub\\x.y", L"\\\\server\\share\\sub\\", L"x.y"},
      {L"D:\\notes.txt:stream", L"D:\\notes.txt:", L"stream"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::wstring(c.path)));
    // New folders for each case keep the recorded parses down to that case's one name; they are
    // checked by hand at the end of the loop.
    FakeFolder root;
    FakeFolder parent;
    parent.menu = &menu;
    root.parses[c.folderPart] = kFolderAttributes;
    root.children[c.folderPart] = &parent;
    parent.parses[c.namePart] = kFileAttributes;
    EXPECT_TRUE(InvokeOnPath(root, c.path, ItemMenuRequest{ItemMenuAction::Verb, "copy", owner.handle(), POINT{}}));
    EXPECT_EQ(NamesParsed(root), std::vector<std::wstring>{c.folderPart});
    EXPECT_EQ(NamesParsed(parent), std::vector<std::wstring>{c.namePart});
    ExpectGivenBack(root);
    ExpectGivenBack(parent);
  }
}

TEST_F(PathForm, APathWithoutAFolderPartOrANamePartGivesFalseBeforeAnyShellCall) {
  // The first two end in a separator and leave an empty name part, "report.txt" has no separator
  // and so no folder part, and the empty path has neither.
  for (const wchar_t* path : {L"C:\\Data\\", L"C:", L"report.txt", L""}) {
    EXPECT_FALSE(Run(path)) << testing::PrintToString(std::wstring(path));
  }
  EXPECT_EQ(desktop.calls(), 0);
}

// Both names parse, and only the attributes given back differ. The one invocation after two runs
// must therefore come from sheet.txt.
TEST_F(PathForm, PropertiesFollowTheAttributesThatTheNameParseGaveBack) {
  DesktopKnows(L"C:\\Data\\");
  folder.parses[L"sheet.txt"] = kFileAttributes;
  folder.parses[L"nosheet.txt"] = SFGAO_CANCOPY | SFGAO_FILESYSTEM;
  EXPECT_TRUE(Run(L"C:\\Data\\sheet.txt", ItemMenuAction::Properties));
  EXPECT_FALSE(Run(L"C:\\Data\\nosheet.txt", ItemMenuAction::Properties));
  ASSERT_EQ(menu.invocations.size(), 1u) << "no command for an item without a sheet";
  EXPECT_EQ(menu.invocations[0].verb, "properties");
}

TEST_F(PathForm, FailsWhenTheFolderPartCannotBeParsedOrBound) {
  // Nothing is registered yet, so this run stops at the parse. The single entry in desktop.bound,
  // checked after the second run, shows that it never came to a bind.
  EXPECT_FALSE(Run(L"C:\\Nowhere\\report.txt"));
  desktop.parses[L"C:\\Data\\"] = kFolderAttributes;  // parsed, but it binds to nothing
  EXPECT_FALSE(Run(L"C:\\Data\\report.txt"));
  EXPECT_EQ(desktop.bound, std::vector<std::wstring>{L"C:\\Data\\"});
  EXPECT_TRUE(menu.invocations.empty());
}

// odd.txt is missing from folder.parses, so its own folder fails. The desktop then lists its
// folders, the first one is bound, and it is asked to parse the whole path instead of the name
// part.
TEST_F(PathForm, ANameItsFolderCannotParseIsTriedAsAWholePathInTheDesktopsFirstFolder) {
  DesktopKnows(L"C:\\Data\\");
  desktop.firstFolder = L"My Computer";
  desktop.parses[L"My Computer"] = kFolderAttributes;
  desktop.children[L"My Computer"] = &firstFolder;
  firstFolder.menu = &menu;
  firstFolder.parses[L"C:\\Data\\odd.txt"] = kFileAttributes;
  EXPECT_TRUE(Run(L"C:\\Data\\odd.txt"));

  EXPECT_EQ(NamesParsed(folder), std::vector<std::wstring>{L"odd.txt"});
  EXPECT_EQ(desktop.listed, std::vector<SHCONTF>{SHCONTF_FOLDERS});
  // The order matters: the path's own folder is bound and tried before the fallback binds the
  // first folder.
  EXPECT_EQ(desktop.bound, (std::vector<std::wstring>{L"C:\\Data\\", L"My Computer"}));
  EXPECT_EQ(NamesParsed(firstFolder), std::vector<std::wstring>{L"C:\\Data\\odd.txt"});
  // The menu has to come from the folder that parsed the item, not from the one that failed.
  EXPECT_TRUE(folder.menuRequests.empty());
  ASSERT_EQ(firstFolder.menuRequests.size(), 1u);
  EXPECT_EQ(firstFolder.handedOut.at(firstFolder.menuRequests[0].items[0]), L"C:\\Data\\odd.txt");
  EXPECT_EQ(menu.invocations.size(), 1u);
}

TEST_F(PathForm, TheFallbackGivesFalseWhenTheFirstFolderCannotParseThePathEither) {
  DesktopKnows(L"C:\\Data\\");
  desktop.firstFolder = L"My Computer";
  // Here the first folder has no entry in desktop.parses and is still reached, because its item
  // comes from the listing and not from a parse.
  desktop.children[L"My Computer"] = &firstFolder;
  firstFolder.menu = &menu;
  EXPECT_FALSE(Run(L"C:\\Data\\gone.txt"));
  EXPECT_EQ(NamesParsed(firstFolder), std::vector<std::wstring>{L"C:\\Data\\gone.txt"});
  // The second run fails one step earlier: with nothing listed there is no folder to bind for the
  // fallback.
  desktop.firstFolder.reset();  // a desktop that lists no folder
  EXPECT_FALSE(Run(L"C:\\Data\\gone.txt"));
  EXPECT_TRUE(menu.invocations.empty());
}

// The wildcard branch searches the real folder and parses the names it finds.
class Wildcard : public PathForm {
 protected:
  // tree.Path() ends in a backslash, the same form in which the split gives the folder part, so it
  // can serve as the desktop's key. No name is made parsable here; each test chooses its own.
  Wildcard() {
    for (const wchar_t* name : {L"a1.txt", L"a2.txt", L"b.txt", L"\u6f22\u5b57.txt"}) tree.AddFile(name);
    tree.AddFolder(L"sub");
    DesktopKnows(tree.Path());
  }
  // The names that a search of the pattern gives, in its order.
  std::vector<std::wstring> SearchOrder(const std::wstring& pattern) const {
    // The order of a search depends on the file system, so the expected names come from the same
    // search calls and not from a fixed list.
    std::vector<std::wstring> names;
    WIN32_FIND_DATAW data{};
    const win32::FindHandle search(FindFirstFileW(tree.Path(pattern).c_str(), &data));
    // FindFirstFileW has already filled in the first match, so a name is stored before
    // FindNextFileW is called. A failed search skips the loop and gives an empty list.
    for (bool found = static_cast<bool>(search); found; found = FindNextFileW(search.get(), &data) != FALSE) {
      names.emplace_back(data.cFileName);
    }
    return names;
  }
  // Reads the first menu request only, and at() throws if there is none. A test that runs twice
  // has to clear menuRequests in between.
  std::vector<std::wstring> NamesAskedFor() const {
    std::vector<std::wstring> names;
    for (const ITEMIDLIST* item : folder.menuRequests.at(0).items) names.push_back(folder.handedOut.at(item));
    return names;
  }

  TempTree tree;
};

TEST_F(Wildcard, AsksForOneMenuOfEveryMatchThatTheFolderParsesInTheSearchOrder) {
  for (const wchar_t* name : {L"a1.txt", L"a2.txt", L"\u6f22\u5b57.txt"}) folder.parses[name] = kFileAttributes;
  EXPECT_TRUE(Run(tree.Path(L"*.txt")));
  EXPECT_EQ(NamesParsed(folder), SearchOrder(L"*.txt")) << "every match is parsed by its exact name";
  ASSERT_EQ(folder.menuRequests.size(), 1u) << "one menu for all the matches";
  std::vector<std::wstring> parsable = SearchOrder(L"*.txt");
  // b.txt matches the pattern but was not made parsable, so it is taken out of the expected names
  // while the others keep their order.
  std::erase(parsable, L"b.txt");
  EXPECT_EQ(NamesAskedFor(), parsable) << "a name that does not parse is left out";
  EXPECT_EQ(menu.invocations.size(), 1u);
}

TEST_F(Wildcard, TakesEveryKindOfEntryWithTheDotEntriesAndAQuestionMark) {
  // Registers whatever the search finds, the folder "sub" and the dot entries included, so that
  // nothing is dropped for failing to parse.
  for (const std::wstring& name : SearchOrder(L"*")) folder.parses[name] = kFileAttributes;
  EXPECT_TRUE(Run(tree.Path(L"*")));
  const std::vector<std::wstring> all = SearchOrder(L"*");
  EXPECT_EQ(NamesAskedFor(), all);
  EXPECT_NE(std::find(all.begin(), all.end(), L"sub"), all.end());
  EXPECT_NE(std::find(all.begin(), all.end(), L"."), all.end()) << "the search gives the dot entries too";

  // Without this, NamesAskedFor would read the request of the "*" run again.
  folder.menuRequests.clear();
  EXPECT_TRUE(Run(tree.Path(L"a?.txt")));
  EXPECT_EQ(NamesAskedFor(), SearchOrder(L"a?.txt"));
  EXPECT_EQ(NamesAskedFor().size(), 2u);
}

// a1.txt and a2.txt match, but neither parses. The matches alone decide that a menu is asked for,
// so the call gives true with a count of 0, unlike a pattern that matches nothing.
TEST_F(Wildcard, AsksForAMenuOfNoItemsWhenNoMatchParses) {
  EXPECT_TRUE(Run(tree.Path(L"a*.txt")));
  EXPECT_EQ(NamesParsed(folder).size(), 2u);
  ASSERT_EQ(folder.menuRequests.size(), 1u);
  EXPECT_EQ(folder.menuRequests[0].count, 0u);
}

TEST_F(Wildcard, GivesFalseWithoutAMenuWhenNothingMatches) {
  EXPECT_FALSE(Run(tree.Path(L"zz*.txt")));
  // The folder is never asked to parse anything, since names reach it only from the search.
  EXPECT_TRUE(folder.parsed.empty());
  EXPECT_TRUE(folder.menuRequests.empty());
}

}  // namespace
}  // namespace kestrin::shell::test
