// Names that Windows' ordinary path handling opens as themselves.
//
// The commands address every entry by its extended-length path ("\\?\"), which the system takes
// exactly as written. A plain path, which Explorer and nearly every other program give, is first
// cleaned up: the last name loses its trailing blanks and dots, and a name whose base is a device
// name ("CON", "nul.txt") names the device instead. An entry with such a name can be listed but
// not opened, renamed or deleted by those programs.
#pragma once

#include <optional>

#include "platform/FileSystem.h"

namespace kestrin {

// Whether the name ends with a blank (U+0020) or a dot. "." and ".." are not names of entries
// and are not judged.
bool EndsWithBlankOrDot(WideView name);

// Whether the name's base (the part before the first dot, its trailing blanks removed) is a
// reserved device name: CON, PRN, AUX, NUL, COM0 to COM9, LPT0 to LPT9, COM and LPT with a
// superscript one, two or three, in any case.
bool HasDeviceBase(WideView name);

// Whether a plain path ending in `name` opens the entry of that very name.
inline bool OpensAsItself(WideView name) { return !EndsWithBlankOrDot(name) && !HasDeviceBase(name); }

// The name made one that opens as itself: its trailing blanks and dots removed, as a plain path
// would drop them, and then "_" after a device base ("CON.txt" becomes "CON_.txt", "nul" becomes
// "nul_"). A name of nothing but blanks and dots gives the empty text, which is no name at all.
// A name that opens as itself comes back as it is.
WideString OpenableName(WideView name);

// The plain path by which a program that takes plain paths, as Explorer and the shell do, reaches
// the entry `name` in `folder` (a plain path with "\" at its end) and no other: the entry's own path
// where every name on it opens as itself; else, where only the entry's own name does not, the
// folder and the entry's short name, which names nothing else in its folder; else nothing. The
// shell follows a path name by name, so every folder on it is judged too.
std::optional<WideString> PlainPathReaching(WideView folder, WideView name, WideView shortName);

}  // namespace kestrin
