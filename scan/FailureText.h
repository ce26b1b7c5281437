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
inline constexpr const char* kNameGivenBackText =
    "Windows gave the entry its former name back, so the short name could not be kept.";
inline constexpr const char* kNothingLeftOfNameText = "Nothing is left of the name; it was not renamed.";
inline constexpr const char* kNameNotConfirmedText =
    "The entry was moved to its short name, but the system could not tell which name it has now.";

// Our own codes (err::kNotTheListedEntry, err::kLinkNotReached, err::kNotConfirmed, err::kNameGivenBack,
// err::kNameNotConfirmed) in our words; any other code as ErrorText gives it. Both end in the code, " (0x" + eight hex
// digits + ")".
std::string FailureText(std::uint32_t code, SystemMessages& messages);

// A rename refused with `code` because the new name is taken: the failure's text, then the name
// tried (`name`, as the list shows names), so that the user sees which entry stood in the way.
std::string NameTakenText(std::uint32_t code, SystemMessages& messages, const std::string& name);

}  // namespace kestrin
