// Stand-ins for the shell's folders and context menus, which record how the module calls them:
// what it parses, binds and asks for, the command records it sends, the menu messages it hands
// on, and whether it gives back every reference and item list it was given.
#pragma once

#include <windows.h>
// After windows.h, which they need.
#include <shobjidl.h>

#include <atomic>
#include <map>
#include <optional>
#include <string>
#include <vector>

// COM objects are released through Release and never deleted through an interface pointer, so
// the interfaces' lack of a virtual destructor is no hazard here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace kestrin::shell::test {

// An item identifier list as the shell hands them out: allocated by the task allocator, for the
// receiver to free.
ITEMIDLIST* NewItemIdList();

struct FakeMenuItem {
  UINT offset;  // the command's offset from the first identifier
  std::wstring text;
  bool isDefault = false;
  bool ownerDrawn = false;  // drawn by the menu itself, through the owner's messages
};

class FakeContextMenu final : public IContextMenu3 {
 public:
  // `richest`: 1, 2 or 3, the richest of IContextMenu, IContextMenu2, IContextMenu3 it answers to.
  explicit FakeContextMenu(int richest, std::vector<FakeMenuItem> items = {});
  FakeContextMenu(const FakeContextMenu&) = delete;
  FakeContextMenu& operator=(const FakeContextMenu&) = delete;
  virtual ~FakeContextMenu() = default;

  // What a query with CMF_DEFAULTONLY adds: the default item alone, as Windows does, or nothing at
  // all, as Wine's shell does.
  bool addsNothingForDefaultOnly = false;
  HRESULT queryResult = S_OK;
  HRESULT invokeResult = S_OK;

  struct Query {
    HMENU menu;
    int itemsBefore;
    UINT index, first, last, flags;
    HCURSOR cursor;  // the application's screen cursor at the time
  };
  struct Invocation {
    CMINVOKECOMMANDINFO record;
    std::optional<UINT> offset;       // a command offset, or
    std::optional<std::string> verb;  // a verb text
    HCURSOR cursor;
  };
  struct MenuMessage {
    UINT message;
    int through;          // 2: HandleMenuMsg, 3: HandleMenuMsg2
    HWND callbackWindow;  // the module's callback window at the time, if any
    bool callbackWindowVisible;
  };
  std::vector<Query> queries;
  std::vector<Invocation> invocations;
  std::vector<MenuMessage> menuMessages;
  bool releasedBeforeCallbackWindowWent = false;
  // Items drawn so far: read by the thread that closes the menu.
  std::atomic<int> itemsDrawn{0};
  LONG references() const { return references_; }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE QueryContextMenu(HMENU menu, UINT index, UINT first, UINT last, UINT flags) override;
  HRESULT STDMETHODCALLTYPE InvokeCommand(CMINVOKECOMMANDINFO* info) override;
  HRESULT STDMETHODCALLTYPE GetCommandString(UINT_PTR, UINT, UINT*, CHAR*, UINT) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE HandleMenuMsg(UINT message, WPARAM wParam, LPARAM lParam) override;
  HRESULT STDMETHODCALLTYPE HandleMenuMsg2(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

 private:
  void Handle(UINT message, LPARAM lParam, int through);

  int richest_;
  std::vector<FakeMenuItem> items_;
  LONG references_ = 1;  // the test's own
};

class FakeFolder final : public IShellFolder {
 public:
  FakeFolder() = default;
  FakeFolder(const FakeFolder&) = delete;
  FakeFolder& operator=(const FakeFolder&) = delete;
  virtual ~FakeFolder() = default;

  // The names this folder parses, with the attributes it gives back for each.
  std::map<std::wstring, ULONG> parses;
  // The folder that binding to the item of a name gives.
  std::map<std::wstring, FakeFolder*> children;
  // The menu that GetUIObjectOf gives; none makes it fail.
  FakeContextMenu* menu = nullptr;
  // The name of the first folder item that EnumObjects lists; none lists nothing.
  std::optional<std::wstring> firstFolder;

  struct Parse {
    std::wstring name;
    ULONG attributesAsked;
    HWND owner;
  };
  struct MenuRequest {
    HWND owner;
    UINT count;
    std::vector<const ITEMIDLIST*> items;
    bool forContextMenu;
  };
  std::vector<Parse> parsed;
  std::vector<std::wstring> bound;
  std::vector<SHCONTF> listed;  // the flags of each EnumObjects call
  std::vector<MenuRequest> menuRequests;
  // Every item list handed out, with its name: the module must free each once.
  std::map<const ITEMIDLIST*, std::wstring> handedOut;
  LONG references() const { return references_; }
  int calls() const { return static_cast<int>(parsed.size() + bound.size() + listed.size() + menuRequests.size()); }

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID iid, void** object) override;
  ULONG STDMETHODCALLTYPE AddRef() override;
  ULONG STDMETHODCALLTYPE Release() override;
  HRESULT STDMETHODCALLTYPE ParseDisplayName(HWND owner, IBindCtx*, LPWSTR name, ULONG* eaten, PIDLIST_RELATIVE* item,
                                             ULONG* attributes) override;
  HRESULT STDMETHODCALLTYPE EnumObjects(HWND owner, SHCONTF flags, IEnumIDList** list) override;
  HRESULT STDMETHODCALLTYPE BindToObject(PCUIDLIST_RELATIVE item, IBindCtx*, REFIID iid, void** object) override;
  HRESULT STDMETHODCALLTYPE BindToStorage(PCUIDLIST_RELATIVE, IBindCtx*, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CompareIDs(LPARAM, PCUIDLIST_RELATIVE, PCUIDLIST_RELATIVE) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE CreateViewObject(HWND, REFIID, void**) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetAttributesOf(UINT, PCUITEMID_CHILD_ARRAY, SFGAOF*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE GetUIObjectOf(HWND owner, UINT count, PCUITEMID_CHILD_ARRAY items, REFIID iid, UINT*,
                                          void** object) override;
  HRESULT STDMETHODCALLTYPE GetDisplayNameOf(PCUITEMID_CHILD, SHGDNF, STRRET*) override { return E_NOTIMPL; }
  HRESULT STDMETHODCALLTYPE SetNameOf(HWND, PCUITEMID_CHILD, LPCWSTR, SHGDNF, PITEMID_CHILD*) override {
    return E_NOTIMPL;
  }

 private:
  ITEMIDLIST* HandOut(const std::wstring& name);

  LONG references_ = 1;  // the test's own
};

}  // namespace kestrin::shell::test

#pragma GCC diagnostic pop
