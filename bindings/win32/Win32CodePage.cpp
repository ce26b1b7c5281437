#include "bindings/win32/Win32CodePage.h"

#include <windows.h>

namespace kestrin {

Win32CodePage::Win32CodePage() : number_(GetACP()) {}

int Win32CodePage::narrow(std::uint32_t flags, WideView text, char* out, int capacity) {
  return WideCharToMultiByte(number_, flags, reinterpret_cast<const wchar_t*>(text.data()),
                             static_cast<int>(text.size()), out, capacity, nullptr, nullptr);
}

int Win32CodePage::widen(AnsiView text, char16_t* out, int capacity) {
  return MultiByteToWideChar(number_, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(out),
                             capacity);
}

}  // namespace kestrin
