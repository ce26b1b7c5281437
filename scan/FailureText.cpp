/*
 * Words an error code for the user: the program's own codes select a fixed sentence, any other
 * goes to ErrorText, and a rename onto a taken name adds that name to the result.
 */
#include "scan/FailureText.h"

#include <cstdio>

#include "lib/ErrorText.h"
#include "platform/FileSystem.h"

namespace kestrin {

std::string FailureText(std::uint32_t code, SystemMessages& messages) {
  const char* own = code == err::kNotTheListedEntry   ? kNotTheListedEntryText
                    : code == err::kLinkNotReached    ? kLinkNotReachedText
                    : code == err::kNotConfirmed      ? kNotConfirmedText
                    : code == err::kNameGivenBack     ? kNameGivenBackText
                    : code == err::kNameNotConfirmed  ? kNameNotConfirmedText
                    : code == err::kNothingLeftOfName ? kNothingLeftOfNameText
                                                      : nullptr;
  // The code goes as it came: one with the top bit set arrives negative, as ErrorText expects.
  if (!own) return ErrorText(static_cast<std::int32_t>(code), messages);
  // Eight digits and the closing null take 9 of the 16 bytes; code 5 gives "00000005".
  char hex[16];
  std::snprintf(hex, sizeof hex, "%08X", static_cast<unsigned>(code));
  return std::string(own) + " (0x" + hex + ")";
}

std::string NameTakenText(std::uint32_t code, SystemMessages& messages, const std::string& name) {
  // The name comes after the code, so this text does not end in the hex digits.
  return FailureText(code, messages) + "; the new name \"" + name + "\" is taken";
}

}  // namespace kestrin
