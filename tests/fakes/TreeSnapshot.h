// A folder tree of the fake file system as one text: every entry's path, attributes, three times,
// size, content and identity, in name order, so that two states compare with one EXPECT_EQ and a
// difference shows which entry differs. Short names are left out: the system makes them anew for
// each new name, so a name moved away and back may come back with another one.
#pragma once

#include <map>
#include <string>

#include "lib/Csv.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin::testing {

inline void SnapshotOf(const FakeFileSystem::Entry& entry, const std::string& path, std::string& out) {
  out += path + " attr=" + std::to_string(entry.attributes) + " c=" + std::to_string(entry.creation.value) +
         " a=" + std::to_string(entry.lastAccess.value) + " w=" + std::to_string(entry.lastWrite.value) +
         " size=" + std::to_string(entry.sizeLow) + " content=" + entry.content + " id=" + std::to_string(entry.id) +
         "\n";
  std::map<std::string, const FakeFileSystem::Entry*> children;
  for (const auto& child : entry.children) children[ToUtf8(child->name)] = child.get();
  for (const auto& [name, child] : children) SnapshotOf(*child, path + "\\" + name, out);
}

// The tree at `path` (a folder of `fs`), the folder itself included.
inline std::string TreeSnapshot(FakeFileSystem& fs, const WideString& path) {
  std::string out;
  if (const auto* entry = fs.find(path)) SnapshotOf(*entry, ToUtf8(path), out);
  return out;
}

}  // namespace kestrin::testing
