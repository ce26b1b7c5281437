// Text conversions between the Linux side (UTF-8 paths of the build tree) and the Windows side.
#pragma once

#include <string>
#include <string_view>

namespace kestrin::e2e {

// UTF-8 to UTF-16.
std::wstring Widen(std::string_view utf8);

// UTF-16 to UTF-8, for readable test messages.
std::string Narrow(std::wstring_view wide);

// The path under which Wine shows a Linux path: drive Z: is the Linux root.
// "/work/fixture" gives "Z:\work\fixture".
std::wstring WinePath(std::string_view linuxPath);

}  // namespace kestrin::e2e
