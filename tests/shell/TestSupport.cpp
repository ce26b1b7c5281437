/*
 * Holds the fixtures shared by the tests: one allocator spy, an owner window that records menu
 * messages, and clipboard helpers. The window finds its C++ object through its user data, set
 * during creation. The clipboard helpers go through OLE, so the calling thread must have
 * initialized it.
 */
#include "TestSupport.h"

#include <shellapi.h>

#include <stdexcept>

namespace kestrin::shell::test {

TaskAllocatorSpy& Spy() {
  // Never revoked: the shell keeps blocks allocated past the last test.
  static auto* spy = new TaskAllocatorSpy;
  return *spy;
}

OwnerWindow::OwnerWindow() {
  // The static initializer registers the class once, since a second registration of the same name
  // would fail.
  static const ATOM windowClass = [] {
    WNDCLASSW description{};
    description.lpfnWndProc = &OwnerWindow::WindowProc;
    description.hInstance = GetModuleHandleW(nullptr);
    description.lpszClassName = L"KestrinShellTestOwner";
    return RegisterClassW(&description);
  }();
  window_ = CreateWindowExW(0, MAKEINTATOM(windowClass), L"Kestrin shell test", WS_OVERLAPPEDWINDOW, 100, 100, 300, 200,
                            nullptr, nullptr, GetModuleHandleW(nullptr), this);
  if (!window_) throw std::runtime_error("cannot make the owner window");
}

OwnerWindow::~OwnerWindow() { DestroyWindow(window_); }

LRESULT CALLBACK OwnerWindow::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) noexcept {
  if (message == WM_NCCREATE) {
    const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lParam);
    // Messages sent before WM_NCCREATE find no pointer here and go straight to DefWindowProcW.
    SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(create->lpCreateParams));
  }
  auto* self = reinterpret_cast<OwnerWindow*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  if (self && (message == WM_INITMENUPOPUP || message == WM_MEASUREITEM || message == WM_DRAWITEM)) {
    // The function is noexcept, so a failed push_back that escaped would end the process. Losing
    // one record is the milder result.
    try {
      self->menuMessages_.push_back(message);
    } catch (...) {
    }
    if (message == WM_MEASUREITEM) {
      auto* measure = reinterpret_cast<MEASUREITEMSTRUCT*>(lParam);
      measure->itemWidth = 120;
      measure->itemHeight = 20;
      return TRUE;
    }
    if (message == WM_DRAWITEM) {
      // Nothing is painted; the atomic count lets another thread see that the menu has drawn
      // items.
      ++self->itemsDrawn_;
      return TRUE;
    }
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

void EmptyTheClipboard(HWND owner) {
  OleSetClipboard(nullptr);
  if (!OpenClipboard(owner)) throw std::runtime_error("cannot open the clipboard");
  EmptyClipboard();
  CloseClipboard();
}

std::optional<std::vector<std::wstring>> ClipboardFiles() {
  IDataObject* data = nullptr;
  if (FAILED(OleGetClipboard(&data)) || !data) return std::nullopt;
  FORMATETC format{CF_HDROP, nullptr, DVASPECT_CONTENT, -1, TYMED_HGLOBAL};
  STGMEDIUM medium{};
  const HRESULT got = data->GetData(&format, &medium);
  data->Release();
  if (FAILED(got)) return std::nullopt;
  std::vector<std::wstring> files;
  const auto drop = static_cast<HDROP>(medium.hGlobal);
  // Index 0xFFFFFFFF asks for the number of files instead of a path.
  const UINT count = DragQueryFileW(drop, 0xFFFFFFFF, nullptr, 0);
  for (UINT index = 0; index < count; ++index) {
    wchar_t path[MAX_PATH * 4] = {};
    DragQueryFileW(drop, index, path, MAX_PATH * 4);
    files.emplace_back(path);
  }
  // Frees the drop handle, so the paths must be copied out first.
  ReleaseStgMedium(&medium);
  return files;
}

void ReleaseTheClipboard() { OleSetClipboard(nullptr); }

}  // namespace kestrin::shell::test
