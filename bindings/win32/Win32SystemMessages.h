// The message sources bound to the system's message table (kernel32) and the network providers
// (mpr).
#pragma once

#include "platform/SystemMessages.h"

namespace kestrin {

class Win32SystemMessages final : public SystemMessages {
 public:
  std::uint32_t formatMessage(std::uint32_t messageId, std::array<char, kSystemMessageCapacity>& buffer) override;
  std::uint32_t lastNetworkError(NetworkErrorAnswer& answer) override;
};

}  // namespace kestrin
