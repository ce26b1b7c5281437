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

// Finds the volume root of `folder` and asks the volume for its facts; nothing when the text has
// no root form or the volume does not answer.
std::optional<VolumeFacts> ProbeVolume(FileSystem& fs, WideView folder);

// Whether a stamp is a plausible date from 1980 to the current local year, which the caller has
// read from the clock. With `check` false the stamp is not looked at and counts as valid.
bool IsValidStamp(const SystemTime& stamp, bool check, std::uint16_t currentYear);

// Whether `name` holds a byte outside `set`.
bool HasInvalidChars(std::string_view name, const CharSet& set);

// The rule of names that Windows' ordinary path handling does not open as themselves
// (OpensAsItself and its two parts) is lib/OpenableName.h, which the name repair shares.

// Whether the exact name holds a backslash or a slash. Windows never makes such a name, but a
// file system can show one (Wine passes a Linux name's backslash through): joined into a path it
// would address another entry, so nothing is done by it.
inline bool HoldsPathSeparator(WideView exactName) { return exactName.find_first_of(u"\\/") != WideView::npos; }

// Whether the ANSI form of a name marks characters that the code page lacks ("?").
inline bool IsUnicodeName(std::string_view ansiName) { return ansiName.find('?') != std::string_view::npos; }

// Whether a name's ANSI form, counted in bytes, is longer than the volume allows.
inline bool IsTooLong(std::string_view ansiName, const VolumeFacts& facts) {
  return ansiName.size() > facts.maxComponentLength;
}

}  // namespace kestrin
