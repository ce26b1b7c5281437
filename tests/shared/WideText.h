// A test's wide string as the core's UTF-16 string: both are UTF-16 on Windows.
#pragma once

#include <string>

#include "platform/FileSystem.h"

namespace kestrin::testing {

inline WideString Wide(const std::wstring& text) { return WideString(text.begin(), text.end()); }

}  // namespace kestrin::testing
