// Where error texts come from: the system's message table and the network provider's last
// extended error.
//
// The binding hands back what the calls answered, untouched; trimming and cleaning the answers
// is ErrorText's job, so it can be tested without Windows. Nothing here includes <windows.h>.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kestrin {

// FormatMessageA's buffer, in characters; the message length it returns never reaches it.
inline constexpr std::size_t kSystemMessageCapacity = 256;
// WNetGetLastErrorA's description and provider buffers, in characters.
inline constexpr std::size_t kNetworkTextCapacity = 255;

// What WNetGetLastErrorA wrote: the provider's own error code and two NUL-terminated texts.
struct NetworkErrorAnswer {
  std::uint32_t code = 0;
  std::array<char, kNetworkTextCapacity> description{};
  std::array<char, kNetworkTextCapacity> provider{};
};

inline constexpr std::uint32_t kNoError = 0;

class SystemMessages {
 public:
  SystemMessages() = default;
  SystemMessages(const SystemMessages&) = delete;
  SystemMessages& operator=(const SystemMessages&) = delete;
  virtual ~SystemMessages() = default;

  // FormatMessageA from the system's table, inserts left unexpanded, default language search:
  // the number of characters it stored in `buffer` (line break and full stop included), 0 when
  // it has no message.
  virtual std::uint32_t formatMessage(std::uint32_t messageId, std::array<char, kSystemMessageCapacity>& buffer) = 0;

  // WNetGetLastErrorA of the calling thread: its return value, kNoError when `answer` holds the
  // provider's extended error.
  virtual std::uint32_t lastNetworkError(NetworkErrorAnswer& answer) = 0;
};

}  // namespace kestrin
