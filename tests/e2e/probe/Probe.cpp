// A library that the test driver loads into the program under test, to read what Wine does not
// let another process read: its menus and its fonts are objects of that process alone. Each
// export is a thread procedure that fills the request record it is given.
#include "probe/ProbeRequests.h"

using kestrin::e2e::FontProbeRequest;
using kestrin::e2e::kMaxItemText;
using kestrin::e2e::kMaxProbedItems;
using kestrin::e2e::MenuProbeRequest;

extern "C" __declspec(dllexport) DWORD WINAPI ProbeMenu(void* param) {
  auto* request = static_cast<MenuProbeRequest*>(param);
  const int count = GetMenuItemCount(request->menu);
  request->itemCount = count;
  for (int index = 0; index >= 0 && index < count && static_cast<uint32_t>(index) < kMaxProbedItems; ++index) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING;
    item.dwTypeData = request->texts[index];
    item.cch = kMaxItemText;
    if (GetMenuItemInfoW(request->menu, static_cast<UINT>(index), TRUE, &item)) {
      request->ids[index] = item.wID;
      request->states[index] = item.fState;
    }
  }
  return 0;
}

extern "C" __declspec(dllexport) DWORD WINAPI ProbeFont(void* param) {
  auto* request = static_cast<FontProbeRequest*>(param);
  DWORD_PTR font = 0;
  request->hasFont = 0;
  if (SendMessageTimeoutW(request->window, WM_GETFONT, 0, 0, SMTO_NORMAL, 10000, &font) && font != 0 &&
      GetObjectW(reinterpret_cast<HFONT>(font), sizeof request->font, &request->font) == sizeof request->font) {
    request->hasFont = 1;
  }
  return 0;
}
