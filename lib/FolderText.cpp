/*
 * Closes a folder text with a backslash, so a name can follow directly.
 */
#include "lib/FolderText.h"

namespace kestrin {

WideString WithTrailingBackslash(WideView folder) {
  WideString text(folder);
  if (text.empty() || text.back() != u'\\') text += u'\\';
  return text;
}

}  // namespace kestrin
