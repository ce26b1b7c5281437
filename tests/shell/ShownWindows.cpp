/*
 * Finds, reads and closes the windows that the shell opens in the test process, and records
 * windows as they are created and destroyed. The helpers for sheets, message boxes and popup menus
 * take one path: wait for a visible window of the class, read it, post what closes it, and wait
 * until it has gone. They give nullopt if no window appears and throw if it stays open. They have
 * to run beside the call that opens the window, as that call is held until the window closes.
 * WindowLog works apart from them, through a hook that reports to the one live log.
 */
#include "ShownWindows.h"

#include <commctrl.h>

#include <algorithm>
#include <stdexcept>

namespace kestrin::shell::test {
namespace {

// MN_GETHMENU: the menu that a popup menu window shows.
constexpr UINT kGetMenuOfWindow = 0x01E1;

std::wstring ClassOf(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return std::wstring(name, static_cast<size_t>(std::max(length, 0)));
}

// For a window of this process the text is fetched by a message to it, so the call waits for the
// window's thread to handle messages. A failure gives length 0 and an empty string.
std::wstring TextOf(HWND window) {
  wchar_t text[1024] = {};
  const int length = GetWindowTextW(window, text, 1024);
  return std::wstring(text, static_cast<size_t>(std::max(length, 0)));
}

struct Search {
  const wchar_t* className;
  HWND found;
};

// Returning FALSE ends the enumeration at the first match. The process check keeps out dialogs of
// other programs, and the visibility check keeps out windows not shown yet.
BOOL CALLBACK CheckTopLevel(HWND window, LPARAM param) {
  auto* search = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == GetCurrentProcessId() && IsWindowVisible(window) && ClassOf(window) == search->className) {
    search->found = window;
    return FALSE;
  }
  return TRUE;
}

BOOL CALLBACK CollectDescendant(HWND window, LPARAM param) {
  reinterpret_cast<std::vector<HWND>*>(param)->push_back(window);
  return TRUE;
}

std::vector<HWND> DescendantsOf(HWND parent) {
  std::vector<HWND> found;
  EnumChildWindows(parent, CollectDescendant, reinterpret_cast<LPARAM>(&found));
  return found;
}

BOOL CALLBACK CountWindow(HWND, LPARAM param) {
  ++*reinterpret_cast<int*>(param);
  return TRUE;
}

// A hook procedure gets no context argument, so it finds its log through this pointer.
WindowLog* g_log = nullptr;

}  // namespace

std::optional<HWND> WaitForOwnWindow(const wchar_t* className, Millis timeout) {
  Search search{className, nullptr};
  const bool shown = e2e::WaitFor(
      [&] {
        // The result is not used: EnumWindows also returns FALSE when the callback stops it, which
        // is the successful case here.
        EnumWindows(CheckTopLevel, reinterpret_cast<LPARAM>(&search));
        return search.found != nullptr;
      },
      timeout);
  if (!shown) return std::nullopt;
  return search.found;
}

bool WaitUntilGone(HWND window) {
  return e2e::WaitFor([&] { return !IsWindow(window); });
}

std::optional<SeenSheet> CloseSheet() {
  const auto sheet = WaitForOwnWindow(L"#32770");
  if (!sheet) return std::nullopt;
  SeenSheet seen{TextOf(*sheet), GetWindow(*sheet, GW_OWNER), {}, {}, {}};
  // The pages are created as the sheet starts; wait for its tab control to hold them.
  HWND tabs = nullptr;
  e2e::WaitFor([&] {
    tabs = FindWindowExW(*sheet, nullptr, L"SysTabControl32", nullptr);
    return tabs && SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) > 0;
  });
  // Counted again because the wait may have run out. Without a tab control or pages the list stays
  // empty, and the sheet is still closed.
  const auto pageCount = tabs ? SendMessageW(tabs, TCM_GETITEMCOUNT, 0, 0) : 0;
  for (LRESULT page = 0; page < pageCount; ++page) {
    wchar_t caption[128] = {};
    // The message carries a pointer to this structure, which works because the sheet lives in the
    // same process.
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = caption;
    item.cchTextMax = 128;
    SendMessageW(tabs, TCM_GETITEMW, static_cast<WPARAM>(page), reinterpret_cast<LPARAM>(&item));
    seen.pages.emplace_back(caption);
  }
  bool afterLocation = false;
  // Relies on the order of the child windows. The first Edit with text is the name; the location
  // is the Edit that follows the "Location:" label with no other Static between them.
  for (HWND control : DescendantsOf(*sheet)) {
    const std::wstring kind = ClassOf(control);
    if (kind == L"Static") afterLocation = TextOf(control) == L"Location:";
    if (kind != L"Edit") continue;
    if (seen.name.empty()) seen.name = TextOf(control);
    if (afterLocation) seen.location = TextOf(control);
    afterLocation = false;
  }
  // Posted and not sent, so the sheet's own thread handles it in its message loop, as it would a
  // press of Cancel.
  PostMessageW(*sheet, WM_COMMAND, IDCANCEL, 0);
  if (!WaitUntilGone(*sheet)) throw std::runtime_error("the Properties sheet does not close");
  return seen;
}

std::optional<SeenBox> CloseMessageBox() {
  const auto box = WaitForOwnWindow(L"#32770");
  if (!box) return std::nullopt;
  SeenBox seen{TextOf(*box), {}};
  HWND firstButton = nullptr;
  for (HWND control : DescendantsOf(*box)) {
    const std::wstring text = TextOf(control);
    if (!firstButton && ClassOf(control) == L"Button") firstButton = control;
    // Button captions are collected along with the message text, so callers search the list for
    // the text they expect.
    if (!text.empty()) seen.texts.push_back(text);
  }
  // Uses the button's own identifier, so it works whatever the button is called. With no button
  // nothing is posted, and the wait below ends in the exception.
  if (firstButton)
    PostMessageW(*box, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(firstButton), BN_CLICKED),
                 reinterpret_cast<LPARAM>(firstButton));
  if (!WaitUntilGone(*box)) throw std::runtime_error("the message box does not close");
  return seen;
}

std::optional<std::vector<std::wstring>> AnswerPopup(const std::function<void(HWND)>& answer) {
  const auto popup = WaitForOwnWindow(L"#32768");
  if (!popup) return std::nullopt;
  const auto menu = reinterpret_cast<HMENU>(SendMessageW(*popup, kGetMenuOfWindow, 0, 0));
  std::vector<std::wstring> texts;
  const int count = GetMenuItemCount(menu);
  // Texts keep their "&" marks, and an item without text, such as a separator, gives an empty
  // string, so indexes equal menu positions.
  for (int index = 0; index < count; ++index) {
    wchar_t text[256] = {};
    GetMenuStringW(menu, static_cast<UINT>(index), text, 256, MF_BYPOSITION);
    texts.emplace_back(text);
  }
  answer(*popup);
  const HWND closing = *popup;
  // Hidden counts as closed as well as destroyed. The answer passed in must end the menu, or this
  // throws.
  if (!e2e::WaitFor([&] { return !IsWindow(closing) || !IsWindowVisible(closing); })) {
    throw std::runtime_error("the popup menu does not close");
  }
  return texts;
}

// The menu's modal loop takes every key message of its thread, whichever window it is posted to.
void PostKey(HWND window, WORD key) {
  PostMessageW(window, WM_KEYDOWN, key, 0);
  PostMessageW(window, WM_KEYUP, key, 0);
}

void PostCharacter(HWND window, wchar_t character) { PostMessageW(window, WM_CHAR, character, 0); }

// Counts top-level windows of the calling thread, hidden ones included.
int ThreadWindowCount() {
  int count = 0;
  EnumThreadWindows(GetCurrentThreadId(), CountWindow, reinterpret_cast<LPARAM>(&count));
  return count;
}

// The hook covers the constructing thread only, so a log has to be made on the thread whose
// windows it should record. g_log is set first, so the hook finds it from its first event.
WindowLog::WindowLog() {
  if (g_log) throw std::logic_error("one window log at a time");
  g_log = this;
  hook_ = SetWindowsHookExW(WH_CBT, &WindowLog::Hook, nullptr, GetCurrentThreadId());
  if (!hook_) throw std::runtime_error("SetWindowsHookExW failed");
}

WindowLog::~WindowLog() {
  UnhookWindowsHookEx(hook_);
  g_log = nullptr;
}

LRESULT CALLBACK WindowLog::Hook(int code, WPARAM wParam, LPARAM lParam) {
  if (g_log && code == HCBT_CREATEWND) {
    const auto* create = reinterpret_cast<const CBT_CREATEWNDW*>(lParam)->lpcs;
    auto window = reinterpret_cast<HWND>(wParam);
    // Classes may be named by atom.
    const std::wstring className = IS_INTRESOURCE(create->lpszClass) ? ClassOf(window) : create->lpszClass;
    // The strings are copied because the creation data is valid only during the hook call. A
    // window without a title is stored with an empty one.
    g_log->created.push_back(
        Created{window, className, create->lpszName ? create->lpszName : L"", create->style, create->hwndParent});
  } else if (g_log && code == HCBT_DESTROYWND) {
    g_log->destroyed.push_back(reinterpret_cast<HWND>(wParam));
  }
  // The next hook's result is passed on, since a nonzero value at this point would prevent the
  // window's creation or destruction.
  return CallNextHookEx(nullptr, code, wParam, lParam);
}

// Gives copies in the order of creation, and windows destroyed since then are still included.
std::vector<WindowLog::Created> WindowLog::Of(const wchar_t* className) const {
  std::vector<Created> found;
  for (const Created& window : created) {
    if (window.className == className) found.push_back(window);
  }
  return found;
}

bool WindowLog::WasDestroyed(HWND window) const {
  return std::find(destroyed.begin(), destroyed.end(), window) != destroyed.end();
}

}  // namespace kestrin::shell::test
