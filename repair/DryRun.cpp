#include "repair/DryRun.h"

#include "lib/ExtendedPath.h"
#include "lib/OpenableName.h"
#include "repair/NameRepair.h"
#include "repair/TimestampRepair.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

PlannedFix PlanRow(FileSystem& fs, const ResultTable& table, std::size_t index, const VolumeFacts& facts,
                   const FixOptions& options, const SystemTime& now) {
  const ResultRow& row = table.row(index);
  PlannedFix plan;
  // A name that is not one name is refused by every command before anything is done.
  if (HoldsPathSeparator(row.name())) {
    plan.action = "nothing: the name holds a character Windows does not allow";
    return plan;
  }
  const bool times =
      !row.isFolder() &&
      RebuiltStamps(fs, StampTriple{row.creation(), row.lastAccess(), row.lastWrite()}, options.checkLastAccess, now);
  std::string failure;
  bool rename = false;
  const NameRepairKind kind = ChooseNameRepair(fs, row.name(), options.flagUnicode, facts);
  switch (kind) {
    case NameRepairKind::None:
      break;
    case NameRepairKind::Clean:
      rename = true;
      plan.newName = OpenableName(CleanedName(fs, row.name()));
      if (plan.newName.empty()) failure = "the cleaned name is empty";
      break;
    case NameRepairKind::ShortName:
      // Without a short name the fix leaves the name as it is.
      plan.newName = WideString(row.shortName());
      rename = !plan.newName.empty();
      break;
    case NameRepairKind::UpperCase:
      rename = true;
      plan.newName = OpenableName(UpperCasedName(row.name()));
      break;
    case NameRepairKind::Openable:
      rename = true;
      plan.newName = OpenableName(row.name());
      if (plan.newName.empty()) failure = "nothing is left of the name";
      break;
  }
  if (failure.empty() && !plan.newName.empty()) {
    // The entry's own short name, or its name in other capitals, finds the entry itself: only
    // another entry under the new name makes the rename fail.
    const std::optional<FindData> there = fs.findEntry(ExtendedLengthPath(table.exactFolder(index)) + plan.newName);
    if (there && there->name != row.name()) failure = "the new name is taken";
  }
  plan.action = times && rename ? "rebuild times and rename" : times ? "rebuild times" : rename ? "rename" : "nothing";
  if (!failure.empty()) plan.action += "; rename fails: " + failure;
  if (!rename && kind == NameRepairKind::ShortName) {
    plan.action += ": the entry has no short name to move to";
  }
  return plan;
}

}  // namespace

std::vector<PlannedFix> PlanFix(FileSystem& fs, const ResultTable& table, const VolumeFacts& facts,
                                const FixOptions& options) {
  std::vector<PlannedFix> plans;
  plans.reserve(table.size());
  const SystemTime now = fs.localTime();
  for (std::size_t index = 0; index < table.size(); ++index) {
    plans.push_back(PlanRow(fs, table, index, facts, options, now));
  }
  return plans;
}

}  // namespace kestrin
