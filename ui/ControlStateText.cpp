/*
 * Packs flags into characters and unpacks them; the caller supplies the count, as padding looks
 * like disabled controls.
 */
#include "ui/ControlStateText.h"

namespace kestrin {

std::string PackEnabledBits(const std::vector<bool>& enabled) {
  std::string text;
  text.reserve((enabled.size() + 7) / 8);
  unsigned group = 0;
  std::size_t bitsInGroup = 0;
  for (const bool bit : enabled) {
    group = (group << 1) | (bit ? 1u : 0u);
    if (++bitsInGroup == 8) {
      text += static_cast<char>(group);
      group = 0;
      bitsInGroup = 0;
    }
  }
  // Flags 1, 0, 1 leave group at 5; shifted by 5 it becomes 0xA0, with the first flag in the top
  // bit.
  if (bitsInGroup > 0) text += static_cast<char>(group << (8 - bitsInGroup));
  return text;
}

std::vector<bool> UnpackEnabledBits(std::string_view text, std::size_t count) {
  std::vector<bool> enabled(count, false);
  for (std::size_t i = 0; i < count && i / 8 < text.size(); ++i) {
    const auto byte = static_cast<unsigned char>(text[i / 8]);
    enabled[i] = ((byte >> (7 - i % 8)) & 1u) != 0;
  }
  return enabled;
}

}  // namespace kestrin
