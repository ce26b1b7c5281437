#include "bindings/win32/Win32SystemMessages.h"

#include <windows.h>
#include <winnetwk.h>

namespace kestrin {

namespace {
// FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY:
// inserts such as %1 stay in the text, since there is nothing to put in them.
constexpr DWORD kMessageFlags =
    FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS | FORMAT_MESSAGE_ARGUMENT_ARRAY;
static_assert(kMessageFlags == 0x3200);
}  // namespace

std::uint32_t Win32SystemMessages::formatMessage(std::uint32_t messageId,
                                                 std::array<char, kSystemMessageCapacity>& buffer) {
  // Language 0: the system's own search order, so the user reads the message in the system's
  // language.
  return FormatMessageA(kMessageFlags, nullptr, messageId, 0, buffer.data(), static_cast<DWORD>(buffer.size()),
                        nullptr);
}

std::uint32_t Win32SystemMessages::lastNetworkError(NetworkErrorAnswer& answer) {
  DWORD code = 0;
  const DWORD result =
      WNetGetLastErrorA(&code, answer.description.data(), static_cast<DWORD>(answer.description.size()),
                        answer.provider.data(), static_cast<DWORD>(answer.provider.size()));
  answer.code = code;
  return result;
}

}  // namespace kestrin
