// Folder texts as the commands pass them on.
#include <gtest/gtest.h>

#include "lib/FolderText.h"

namespace kestrin {
namespace {

TEST(WithTrailingBackslash, AddsOneOnlyWhereNoneEndsTheText) {
  struct Case {
    const char16_t* folder;
    const char16_t* expected;
  };
  const Case cases[] = {
      {u"C:\\Windows", u"C:\\Windows\\"},
      {u"C:\\Windows\\", u"C:\\Windows\\"},  // never doubled
      {u"C:\\", u"C:\\"},
      {u"\\\\server\\share", u"\\\\server\\share\\"},
      {u"", u"\\"},  // the system told nothing
  };
  for (const Case& c : cases) EXPECT_TRUE(WithTrailingBackslash(c.folder) == c.expected);
}

}  // namespace
}  // namespace kestrin
