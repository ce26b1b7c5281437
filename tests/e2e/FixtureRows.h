// The rows that a scan of the fixture folder "rows" gives, as make_fixture.py made it.
#pragma once

#include <string>
#include <vector>

namespace kestrin::e2e {

struct ScanOptions {
  bool subfolders;
  bool unicode;
  bool lastAccess;
};

inline constexpr ScanOptions kDefaultOptions{true, false, true};

// The rows in the order the scan adds them, with the DOS names that the file system gives.
std::vector<std::vector<std::wstring>> ExpectedFixtureRows(const ScanOptions& options);

// The DOS name of an entry of a fixture folder, in the ANSI form that the DOS Filename column shows.
std::wstring ShownShortName(const std::wstring& folder, const std::wstring& name);

}  // namespace kestrin::e2e
