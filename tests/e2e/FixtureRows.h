// The rows that a scan of the fixture folder "rows" gives, as make_fixture.py made it.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "Kestrin.h"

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

// Whether `box` is the one a scan of "rows" with its subfolders ends with: "bad<tab>folder" is
// listed for its name, but a tab makes its path one the system cannot open, so nothing in it is in
// the report, and the box says so.
bool IsRowsScanBox(const std::optional<ShownBox>& box);

}  // namespace kestrin::e2e
