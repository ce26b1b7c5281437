#include "repair/DryRun.h"

#include <map>
#include <optional>
#include <set>
#include <unordered_set>

#include "lib/ExtendedPath.h"
#include "lib/OpenableName.h"
#include "repair/NameRepair.h"
#include "repair/TimestampRepair.h"
#include "repair/Undo.h"
#include "scan/ValidityRules.h"

namespace kestrin {

namespace {

// The names the planned renames take and free in each folder, as the fix will find them when it
// gets there: it goes through the rows in the table's order, so a rename meets the names the
// renames before it gave and freed. Names are told apart as the system does, without regard to
// the case of "a" to "z".
class PlannedNames {
 public:
  // Whether `name` in `folder` is another entry's when the rename of `own` gets there, with `there`
  // the entry the folder holds under it now.
  bool taken(const WideString& folder, WideView name, WideView own, const std::optional<FindData>& there) const {
    const auto it = folders_.find(folder);
    if (it != folders_.end() && it->second.taken.contains(Folded(name))) return true;
    if (!there || there->name == own) return false;
    // An entry a rename before this one moves away no longer holds the name.
    return it == folders_.end() || !it->second.freed.contains(Folded(there->name));
  }
  void renamed(const WideString& folder, WideView from, WideView to) {
    Folder& names = folders_[folder];
    names.freed.insert(Folded(from));
    names.freed.erase(Folded(to));
    names.taken.insert(Folded(to));
    names.taken.erase(Folded(from));
    names.given.insert(WideString(to));
    names.given.erase(WideString(from));
  }
  // The new names the renames planned so far give in `folder`, in the form fs.upperCaseUnits gives:
  // a case twin is planned none of them, as the fix gives it none.
  std::unordered_set<WideString> given(FileSystem& fs, const WideString& folder) const {
    std::unordered_set<WideString> names;
    if (const auto it = folders_.find(folder); it != folders_.end()) {
      for (const WideString& name : it->second.given) names.insert(fs.upperCaseUnits(name));
    }
    return names;
  }

 private:
  static WideString Folded(WideView name) {
    WideString folded(name);
    for (char16_t& c : folded) {
      if (c >= u'a' && c <= u'z') c = static_cast<char16_t>(c - u'a' + u'A');
    }
    return folded;
  }
  struct Folder {
    std::set<WideString> taken;
    std::set<WideString> freed;
    std::set<WideString> given;  // as given, in their own case
  };
  std::map<WideString, Folder> folders_;
};

PlannedFix PlanRow(FileSystem& fs, const ResultTable& table, std::size_t index, const VolumeFacts& facts,
                   const FixOptions& options, const SystemTime& now, PlannedNames& names) {
  const ResultRow& row = table.row(index);
  PlannedFix plan;
  // A name that is not one name is refused by every command before anything is done.
  if (HoldsPathSeparator(row.name())) {
    plan.action = "nothing: the name holds a character Windows does not allow";
    return plan;
  }
  const StampTriple stamps{row.creation(), row.lastAccess(), row.lastWrite()};
  const std::optional<StampTriple> rebuilt = RebuiltStamps(fs, stamps, options.checkLastAccess, now);
  const bool times = rebuilt.has_value();
  std::string failure;
  bool rename = false;
  const NameRepairKind kind = ChooseRowRepair(fs, row, options.flagUnicode, facts);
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
    case NameRepairKind::WindowsName:
      rename = true;
      plan.newName = OpenableName(WindowsTakenName(fs, row.name()));
      if (plan.newName.empty()) failure = "the cleaned name is empty";
      break;
    case NameRepairKind::CaseTwin:
      rename = true;
      plan.newName = TwinName(fs, ExtendedLengthPath(table.exactFolder(index)), row.name(),
                              names.given(fs, ExtendedLengthPath(table.exactFolder(index))));
      if (plan.newName.empty()) failure = "its folder cannot be listed";
      break;
  }
  if (failure.empty() && !plan.newName.empty()) {
    // The entry's own short name, or its name in other capitals, finds the entry itself: only
    // another entry under the new name, or a name an earlier rename gives, makes the rename fail.
    const WideString folder = ExtendedLengthPath(table.exactFolder(index));
    const std::optional<FindData> there = fs.findEntry(folder + plan.newName);
    if (names.taken(folder, plan.newName, row.name(), there)) {
      failure = "the new name is taken";
    } else {
      names.renamed(folder, row.name(), plan.newName);
    }
  }
  plan.action = times && rename ? "rebuild times and rename" : times ? "rebuild times" : rename ? "rename" : "nothing";
  if (!failure.empty()) plan.action += "; rename fails: " + failure;
  if (!rename && kind == NameRepairKind::ShortName) {
    plan.action += ": the entry has no short name to move to";
  }
  // What an undo of the fix will not be able to take back, said before the fix is made.
  if (rename && failure.empty() && !facts.foreignNames && NameWindowsCannotMake(row.name())) {
    plan.action += std::string("; cannot be undone: ") + kOldNameNotMade;
  }
  if (rebuilt && (OldTimeCannotBeSetBack(stamps.creation, rebuilt->creation) ||
                  OldTimeCannotBeSetBack(stamps.lastAccess, rebuilt->lastAccess) ||
                  OldTimeCannotBeSetBack(stamps.lastWrite, rebuilt->lastWrite))) {
    plan.action += std::string("; cannot be undone: ") + kTimeCannotBeSetBack;
  }
  return plan;
}

}  // namespace

std::vector<PlannedFix> PlanFix(FileSystem& fs, const ResultTable& table, const VolumeFacts& facts,
                                const FixOptions& options) {
  std::vector<PlannedFix> plans;
  plans.reserve(table.size());
  const SystemTime now = fs.localTime();
  PlannedNames names;
  for (std::size_t index = 0; index < table.size(); ++index) {
    plans.push_back(PlanRow(fs, table, index, facts, options, now, names));
  }
  return plans;
}

}  // namespace kestrin
