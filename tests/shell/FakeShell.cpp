#include "FakeShell.h"

#include <algorithm>
#include <cstring>

#include "TestSupport.h"
#include "shell/MenuCallbackWindow.h"
#include "ui/Application.h"

namespace kestrin::shell::test {
namespace {

HCURSOR ScreenCursor() { return ui::Application::current().screenCursor(); }

// FindWindowW also finds hidden top-level windows, so this sees the callback window although it is
// not shown; null means there is none.
HWND MenuCallbackWindowShown() { return FindWindowW(kMenuCallbackClass, kMenuCallbackTitle); }

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
// Lists the one item it was made with, once.
class FakeItemList final : public IEnumIDList {
 public:
  // Takes ownership of `item` until Next hands it out; null makes an empty list.
  explicit FakeItemList(ITEMIDLIST* item) : item_(item) {}
  FakeItemList(const FakeItemList&) = delete;
  FakeItemList& operator=(const FakeItemList&) = delete;
  // Frees the item only when no Next call took it, so an enumerator released unread leaves no
  // block behind.
  virtual ~FakeItemList() {
    if (item_) CoTaskMemFree(item_);
  }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override {
    if (iid == IID_IUnknown || iid == IID_IEnumIDList) {
      *object = static_cast<IEnumIDList*>(this);
      AddRef();
      return S_OK;
    }
    *object = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(++references_); }
  ULONG STDMETHODCALLTYPE Release() override {
    // The count is copied first, because the member is gone once the object has deleted itself.
    const LONG left = --references_;
    if (left == 0) delete this;
    return static_cast<ULONG>(left);
  }
  HRESULT STDMETHODCALLTYPE Next(ULONG wanted, PITEMID_CHILD* items, ULONG* fetched) override {
    if (fetched) *fetched = 0;
    if (wanted == 0 || !item_) return S_FALSE;
    items[0] = item_;
    // From here the receiver owns the item. Clearing the field keeps the destructor from freeing
    // it too and makes the next call give S_FALSE.
    item_ = nullptr;
    if (fetched) *fetched = 1;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Skip(ULONG) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Reset() override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE Clone(IEnumIDList**) override { return E_NOTIMPL; }

 private:
  ITEMIDLIST* item_;
  // The first reference belongs to whoever receives the new list from EnumObjects.
  LONG references_ = 1;
};
#pragma GCC diagnostic pop

}  // namespace

ITEMIDLIST* NewItemIdList() {
  // One item of four bytes, then the terminating zero length.
  constexpr USHORT kItemSize = 4;
  auto* bytes = static_cast<BYTE*>(CoTaskMemAlloc(kItemSize + sizeof(USHORT)));
  std::memset(bytes, 0, kItemSize + sizeof(USHORT));
  // The stored length counts its own two bytes: a reader at byte 0 steps 4 bytes on and finds the
  // zero at bytes 4 and 5, which ends the list.
  std::memcpy(bytes, &kItemSize, sizeof kItemSize);
  bytes[2] = 'K';
  Spy().Track(bytes);
  return reinterpret_cast<ITEMIDLIST*>(bytes);
}

FakeContextMenu::FakeContextMenu(int richest, std::vector<FakeMenuItem> items)
    : richest_(richest), items_(std::move(items)) {}

HRESULT FakeContextMenu::QueryInterface(REFIID iid, void** object) {
  // Each context menu interface derives from the one before, so this one pointer serves for all
  // three and for IUnknown.
  IContextMenu3* self = this;
  if (iid == IID_IUnknown || iid == IID_IContextMenu || (iid == IID_IContextMenu2 && richest_ >= 2) ||
      (iid == IID_IContextMenu3 && richest_ >= 3)) {
    *object = self;
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeContextMenu::AddRef() { return static_cast<ULONG>(++references_); }

// Never deletes, since the test owns the object. Any release while the callback window exists sets
// the flag, not just the last one, and nothing here clears it.
ULONG FakeContextMenu::Release() {
  if (MenuCallbackWindowShown()) releasedBeforeCallbackWindowWent = true;
  return static_cast<ULONG>(--references_);
}

HRESULT FakeContextMenu::QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) {
  // Recorded before the result is chosen, so a query that fails is logged as well, with the item
  // count from before anything is inserted.
  queries.push_back(Query{menu, GetMenuItemCount(menu), index, first, last, flags, ScreenCursor()});
  if (FAILED(queryResult)) return queryResult;
  const bool defaultOnly = (flags & CMF_DEFAULTONLY) != 0;
  UINT added = 0;
  for (const FakeMenuItem& item : items_) {
    if (defaultOnly && (addsNothingForDefaultOnly || !item.isDefault)) continue;
    // The identifier comes from the item's offset, the position from `added`. With `first` 1 and
    // only the default at offset 2 wanted, the item gets identifier 3 at position 0.
    const UINT id = first + item.offset;
    MENUITEMINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = MIIM_ID | MIIM_FTYPE | MIIM_STRING;
    info.fType = item.ownerDrawn ? MFT_OWNERDRAW : MFT_STRING;
    info.wID = id;
    std::wstring text = item.text;
    info.dwTypeData = text.data();
    InsertMenuItemW(menu, index + added, TRUE, &info);
    if (item.isDefault) SetMenuDefaultItem(menu, id, FALSE);
    ++added;
  }
  // A successful query reports the highest offset plus one in the code part of its result: offsets
  // 0, 1 and 2 give 3, no items give 0.
  UINT highest = 0;
  for (const FakeMenuItem& item : items_) highest = std::max(highest, item.offset + 1);
  return MAKE_HRESULT(SEVERITY_SUCCESS, 0, highest);
}

HRESULT FakeContextMenu::InvokeCommand(CMINVOKECOMMANDINFO* info) {
  Invocation invocation{*info, std::nullopt, std::nullopt, ScreenCursor()};
  // A verb whose high bits are zero is a command offset, anything else points to text. An empty
  // text is therefore kept as an empty string, distinct from no verb.
  if (IS_INTRESOURCE(info->lpVerb)) {
    invocation.offset = static_cast<UINT>(reinterpret_cast<ULONG_PTR>(info->lpVerb));
  } else {
    invocation.verb = std::string(info->lpVerb);
  }
  invocations.push_back(invocation);
  return invokeResult;
}

void FakeContextMenu::Handle(UINT message, LPARAM lParam, int through) {
  const HWND callback = MenuCallbackWindowShown();
  // Logged before the message is served. Without a callback window the visible flag is false.
  menuMessages.push_back(MenuMessage{message, through, callback, callback && IsWindowVisible(callback)});
  if (message == WM_MEASUREITEM) {
    auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
    measure->itemWidth = 120;
    measure->itemHeight = 20;
  } else if (message == WM_DRAWITEM) {
    const auto* draw = reinterpret_cast<const DRAWITEMSTRUCT*>(lParam);
    FillRect(draw->hDC, &draw->rcItem, GetSysColorBrush(COLOR_MENU));
    // Counted after the fill, so a thread that waits for this number sees it rise only once the
    // item is painted.
    ++itemsDrawn;
  }
}

HRESULT FakeContextMenu::HandleMenuMsg(UINT message, WPARAM, LPARAM lParam) {
  Handle(message, lParam, 2);
  return S_OK;
}

HRESULT FakeContextMenu::HandleMenuMsg2(UINT message, WPARAM, LPARAM lParam, LRESULT* result) {
  Handle(message, lParam, 3);
  if (result) *result = message == WM_INITMENUPOPUP ? 0 : TRUE;
  return S_OK;
}

ITEMIDLIST* FakeFolder::HandOut(const std::wstring& name) {
  ITEMIDLIST* item = NewItemIdList();
  handedOut[item] = name;
  return item;
}

HRESULT FakeFolder::QueryInterface(REFIID iid, void** object) {
  if (iid == IID_IUnknown || iid == IID_IShellFolder) {
    *object = static_cast<IShellFolder*>(this);
    AddRef();
    return S_OK;
  }
  *object = nullptr;
  return E_NOINTERFACE;
}

ULONG FakeFolder::AddRef() { return static_cast<ULONG>(++references_); }
ULONG FakeFolder::Release() { return static_cast<ULONG>(--references_); }

HRESULT FakeFolder::ParseDisplayName(HWND owner, IBindCtx*, LPWSTR name, ULONG* eaten, PIDLIST_RELATIVE* item,
                                     ULONG* attributes) {
  // Notes the attributes asked for now, because the same variable is overwritten with the answer
  // below.
  parsed.push_back(Parse{name, attributes ? *attributes : 0, owner});
  if (eaten) *eaten = 0;
  const auto found = parses.find(name);
  if (found == parses.end()) {
    *item = nullptr;
    return HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
  }
  *item = HandOut(name);
  if (attributes) *attributes = found->second;
  return S_OK;
}

HRESULT FakeFolder::EnumObjects(HWND, SHCONTF flags, IEnumIDList** list) {
  listed.push_back(flags);
  *list = new FakeItemList(firstFolder ? HandOut(*firstFolder) : nullptr);
  return S_OK;
}

HRESULT FakeFolder::BindToObject(PCUIDLIST_RELATIVE item, IBindCtx*, REFIID iid, void** object) {
  *object = nullptr;
  // Looks the item up by address, not by content: a copy of a handed-out list is refused with
  // E_INVALIDARG and not recorded, whereas a known item without a child folder is recorded and
  // then fails.
  const auto name = handedOut.find(item);
  if (name == handedOut.end()) return E_INVALIDARG;
  bound.push_back(name->second);
  const auto child = children.find(name->second);
  if (child == children.end() || iid != IID_IShellFolder) return E_FAIL;
  return child->second->QueryInterface(iid, object);
}

HRESULT FakeFolder::GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID iid, UINT*,
                                  void** object) {
  // Keeps the pointers themselves, so a test can check that the very same items arrive; a request
  // that then fails for lack of a menu is logged too.
  menuRequests.push_back(
      MenuRequest{owner, count, std::vector<const ITEMIDLIST*>(items, items + count), iid == IID_IContextMenu});
  *object = nullptr;
  if (!menu) return E_FAIL;
  return menu->QueryInterface(iid, object);
}

}  // namespace kestrin::shell::test
