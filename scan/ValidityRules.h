// The rules by which an entry is judged: the volume probe, the timestamp rule and the name rules.
#pragma once

#include <optional>
#include <string_view>

#include "lib/CharSets.h"
#include "lib/OpenableName.h"
#include "platform/FileSystem.h"

namespace kestrin {

// The root of the volume that holds `folder`: "D:\" for a drive path, "\\server\share\" for a
// share path; nothing for any other text (relative paths, "D:" without a backslash, empty).
std::optional<WideString> VolumeRoot(WideView folder);

// Finds the volume root of `folder` and asks the volume for its facts, and whether the folder
// itself is remote where the binding tells it below the root; nothing when the text has no root
// form or the volume does not answer.
std::optional<VolumeFacts> ProbeVolume(FileSystem& fs, WideView folder);

// Whether a stamp is a plausible date from 1980 to the current local year, which the caller has
// read from the clock. With `check` false the stamp is not looked at and counts as valid.
bool IsValidStamp(const SystemTime& stamp, bool check, std::uint16_t currentYear);

// Whether `name` holds a byte outside `set`.
bool HasInvalidChars(std::string_view name, const CharSet& set);

// Whether one character (one or two UTF-16 units) is outside `set`: its ANSI form is one byte
// outside the set, or it is the no-break space (U+00A0) and byte 160 is outside the set. A
// character whose ANSI form takes several bytes (a double-byte code page's, UTF-8's) is judged as
// a whole, never by one of its bytes: 0xA0, "a" to "z" and the like are ordinary trail bytes there.
bool IsInvalidCharacter(FileSystem& fs, WideView character, const CharSet& set);

// Whether the exact name `name`, whose ANSI form is `ansiName`, holds a character outside `set`
// (IsInvalidCharacter). In a code page of one byte a character this is HasInvalidChars of the ANSI
// form; the characters are looked at one by one only where that finds a byte outside the set.
bool HasInvalidCharacters(FileSystem& fs, WideView name, std::string_view ansiName, const CharSet& set);

// The rule of names that Windows' ordinary path handling does not open as themselves
// (OpensAsItself and its two parts) is lib/OpenableName.h, which the name repair shares.

// Whether the exact name holds a backslash or a slash. Windows never makes such a name, but a
// file system can show one (Wine passes a Linux name's backslash through): joined into a path it
// would address another entry, so nothing is done by it.
inline bool HoldsPathSeparator(WideView exactName) { return exactName.find_first_of(u"\\/") != WideView::npos; }

// Whether the exact name holds one of the characters < > : " | ? *, or a backslash that is a
// character of the name (kForeignBackslash), which Windows refuses in a name (a backslash and a
// slash that separate are HoldsPathSeparator's). Only names made by another system hold them.
bool HoldsRefusedCharacter(WideView exactName);

// Whether the exact name holds U+DC80..U+DCFF unpaired: how a binding of a file system whose names
// are bytes shows a byte that is not part of valid UTF-8 (bindings/posix/PosixNames.h).
bool HoldsByteNotUtf8(WideView exactName);

// Whether the ANSI form of a name marks characters that the code page lacks ("?").
inline bool IsUnicodeName(std::string_view ansiName) { return ansiName.find('?') != std::string_view::npos; }

// Whether the exact name is longer than the volume allows. The volume counts UTF-16 units, as
// its file system stores them: in a code page of several bytes a character, the ANSI form's bytes
// would list ordinary names of half the allowed length.
inline bool IsTooLong(WideView name, const VolumeFacts& facts) { return name.size() > facts.maxComponentLength; }

}  // namespace kestrin
