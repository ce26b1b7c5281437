// The text of a failure, for a row's Notes and for a folder that could not be read.
#pragma once

#include <cstdint>
#include <string>

#include "platform/SystemMessages.h"

namespace kestrin {

inline constexpr const char* kNotTheListedEntryText =
    "The entry at this path is not the one that was listed; it was left alone.";
inline constexpr const char* kLinkNotReachedText =
    "The path leads through a link to another entry, which was left alone.";
inline constexpr const char* kNotConfirmedText =
    "The system could not tell whether the entry at this path is the one that was listed; it was left alone.";

// Our own refusals (err::kNotTheListedEntry, err::kLinkNotReached, err::kNotConfirmed) in our words; any other code
// as ErrorText gives it. Both end in the code, " (0x" + eight hex digits + ")".
std::string FailureText(std::uint32_t code, SystemMessages& messages);

}  // namespace kestrin
