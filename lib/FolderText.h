// Folder texts as the commands pass them on.
#pragma once

#include "platform/FileSystem.h"

namespace kestrin {

// `folder` ending in exactly the backslash it had, or with one added (an empty text becomes "\").
WideString WithTrailingBackslash(WideView folder);

}  // namespace kestrin
