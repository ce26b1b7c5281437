/*
 * Wraps the window calls that tests use on another process. Whatever needs an answer from the
 * program goes through SendOrThrow, which limits the wait; styles, rectangles, class names and
 * window lists come from the system without a message. The list functions return snapshots, so a
 * handle in them may be stale by the time it is used.
 */
#include "driver/Windows.h"

#include <stdexcept>

#include "driver/Text.h"
#include "driver/Wait.h"

namespace kestrin::e2e {

LRESULT SendOrThrow(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  // The return value tells only whether an answer came; the answer itself is in `result`, so a
  // message answered with 0 is not an error.
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, static_cast<UINT>(kPatience.count()),
                           &result)) {
    throw std::runtime_error("message " + std::to_string(message) + " got no answer, error " +
                             std::to_string(GetLastError()));
  }
  return static_cast<LRESULT>(result);
}

std::wstring TextOf(HWND window) {
  const auto length = static_cast<size_t>(SendOrThrow(window, WM_GETTEXTLENGTH));
  // WM_GETTEXT counts the terminator in the size it is given but not in the number it returns.
  std::wstring text(length + 1, L'\0');
  const auto copied =
      static_cast<size_t>(SendOrThrow(window, WM_GETTEXT, length + 1, reinterpret_cast<LPARAM>(text.data())));
  // The length asked for beforehand may be larger than the text, or the text may have changed
  // since, so the copied count decides.
  text.resize(copied);
  return text;
}

std::wstring CaptionOf(HWND window) {
  wchar_t caption[1024] = {};
  const int length = GetWindowTextW(window, caption, 1024);
  return std::wstring(caption, static_cast<size_t>(length > 0 ? length : 0));
}

void SetText(HWND window, const std::wstring& text) {
  SendOrThrow(window, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(length > 0 ? length : 0));
}

LONG_PTR StyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_STYLE); }
LONG_PTR ExStyleOf(HWND window) { return GetWindowLongPtrW(window, GWL_EXSTYLE); }
bool HasVisibleStyle(HWND window) { return (StyleOf(window) & WS_VISIBLE) != 0; }

RECT RectIn(HWND window, HWND reference) {
  RECT rect{};
  GetWindowRect(window, &rect);
  // Maps the rectangle as two points from screen to client coordinates. With the reference's
  // client origin at (100, 200), a corner at (110, 220) becomes (10, 20).
  MapWindowPoints(HWND_DESKTOP, reference, reinterpret_cast<POINT*>(&rect), 2);
  return rect;
}

SIZE ClientSize(HWND window) {
  RECT rect{};
  GetClientRect(window, &rect);
  return SIZE{rect.right - rect.left, rect.bottom - rect.top};
}

LRESULT CheckStateOf(HWND button) { return SendOrThrow(button, BM_GETCHECK); }

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  for (HWND child = GetWindow(parent, GW_CHILD); child != nullptr; child = GetWindow(child, GW_HWNDNEXT)) {
    children.push_back(child);
  }
  return children;
}

namespace {
BOOL CALLBACK CollectDescendant(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  // TRUE keeps the enumeration going; EnumChildWindows itself descends into children of children.
  return TRUE;
}
}  // namespace

std::vector<HWND> DescendantsOf(HWND parent) {
  std::vector<HWND> descendants;
  EnumChildWindows(parent, CollectDescendant, reinterpret_cast<LPARAM>(&descendants));
  return descendants;
}

std::vector<HWND> TopLevelWindowsOf(DWORD processId, const std::wstring& className) {
  struct Search {
    DWORD processId;
    const std::wstring& className;
    std::vector<HWND> found;
  } search{processId, className, {}};
  EnumWindows(
      [](HWND window, LPARAM param) -> BOOL {
        auto& state = *reinterpret_cast<Search*>(param);
        DWORD owner = 0;
        GetWindowThreadProcessId(window, &owner);
        // The enumeration covers the windows of other processes too, so the owner is tested first
        // and the class name is fetched only for visible windows of the right process.
        if (owner == state.processId && IsWindowVisible(window) &&
            (state.className.empty() || ClassOf(window) == state.className)) {
          state.found.push_back(window);
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND FocusOfThreadOf(HWND window) {
  GUITHREADINFO info{};
  // The call fails unless the size is filled in beforehand.
  info.cbSize = sizeof info;
  // Null therefore means either that no window of the thread has the focus or that the thread
  // could not be queried.
  if (!GetGUIThreadInfo(GetWindowThreadProcessId(window, nullptr), &info)) return nullptr;
  return info.hwndFocus;
}

}  // namespace kestrin::e2e
