// Our UTF-16 strings as the window layer's wide strings and back: both are UTF-16 on Windows.
#pragma once

#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace kestrin {

inline std::wstring ToWide(WideView text) {
  return std::wstring(reinterpret_cast<const wchar_t*>(text.data()), text.size());
}

inline WideString FromWide(std::wstring_view text) {
  return WideString(reinterpret_cast<const char16_t*>(text.data()), text.size());
}

// A text of the program's own, in plain ASCII.
inline std::wstring AsciiToWide(std::string_view text) {
  std::wstring wide;
  wide.reserve(text.size());
  for (const char c : text) wide += static_cast<wchar_t>(static_cast<unsigned char>(c));
  return wide;
}

}  // namespace kestrin
