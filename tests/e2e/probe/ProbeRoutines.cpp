// What the probe library reads inside the program under test, where Wine lets it be read: the
// program's menus and fonts are objects of that process alone.
#include "probe/ProbeRoutines.h"

#include <shlobj.h>

#include <cwchar>
#include <vector>

namespace kestrin::e2e {
namespace {

// The icon's pixels, drawn at the given size over white.
std::vector<DWORD> Pixels(HICON icon, int width, int height) {
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 32;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateDIBSection(dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
  std::vector<DWORD> pixels;
  if (bitmap != nullptr) {
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, width, height};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    DrawIconEx(dc, 0, 0, icon, width, height, 0, nullptr, DI_NORMAL);
    GdiFlush();
    const auto* first = static_cast<const DWORD*>(bits);
    pixels.assign(first, first + width * height);
    SelectObject(dc, old);
    DeleteObject(bitmap);
  }
  DeleteDC(dc);
  return pixels;
}

}  // namespace

void ProbeMenu(MenuProbeRequest& request) {
  const int count = GetMenuItemCount(request.menu);
  request.itemCount = count;
  for (int index = 0; index >= 0 && index < count && static_cast<uint32_t>(index) < kMaxProbedItems; ++index) {
    MENUITEMINFOW item{};
    item.cbSize = sizeof item;
    item.fMask = MIIM_ID | MIIM_STATE | MIIM_STRING;
    item.dwTypeData = request.texts[index];
    item.cch = kMaxItemText;
    if (GetMenuItemInfoW(request.menu, static_cast<UINT>(index), TRUE, &item)) {
      request.ids[index] = item.wID;
      request.states[index] = item.fState;
    }
  }
}

void ProbeDrop(DropProbeRequest& request) {
  request.posted = 0;
  const size_t length = wcsnlen(request.path, MAX_PATH);
  // DROPFILES, then the names, each ended by a NUL, and one more NUL after the last.
  const size_t bytes = sizeof(DROPFILES) + (length + 2) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, bytes);
  if (memory == nullptr) return;
  auto* drop = static_cast<DROPFILES*>(GlobalLock(memory));
  drop->pFiles = sizeof(DROPFILES);
  drop->fWide = TRUE;
  wmemcpy(reinterpret_cast<wchar_t*>(drop + 1), request.path, length);
  GlobalUnlock(memory);
  // The receiver frees the handle with DragFinish.
  if (PostMessageW(request.window, WM_DROPFILES, reinterpret_cast<WPARAM>(memory), 0)) {
    request.posted = 1;
  } else {
    GlobalFree(memory);
  }
}

void ProbeFont(FontProbeRequest& request) {
  DWORD_PTR font = 0;
  request.hasFont = 0;
  if (SendMessageTimeoutW(request.window, WM_GETFONT, 0, 0, SMTO_NORMAL, 10000, &font) && font != 0 &&
      GetObjectW(reinterpret_cast<HFONT>(font), sizeof request.font, &request.font) == sizeof request.font) {
    request.hasFont = 1;
  }
}

// The window is asked for its cursor as the system asks when the pointer moves over its client
// area, on its own thread; then the cursor is read from that thread's input state. Pointer
// movements play no part, so the answer does not depend on where the pointer is.
void ProbeCursor(CursorProbeRequest& request) {
  request.cursor = StandardCursor::kNone;
  DWORD_PTR handled = 0;
  if (!SendMessageTimeoutW(request.window, WM_SETCURSOR, reinterpret_cast<WPARAM>(request.window),
                           MAKELPARAM(HTCLIENT, WM_MOUSEMOVE), SMTO_NORMAL, 10000, &handled)) {
    return;
  }
  const DWORD windowThread = GetWindowThreadProcessId(request.window, nullptr);
  if (!AttachThreadInput(GetCurrentThreadId(), windowThread, TRUE)) return;
  const HCURSOR shown = GetCursor();
  AttachThreadInput(GetCurrentThreadId(), windowThread, FALSE);
  if (shown == LoadCursorW(nullptr, IDC_WAIT)) {
    request.cursor = StandardCursor::kHourglass;
  } else if (shown == LoadCursorW(nullptr, IDC_ARROW)) {
    request.cursor = StandardCursor::kArrow;
  } else {
    request.cursor = StandardCursor::kOther;
  }
}

void ProbeIcon(IconProbeRequest& request) {
  request.icon = StandardIcon::kNone;
  DWORD_PTR shown = 0;
  if (!SendMessageTimeoutW(request.control, STM_GETICON, 0, 0, SMTO_NORMAL, 10000, &shown) || shown == 0) return;
  const auto icon = reinterpret_cast<HICON>(shown);
  ICONINFO parts{};
  if (!GetIconInfo(icon, &parts)) return;
  BITMAP mask{};
  GetObjectW(parts.hbmMask, sizeof mask, &mask);
  const int width = mask.bmWidth;
  const int height = parts.hbmColor != nullptr ? mask.bmHeight : mask.bmHeight / 2;
  if (parts.hbmColor != nullptr) DeleteObject(parts.hbmColor);
  DeleteObject(parts.hbmMask);

  // The program may have loaded the icon in any way; what counts is the picture it shows.
  const std::vector<DWORD> picture = Pixels(icon, width, height);
  request.icon = StandardIcon::kOther;
  const struct {
    const wchar_t* resource;
    StandardIcon icon;
  } standards[] = {{IDI_ERROR, StandardIcon::kError},
                   {IDI_INFORMATION, StandardIcon::kInformation},
                   {IDI_WARNING, StandardIcon::kWarning},
                   {IDI_QUESTION, StandardIcon::kQuestion}};
  for (const auto& standard : standards) {
    auto system = static_cast<HICON>(LoadImageW(nullptr, standard.resource, IMAGE_ICON, width, height, LR_SHARED));
    if (system != nullptr && Pixels(system, width, height) == picture) {
      request.icon = standard.icon;
      break;
    }
  }
}

}  // namespace kestrin::e2e
