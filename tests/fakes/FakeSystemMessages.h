// A message source for the core's tests: a message table and a network provider's answer of the
// test's choosing, and a record of what was asked.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "platform/SystemMessages.h"

namespace kestrin::testing {

class FakeSystemMessages final : public SystemMessages {
 public:
  // Stores `text` as FormatMessage would hand it back for `id`, line break and all.
  void setMessage(std::uint32_t id, std::string text) { messages_[id] = std::move(text); }

  // What WNetGetLastError answers. The texts are copied with their NUL; a text as long as the
  // buffer fills it with no NUL.
  void setNetworkAnswer(std::uint32_t result, std::uint32_t code, std::string_view description,
                        std::string_view provider) {
    networkResult_ = result;
    answer_ = NetworkErrorAnswer{};
    answer_.code = code;
    Fill(answer_.description, description);
    Fill(answer_.provider, provider);
  }

  const std::vector<std::uint32_t>& askedMessages() const { return askedMessages_; }
  int networkQueries() const { return networkQueries_; }

  std::uint32_t formatMessage(std::uint32_t messageId, std::array<char, kSystemMessageCapacity>& buffer) override {
    askedMessages_.push_back(messageId);
    const auto it = messages_.find(messageId);
    // Like FormatMessage, a message that leaves no room for its NUL is not stored at all.
    if (it == messages_.end() || it->second.size() >= buffer.size()) return 0;
    std::copy(it->second.begin(), it->second.end(), buffer.begin());
    buffer[it->second.size()] = '\0';
    return static_cast<std::uint32_t>(it->second.size());
  }

  std::uint32_t lastNetworkError(NetworkErrorAnswer& answer) override {
    ++networkQueries_;
    // Written even when the call fails: whatever the buffers hold then must not be shown.
    answer = answer_;
    return networkResult_;
  }

 private:
  template <std::size_t N>
  static void Fill(std::array<char, N>& buffer, std::string_view text) {
    const std::size_t n = std::min(text.size(), N);
    std::copy_n(text.begin(), n, buffer.begin());
    if (n < N) buffer[n] = '\0';
  }

  std::map<std::uint32_t, std::string> messages_;
  std::vector<std::uint32_t> askedMessages_;
  std::uint32_t networkResult_ = 1222;  // ERROR_NO_NETWORK: no provider has anything to say
  NetworkErrorAnswer answer_;
  int networkQueries_ = 0;
};

}  // namespace kestrin::testing
