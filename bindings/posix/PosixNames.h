// How POSIX names and paths, which are bytes, are shown to the core, whose names are UTF-16 and
// whose paths are Windows paths.
//
// Why a mapping in the binding and not a separator of each file system in the core: the core's
// paths are also its journal's format ("\\?\C:\..." in every record, checked by the reader), its
// rules' volume roots and its report's text. A mapping that is a bijection keeps every one of
// them, and every test of the core, as it is on Windows, and the bytes of a POSIX name come back
// exactly:
//   - the POSIX root "/" is the drive "Z:\" (as Wine shows it): "/home/a" is "Z:\home\a";
//   - the separator "/" is "\", and a byte "\" inside a name is the lone surrogate U+DC5C
//     (kForeignBackslash): the core never splits a POSIX name at its backslash, judges the name as
//     one Windows cannot take (it holds a character Windows does not allow), joins it into paths
//     and keeps it in a journal (as "%uDC5C") like any other name, and the journal's reader, which
//     refuses every "\" and "/" inside a name, keeps doing so;
//   - a name is decoded as UTF-8; each byte that is not part of valid UTF-8 (a stray byte, an
//     overlong or cut sequence, an encoded surrogate) is the lone surrogate U+DC80..U+DCFF, which
//     Windows never takes either, and is written back as that byte.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/FileSystem.h"

namespace kestrin::posix {

// The drive that stands for the POSIX root, as the core's paths begin: "Z:".
inline constexpr WideView kRootDrive = u"Z:";

// The name's bytes as UTF-16: UTF-8 decoded, each byte outside valid UTF-8 as U+DC80..U+DCFF, and
// the byte "\" as U+DC5C.
WideString NameFromBytes(std::string_view bytes);
// The same into `name`, which keeps its room: a listing decodes each of its names into one string.
void NameFromBytes(std::string_view bytes, WideString& name);

// The bytes of a name that NameFromBytes gave, or of a name the core made: nothing when it holds a
// character no POSIX name can (NUL, "/", "\", a lone surrogate other than U+DC5C and
// U+DC80..U+DCFF).
std::optional<std::string> NameToBytes(WideView name);

// The UTF-8 text of a name as a person reads it: its bytes where they are valid UTF-8, each other
// byte as U+FFFD. The report shows the bytes as they are (PathBytes); this is for messages.
std::string NameText(std::string_view bytes);

// The POSIX path of a path of the core ("Z:\a\b", "\\?\Z:\a\b\", with or without a last
// backslash): "/a/b". Nothing for a path on no drive of this binding (another drive, a share, a
// relative path) or with a name that NameToBytes refuses.
std::optional<std::string> PathToBytes(WideView path);

// The core's form of an absolute POSIX path ("/a/b" is "Z:\a\b"; "/" is "Z:\"). Empty names
// (doubled slashes) are dropped; "." and ".." stay as they are.
WideString PathFromBytes(std::string_view path);

}  // namespace kestrin::posix
