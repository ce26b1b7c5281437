// The extended-length form of a full path, which the wide file calls take without the 260-character
// limit and without rewriting the path: "\\?\C:\..." for a drive path, "\\?\UNC\server\share\..."
// for a share path.
#pragma once

#include "platform/FileSystem.h"

namespace kestrin {

// `fullPath` is a drive path ("C:\...") or a share path ("\\server\share\...").
WideString ExtendedLengthPath(WideView fullPath);

// The path as a user types it: the extended-length form's prefix taken off ("\\?\C:\..." gives
// "C:\...", "\\?\UNC\server\..." gives "\\server\..."); any other path as it is.
WideString PlainPath(WideView path);

// A folder's path that ends in a backslash, as the call that opens the folder itself takes it:
// without that backslash, but for a drive's root ("C:\"), which keeps it.
WideString FolderToOpen(WideView folder);

}  // namespace kestrin
