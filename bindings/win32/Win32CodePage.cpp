/*
 * Passes conversions to the system for one code page number, and finds out at construction whether
 * that code page leaves ASCII unchanged.
 */
#include "bindings/win32/Win32CodePage.h"

#include <windows.h>

#include <algorithm>
#include <string>

#include "lib/CodePageText.h"

namespace kestrin {

Win32CodePage::Win32CodePage() : Win32CodePage(GetACP()) {}

Win32CodePage::Win32CodePage(std::uint32_t number) : number_(number) {
  WideString ascii;
  for (char16_t unit = 1; unit < 0x80; ++unit) ascii += unit;
  std::string bytes(ascii.size() * 2, '\0');
  // Needs number_, which is set by now. A failed conversion returns 0, which leaves `bytes` empty
  // and asciiKept_ false.
  const int length = narrow(NarrowingFlags(number_), ascii, bytes.data(), static_cast<int>(bytes.size()));
  bytes.resize(length > 0 ? static_cast<std::size_t>(length) : 0);
  asciiKept_ = bytes.size() == ascii.size() &&
               std::equal(ascii.begin(), ascii.end(), bytes.begin(),
                          [](char16_t unit, char byte) { return unit == static_cast<unsigned char>(byte); });
}

int Win32CodePage::narrow(std::uint32_t flags, WideView text, char* out, int capacity) {
  // The length is passed explicitly, so no closing NUL is converted or counted; a capacity of 0
  // asks for the size needed.
  return WideCharToMultiByte(number_, flags, reinterpret_cast<const wchar_t*>(text.data()),
                             static_cast<int>(text.size()), out, capacity, nullptr, nullptr);
}

int Win32CodePage::widen(AnsiView text, char16_t* out, int capacity) {
  return MultiByteToWideChar(number_, 0, text.data(), static_cast<int>(text.size()), reinterpret_cast<wchar_t*>(out),
                             capacity);
}

}  // namespace kestrin
