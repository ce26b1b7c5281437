// What the window says once a scan has run to its end: nothing when it listed rows and read every
// folder; otherwise one box that says what the list holds and names the folders it could not read.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/FileSystem.h"

namespace kestrin {

// A folder the scan could not read: its full path and the reason, as the scan reported them.
using UnreadFolder = std::pair<WideString, std::uint32_t>;

// The text of the box after a scan that ran to its end, or nothing when there is nothing to say.
// A partial read is never presented as a clean result: when folders could not be read, the box
// says how many and names the first of them with their reasons, whether or not rows were listed.
std::optional<std::wstring> ScanEndBoxText(FileSystem& fs, bool rowsListed, const std::vector<UnreadFolder>& notRead);

}  // namespace kestrin
