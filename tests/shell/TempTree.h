// A folder of the test's own under the Temp folder, with entries made by their exact names;
// removed with everything in it at the end.
#pragma once

#include <string>
#include <string_view>

namespace kestrin::shell::test {

class TempTree {
 public:
  TempTree();
  TempTree(const TempTree&) = delete;
  TempTree& operator=(const TempTree&) = delete;
  ~TempTree();

  // The folder's full path, ending in a backslash, followed by `relative`.
  std::wstring Path(std::wstring_view relative = L"") const { return root_ + std::wstring(relative); }
  void AddFile(std::wstring_view relative) const;
  void AddFolder(std::wstring_view relative) const;

 private:
  std::wstring root_;
};

}  // namespace kestrin::shell::test
