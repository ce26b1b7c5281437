// The date text of the Modified, Created and Last Access columns.
#pragma once

#include <string>

#include "lib/DateTime.h"
#include "platform/FileSystem.h"

namespace kestrin {

// "dd-mmm-yyyy hh:nn:ss am/pm" with the locale's month names and time separator; "(None)" for a
// value of zero or less.
std::string StampText(DateTime value, const FormatSettings& settings);

}  // namespace kestrin
