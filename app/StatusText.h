// The texts of the status line and of the boxes that repeat them: how many rows the list shows,
// what a command did, and what a date cell's "Invalid" stands for.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/FileSystem.h"

namespace kestrin {

// "12,000 rows listed, 3 selected"; "1 row listed"; "No rows listed".
std::wstring RowCountText(std::size_t listed, std::size_t selected);

// What a command over `total` rows did: `done` of them left the list, `reached` were worked on
// (fewer than `total` only when it was stopped), and the rest of those reached stayed with their
// Notes. `verb` and `failed` name the command: "Fixed" and "could not be fixed" give
// "Fixed 8 of 11; 3 could not be fixed (see Notes)", and "; stopped" follows a stopped command.
std::wstring RowsOutcomeText(const wchar_t* verb, const wchar_t* failed, std::size_t done, std::size_t reached,
                             std::size_t total, bool stopped);

// What an undo did: "Undid 471 of 12,000 changes; stopped", "Undid 8 of 10 changes; 2 could not be
// undone".
std::wstring UndoOutcomeText(std::size_t undone, std::size_t total, std::size_t failures, bool stopped);

// Why a stamp shows as "Invalid": the stamp as the columns would show it and the rule it breaks
// ("1 January 1970 00:00:00, before 1980"; "2 January 2099 12:00:00, a later year than this one"),
// or its stored value when it is no date at all.
std::wstring InvalidStampText(FileSystem& fs, FileTime stamp, std::uint16_t currentYear);

}  // namespace kestrin
