// Over a few hundred calls of every kind on Wine's shell, nothing stays behind: no item list and
// no shell object (Wine's shell keeps the item lists of its folders and menus in the task
// allocator, so a folder or menu that is not released shows there too), no window, no handle.
#include <gtest/gtest.h>

#include "ShownWindows.h"
#include "TempTree.h"
#include "TestSupport.h"
#include "shell/ItemProp.h"

namespace kestrin::shell::test {
namespace {

// The handle that the process gets next: handles take the lowest free slot, so a handle left
// open by each call pushes it up.
ULONG_PTR NextHandleSlot() {
  const HANDLE probe = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  CloseHandle(probe);
  return reinterpret_cast<ULONG_PTR>(probe);
}

struct Resources {
  long blocks = Spy().Outstanding();
  int windows = ThreadWindowCount();
  ULONG_PTR handleSlot = NextHandleSlot();
  // Windows counts the process's GDI and USER objects; Wine 8 reports 0 for both.
  DWORD gdiObjects = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  DWORD userObjects = GetGuiResources(GetCurrentProcess(), GR_USEROBJECTS);
};

TEST(ItemPropLeaks, NothingStaysBehindOverAFewHundredCalls) {
  TempTree tree;
  for (const wchar_t* name : {L"a1.txt", L"a2.txt"}) tree.AddFile(name);
  tree.AddFolder(L"sub");
  OwnerWindow owner;
  LPCITEMIDLIST noItems[] = {nullptr};
  int calls = 0;
  const auto run = [&](const std::wstring& path, ItemMenuAction action) {
    ++calls;
    return InvokeItemMenu(path, nullptr, noItems, 0, action, "no-such-verb", owner.handle(), POINT{100, 100}, 1);
  };
  const auto round = [&] {
    // A verb the shell does not know: the whole way to InvokeCommand, and no window.
    EXPECT_FALSE(run(tree.Path(L"a1.txt"), ItemMenuAction::Verb));
    EXPECT_FALSE(run(tree.Path(L"sub"), ItemMenuAction::Verb));
    EXPECT_FALSE(run(tree.Path(L"a?.txt"), ItemMenuAction::Verb));
    EXPECT_FALSE(run(tree.Path(L"missing.txt"), ItemMenuAction::Verb));  // through the desktop's first folder
    EXPECT_FALSE(run(tree.Path(L"zz*.txt"), ItemMenuAction::Verb));
    // The menu's loop takes the key that waits for it and closes the menu at once.
    PostKey(owner.handle(), VK_ESCAPE);
    EXPECT_TRUE(run(tree.Path(L"a2.txt"), ItemMenuAction::Popup));
  };
  for (int warmUp = 0; warmUp < 5; ++warmUp) round();  // the shell's own caches fill once
  const Resources before;
  calls = 0;
  while (calls < 300) round();
  const Resources after;
  testing::Test::RecordProperty("calls", calls);
  testing::Test::RecordProperty("taskAllocatorBlocksGained", static_cast<int>(after.blocks - before.blocks));
  testing::Test::RecordProperty("windowsGained", after.windows - before.windows);
  testing::Test::RecordProperty("handleSlotsGained",
                                static_cast<int>((after.handleSlot - before.handleSlot) / sizeof(HANDLE)));

  EXPECT_LE(after.blocks - before.blocks, 10) << "task allocator blocks over " << calls << " calls";
  EXPECT_EQ(after.windows, before.windows);
  EXPECT_LE(after.handleSlot, before.handleSlot + 8 * sizeof(HANDLE)) << before.handleSlot;
  EXPECT_LE(after.gdiObjects, before.gdiObjects);
  EXPECT_LE(after.userObjects, before.userObjects);
}

}  // namespace
}  // namespace kestrin::shell::test
