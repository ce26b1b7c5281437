// Find in Explorer: a new Explorer window on the folder that holds an entry, with the entry selected.
#pragma once

#include <windows.h>

#include "platform/FileSystem.h"

namespace kestrin {

// Starts Explorer with "/select," and `fullPath` in double quotes, the Windows folder as its
// working folder, shown normally, and returns at once. `fullPath` is the entry's exact path in its
// ordinary form: Explorer does not take the extended-length prefix. What the shell answers is not
// looked at: Explorer reports its own troubles.
void RevealInExplorer(HWND owner, WideView fullPath);

}  // namespace kestrin
