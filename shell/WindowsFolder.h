// The Windows folder, as the system tells it; the backslash rule is lib/FolderText's.
#pragma once

#include "platform/FileSystem.h"

namespace kestrin {

// The Windows directory, ending in a backslash; "\" when the system does not tell it.
WideString WindowsFolder();

}  // namespace kestrin
