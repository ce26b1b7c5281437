// The benchmark's folder tree: `folders` folders of `filesPerFolder` files each, every file dated
// 2099 so that each one is listed. Made once and kept in the temp folder for later runs.
#pragma once

#include <string>

namespace kestrin::bench {

struct TreeShape {
  int folders = 400;
  int filesPerFolder = 250;
};

// The tree's folder (ending in a backslash), made now unless a complete one of this shape is there.
std::wstring PrepareTree(const TreeShape& shape);

}  // namespace kestrin::bench
