#include "shell/ItemProp.h"

#include <shlobj.h>

#include <optional>
#include <string>
#include <vector>

#include "bindings/win32/Win32Handle.h"
#include "shell/ComPtr.h"
#include "shell/ItemIdList.h"
#include "shell/MenuCallbackWindow.h"
#include "shell/MenuHandle.h"
#include "ui/Application.h"

namespace kestrin::shell {
namespace {

bool g_hasContextMenu3 = false;

// The identifiers of a built menu's commands; identifier n is the menu's command offset n - 1.
constexpr UINT kFirstCommand = 1;
constexpr UINT kLastCommand = 0x7FFF;

LPCSTR CommandOffset(UINT id) { return reinterpret_cast<LPCSTR>(static_cast<ULONG_PTR>(id - kFirstCommand)); }

bool Invoke(const ItemContextMenu& menu, CMINVOKECOMMANDINFO& command, LPCSTR verb) {
  command.lpVerb = verb;
  return SUCCEEDED(menu.active().InvokeCommand(&command));
}

bool RunPopup(const ItemContextMenu& menu, CMINVOKECOMMANDINFO& command, const ItemMenuRequest& request) {
  const MenuHandle popup(CreatePopupMenu());
  if (!popup) return false;
  if (FAILED(menu.active().QueryContextMenu(popup.get(), 0, kFirstCommand, kLastCommand, CMF_EXPLORE))) return false;
  // Declared after the popup menu, so the window goes first; both go before the menu interfaces.
  std::optional<MenuCallbackWindow> callback;
  if (menu.menu2) callback.emplace(menu);
  const HWND menuOwner = callback && callback->handle() ? callback->handle() : request.owner;
  const auto picked = static_cast<UINT>(TrackPopupMenuEx(popup.get(), TPM_RETURNCMD | TPM_RIGHTBUTTON, request.point.x,
                                                         request.point.y, menuOwner, nullptr));
  if (picked == 0) return true;  // cancelled: nothing to run
  return Invoke(menu, command, CommandOffset(picked));
}

// Runs the default command of the menu built with `flags`; false when the menu cannot be built or
// has no default. The built menu is kept until the command has run.
bool RunDefaultOf(const ItemContextMenu& menu, CMINVOKECOMMANDINFO& command, UINT flags, bool& menuWasEmpty) {
  const MenuHandle popup(CreatePopupMenu());
  if (!popup) return false;
  if (FAILED(menu.active().QueryContextMenu(popup.get(), 0, kFirstCommand, kLastCommand, flags))) return false;
  menuWasEmpty = GetMenuItemCount(popup.get()) == 0;
  const UINT id = GetMenuDefaultItem(popup.get(), FALSE, 0);
  if (id == static_cast<UINT>(-1)) return false;
  return Invoke(menu, command, CommandOffset(id));
}

bool RunDefault(const ItemContextMenu& menu, CMINVOKECOMMANDINFO& command) {
  bool menuWasEmpty = false;
  if (RunDefaultOf(menu, command, CMF_DEFAULTONLY, menuWasEmpty)) return true;
  // Wine 8's shell adds no item at all when asked for the default only (measured: an empty menu
  // for files and folders alike, where the full menu has "Open" as its default). Windows gives
  // the default item there; here it is looked up in the full menu instead.
  if (!menuWasEmpty) return false;
  return RunDefaultOf(menu, command, CMF_NORMAL, menuWasEmpty);
}

// `name` parsed by `folder`: empty when the folder cannot parse it. The attributes asked for go
// in and the item's attributes come back.
ItemIdList Parse(IShellFolder& folder, IMalloc& allocator, std::wstring name, HWND owner, ULONG& attributes) {
  ITEMIDLIST* parsed = nullptr;
  if (FAILED(folder.ParseDisplayName(owner, nullptr, name.data(), nullptr, &parsed, &attributes))) {
    return ItemIdList(allocator);
  }
  return ItemIdList(allocator, parsed);
}

// The names of the entries that match a pattern, in the order of the search. Every kind of entry
// counts, "." and ".." included when they match.
std::vector<std::wstring> MatchingNames(const std::wstring& pattern) {
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW data{};
  const win32::FindHandle search(FindFirstFileW(pattern.c_str(), &data));
  if (!search) return names;
  do {
    names.emplace_back(data.cFileName);
  } while (FindNextFileW(search.get(), &data));
  return names;
}

// The wildcard branch: one menu for every match that the folder parses, asked for at once.
bool RunOnMatches(IShellFolder& folder, IMalloc& allocator, const std::wstring& pattern, ULONG& attributes,
                  const ItemMenuRequest& request) {
  const std::vector<std::wstring> names = MatchingNames(pattern);
  if (names.empty()) return false;
  std::vector<ItemIdList> items;
  items.reserve(names.size());
  for (const std::wstring& name : names) {
    if (ItemIdList item = Parse(folder, allocator, name, request.owner, attributes)) items.push_back(std::move(item));
  }
  std::vector<LPCITEMIDLIST> lists;
  lists.reserve(items.size());
  for (const ItemIdList& item : items) lists.push_back(item.get());
  // Asked for even when no name parsed: the shell decides what a menu of nothing is (Wine's
  // shell refuses it, so the call gives false).
  return GetItemContextMenu(folder, lists.data(), static_cast<UINT>(lists.size()), attributes, request);
}

// The fallback of a name that its folder cannot parse: the whole path, parsed by the first
// folder among the desktop's items.
bool RunThroughFirstFolder(IShellFolder& desktop, IMalloc& allocator, const std::wstring& path, ULONG& attributes,
                           const ItemMenuRequest& request) {
  ComPtr<IEnumIDList> folders;
  if (FAILED(desktop.EnumObjects(request.owner, SHCONTF_FOLDERS, folders.put())) || !folders) return false;
  ItemIdList first(allocator);
  if (folders->Next(1, first.put(), nullptr) != S_OK) return false;
  ComPtr<IShellFolder> folder;
  if (FAILED(desktop.BindToObject(first.get(), nullptr, IID_IShellFolder, folder.putVoid())) || !folder) return false;
  const ItemIdList item = Parse(*folder, allocator, path, request.owner, attributes);
  if (!item) return false;
  LPCITEMIDLIST lists[] = {item.get()};
  return GetItemContextMenu(*folder, lists, 1, attributes, request);
}

}  // namespace

bool HasContextMenu3() { return g_hasContextMenu3; }

void ShowItemProperties(std::wstring_view path, HWND owner) {
  LPCITEMIDLIST noItems[] = {nullptr};
  InvokeItemMenu(path, nullptr, noItems, 0, ItemMenuAction::Properties, std::string(), owner, POINT{0, 0}, 1);
}

bool InvokeItemMenu(std::wstring_view path, IShellFolder* folder, PCUITEMID_CHILD_ARRAY items, ULONG attributes,
                    ItemMenuAction action, const std::string& verb, HWND owner, POINT point, UINT count) {
  g_hasContextMenu3 = false;
  if (static_cast<std::uint8_t>(action) > static_cast<std::uint8_t>(ItemMenuAction::Verb)) return false;
  const ui::ScreenCursorScope hourglass(LoadCursorW(nullptr, IDC_WAIT));
  const ItemMenuRequest request{action, verb.c_str(), owner, point};
  if (items && items[0]) return folder && GetItemContextMenu(*folder, items, count, attributes, request);
  ComPtr<IShellFolder> desktop;
  if (FAILED(SHGetDesktopFolder(desktop.put())) || !desktop) return false;
  return InvokeOnPath(*desktop, path, request);
}

bool InvokeOnPath(IShellFolder& desktop, std::wstring_view path, const ItemMenuRequest& request) {
  const auto cut = path.find_last_of(L"\\:");
  if (cut == std::wstring_view::npos || cut + 1 == path.size()) return false;
  const std::wstring folderPart(path.substr(0, cut + 1));
  const std::wstring namePart(path.substr(cut + 1));
  ComPtr<IMalloc> allocator;
  if (FAILED(SHGetMalloc(allocator.put())) || !allocator) return false;

  // One attributes value for every parse of the call: asked for, taken back, asked for again.
  ULONG attributes = SFGAO_HASPROPSHEET;
  const ItemIdList folderItem = Parse(desktop, *allocator, folderPart, request.owner, attributes);
  if (!folderItem) return false;
  ComPtr<IShellFolder> folder;
  if (FAILED(desktop.BindToObject(folderItem.get(), nullptr, IID_IShellFolder, folder.putVoid())) || !folder) {
    return false;
  }
  if (namePart.find_first_of(L"*?") != std::wstring::npos) {
    return RunOnMatches(*folder, *allocator, std::wstring(path), attributes, request);
  }
  if (const ItemIdList item = Parse(*folder, *allocator, namePart, request.owner, attributes)) {
    LPCITEMIDLIST lists[] = {item.get()};
    return GetItemContextMenu(*folder, lists, 1, attributes, request);
  }
  return RunThroughFirstFolder(desktop, *allocator, std::wstring(path), attributes, request);
}

bool GetItemContextMenu(IShellFolder& folder, PCUITEMID_CHILD_ARRAY items, UINT count, ULONG attributes,
                        const ItemMenuRequest& request) {
  ItemContextMenu menu;
  if (FAILED(folder.GetUIObjectOf(request.owner, count, items, IID_IContextMenu, nullptr, menu.menu.putVoid())) ||
      !menu.menu) {
    return false;
  }
  menu.menu2 = menu.menu.query<IContextMenu2>();
  if (menu.menu2) menu.menu3 = menu.menu2.query<IContextMenu3>();
  g_hasContextMenu3 = static_cast<bool>(menu.menu3);
  return RunItemMenu(menu, attributes, request);
}

bool RunItemMenu(const ItemContextMenu& menu, ULONG attributes, const ItemMenuRequest& request) {
  CMINVOKECOMMANDINFO command{};
  command.cbSize = sizeof command;
  command.hwnd = request.owner;
  command.nShow = SW_SHOWNORMAL;
  switch (request.action) {
    case ItemMenuAction::Popup:
      return RunPopup(menu, command, request);
    case ItemMenuAction::Properties:
      // An item without a sheet: the shell is not asked.
      if ((attributes & SFGAO_HASPROPSHEET) == 0) return false;
      return Invoke(menu, command, "properties");
    case ItemMenuAction::Default:
      return RunDefault(menu, command);
    case ItemMenuAction::Verb:
      return Invoke(menu, command, request.verb);
  }
  return false;
}

}  // namespace kestrin::shell
