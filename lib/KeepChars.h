// The character filter over 8-bit text and the 256-bit sets it takes.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kestrin {

// A set of byte values: bit c (bit c mod 8 of byte c div 8) marks byte c as a member.
class CharSet {
 public:
  constexpr CharSet() = default;

  // The set holding every byte from `first` to `last`, both included.
  static constexpr CharSet range(unsigned char first, unsigned char last) {
    CharSet set;
    for (unsigned c = first; c <= last; ++c) set.add(static_cast<unsigned char>(c));
    return set;
  }

  constexpr void add(unsigned char c) { bits_[c / 8] = static_cast<std::uint8_t>(bits_[c / 8] | (1u << (c % 8))); }
  constexpr void remove(unsigned char c) {
    bits_[c / 8] = static_cast<std::uint8_t>(bits_[c / 8] & ~(1u << (c % 8)) & 0xFFu);
  }
  constexpr bool contains(unsigned char c) const {
    return ((static_cast<unsigned>(bits_[c / 8]) >> (c % 8u)) & 1u) != 0;
  }
  constexpr bool contains(char c) const { return contains(static_cast<unsigned char>(c)); }

  constexpr CharSet operator|(const CharSet& other) const {
    CharSet set;
    for (std::size_t i = 0; i < bits_.size(); ++i) set.bits_[i] = static_cast<std::uint8_t>(bits_[i] | other.bits_[i]);
    return set;
  }

 private:
  std::array<std::uint8_t, 32> bits_{};
};

// Copies `text`, keeping the members of `keep`. Each non-member is replaced by `filler`; with
// `collapse` a whole run of non-members gets one filler. With `upperCase` the ASCII letters a-z
// are made capitals first.
std::string KeepChars(std::string_view text, const CharSet& keep, bool upperCase, std::string_view filler,
                      bool collapse);

}  // namespace kestrin
