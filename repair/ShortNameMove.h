// Giving an entry its short name as its own long name.
#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "platform/FileSystem.h"
#include "repair/FixRecorder.h"

namespace kestrin {

struct ShortNameMoveOutcome {
  bool moved = false;  // the entry's long name is now the short name, as its handle shows
  // The codes of the failed moves, in the order they failed; after a move to the short name that
  // succeeded, err::kNameGivenBack when the entry has another name all the same, and
  // err::kNameNotConfirmed when its handle cannot tell its name.
  std::vector<std::uint32_t> errors;
  // The entry's name when it is no longer `name`: the short name (also when the handle cannot tell
  // whether the entry kept it), the name the system gave it instead, or the temporary name when the
  // entry could not be moved back to its own.
  std::optional<WideString> nameNow;
  // The move to the short name was refused because another entry has that name.
  bool shortNameTaken = false;
};

// Whether a rename failed because its new name is taken.
bool IsNameTaken(std::uint32_t error);

// Moves the open entry `entry`, named `name` in `folder` (exact, extended-length form, ending in a
// backslash), to its `shortName`, every move through the one handle. A move straight to the short name renames nothing
// where the short name is an alias of the same entry (Wine answers success and the long name stays), so the entry goes
// first to a temporary name of its folder, which frees the alias, and then to the short name; when that fails it goes
// back to its own name. No move replaces an entry that is already there. The entry is moved only
// when, after the move to the short name, the handle's final path ends in the short name: Windows
// may give an entry that arrives under the short name of a name just taken away that name back
// (tunnelling). Each move is told to `recorder`, when there is one, before and after it is made.
ShortNameMoveOutcome MoveToShortName(FileSystem& fs, OpenedEntry& entry, WideView folder, WideView name,
                                     WideView shortName, FixRecorder* recorder = nullptr);

// The temporary name of attempt `attempt`, made unique to the command by `seed`, for the entry
// `name`: it keeps the entry's extension, so that nothing takes a photo left there by a killed
// program for a temporary file to clean up.
WideString TemporaryName(std::uint32_t seed, unsigned attempt, WideView name = {});

}  // namespace kestrin
