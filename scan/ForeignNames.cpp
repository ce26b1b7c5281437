#include "scan/ForeignNames.h"

#include "scan/ResultTable.h"
#include "scan/ValidityRules.h"

namespace kestrin {

std::uint16_t ForeignNames::judge(WideView name, WideString& twin) {
  twin.clear();
  if (!judged_) return 0;
  std::uint16_t marks = 0;
  if (HoldsRefusedCharacter(name)) marks |= ResultRow::kRefusedCharacters;
  if (HoldsByteNotUtf8(name)) marks |= ResultRow::kNotUtf8;
  const auto [earlier, first] = seen_.try_emplace(fs_.upperCaseUnits(name), name);
  if (!first) {
    twin = earlier->second;
    marks |= ResultRow::kCaseTwin;
  }
  return marks;
}

}  // namespace kestrin
