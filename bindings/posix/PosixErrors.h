// The errno values of the POSIX calls as the error codes the core knows, and their texts.
//
// The core names Win32 codes (err:: in platform/FileSystem.h) and asks the message table for the
// text of any code up to 31999. An errno with a Win32 code of the same meaning becomes that code;
// any other becomes kErrnoBase + errno, a range winerror.h leaves empty, and its text is the
// system's strerror, so no failure reaches the user without its reason.
#pragma once

#include <cstdint>

#include "platform/SystemMessages.h"

namespace kestrin::posix {

inline constexpr std::uint32_t kErrnoBase = 29000;
// The birth time cannot be set on this system: Linux keeps no call that writes it.
inline constexpr std::uint32_t kBirthTimeNotSettable = 28999;

// The code of `error` (an errno) as a failed call of this binding gives it.
std::uint32_t ErrorCode(int error);

class PosixSystemMessages final : public SystemMessages {
 public:
  // The text of a code ErrorCode gave, as the message table gives it ("...." and a line break);
  // 0 for any other code.
  std::uint32_t formatMessage(std::uint32_t messageId, std::array<char, kSystemMessageCapacity>& buffer) override;
  // No network provider keeps extended errors here.
  std::uint32_t lastNetworkError(NetworkErrorAnswer&) override { return 1; }
};

}  // namespace kestrin::posix
