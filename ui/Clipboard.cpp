#include "ui/Clipboard.h"

#include <cstring>

namespace kestrin::ui {

namespace {

// Open while it lives; another program may hold the clipboard for a moment, so opening is tried a
// few times before it counts as failed.
class OpenClipboardScope {
 public:
  explicit OpenClipboardScope(HWND owner) {
    for (int attempt = 0; attempt < 5 && !open_; ++attempt) {
      open_ = OpenClipboard(owner) != FALSE;
      if (!open_) error_ = GetLastError();
    }
  }
  OpenClipboardScope(const OpenClipboardScope&) = delete;
  OpenClipboardScope& operator=(const OpenClipboardScope&) = delete;
  ~OpenClipboardScope() {
    if (open_) CloseClipboard();
  }
  bool open() const { return open_; }
  DWORD error() const { return error_ ? error_ : ERROR_ACCESS_DENIED; }

 private:
  bool open_ = false;
  DWORD error_ = 0;
};

}  // namespace

DWORD PutTextOnClipboard(HWND owner, std::wstring_view text) {
  const SIZE_T bytes = (text.size() + 1) * sizeof(wchar_t);
  HGLOBAL memory = GlobalAlloc(GMEM_MOVEABLE, bytes);
  if (!memory) return GetLastError();
  if (auto* target = static_cast<wchar_t*>(GlobalLock(memory))) {
    std::memcpy(target, text.data(), text.size() * sizeof(wchar_t));
    target[text.size()] = L'\0';
    GlobalUnlock(memory);
  }
  const OpenClipboardScope clipboard(owner);
  if (!clipboard.open()) {
    GlobalFree(memory);
    return clipboard.error();
  }
  EmptyClipboard();
  // Once set, the memory is the clipboard's.
  if (!SetClipboardData(CF_UNICODETEXT, memory)) {
    const DWORD error = GetLastError();
    GlobalFree(memory);
    return error ? error : ERROR_INVALID_HANDLE;
  }
  return 0;
}

}  // namespace kestrin::ui
