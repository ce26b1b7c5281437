// The file library's Windows folder. Built with the shell layer: this half of the file library
// asks the system.
#pragma once

#include "platform/FileSystem.h"

namespace kestrin {

// The Windows directory, ending in a backslash; "\" when the system does not tell it.
WideString WindowsFolder();

}  // namespace kestrin
