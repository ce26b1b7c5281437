#include "scan/ForeignNames.h"

#include <algorithm>
#include <functional>

#include "scan/ResultTable.h"
#include "scan/ValidityRules.h"

namespace kestrin {

void ForeignNames::folderStarted() {
  names_.clear();
  forms_.clear();
  seen_.clear();
  if (++generation_ == 0) {
    // Once in four billion folders: no slot may still show the new generation.
    std::fill(slots_.begin(), slots_.end(), Slot{});
    generation_ = 1;
  }
}

void ForeignNames::appendUpperCase(WideView name) {
  // Each binding's upper case of an ASCII unit is the same: "a" to "z" made capitals, nothing else
  // changed. A name of ASCII alone, most names, is folded here without a string of its own.
  if (std::all_of(name.begin(), name.end(), [](char16_t unit) { return unit < 0x80; })) {
    for (const char16_t unit : name) {
      forms_.push_back(unit >= u'a' && unit <= u'z' ? static_cast<char16_t>(unit - u'a' + u'A') : unit);
    }
    return;
  }
  forms_ += fs_.upperCaseUnits(name);
}

void ForeignNames::grow() {
  slots_.assign(std::max<std::size_t>(64, slots_.size() * 2), Slot{});
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t index = 0; index < seen_.size(); ++index) {
    std::size_t slot = firstSlot(seen_[index].hash);
    while (slots_[slot].generation == generation_) slot = (slot + 1) & mask;
    slots_[slot] = Slot{generation_, static_cast<std::uint32_t>(index)};
  }
}

std::uint16_t ForeignNames::judge(WideView name, WideString& twin) {
  twin.clear();
  if (!judged_) return 0;
  std::uint16_t marks = 0;
  if (HoldsRefusedCharacter(name)) marks |= ResultRow::kRefusedCharacters;
  if (HoldsByteNotUtf8(name)) marks |= ResultRow::kNotUtf8;

  const std::size_t formAt = forms_.size();
  appendUpperCase(name);
  const WideView form = WideView(forms_).substr(formAt);
  const std::size_t hash = std::hash<WideView>()(form);
  if ((seen_.size() + 1) * 2 > slots_.size()) grow();
  const std::size_t mask = slots_.size() - 1;
  std::size_t slot = firstSlot(hash);
  for (; slots_[slot].generation == generation_; slot = (slot + 1) & mask) {
    const Seen& earlier = seen_[slots_[slot].index];
    if (earlier.hash == hash && formOf(earlier) == form) {
      forms_.resize(formAt);
      twin.assign(names_, earlier.nameAt, earlier.nameLength);
      return marks | ResultRow::kCaseTwin;
    }
  }
  slots_[slot] = Slot{generation_, static_cast<std::uint32_t>(seen_.size())};
  seen_.push_back(Seen{hash, names_.size(), name.size(), formAt, form.size()});
  names_ += name;
  return marks;
}

}  // namespace kestrin
