/*
 * Swaps path prefixes and trims a folder's closing backslash by text alone, without asking the
 * file system.
 */
#include "lib/ExtendedPath.h"

namespace kestrin {

WideString ExtendedLengthPath(WideView fullPath) {
  WideString path;
  if (fullPath.size() >= 2 && fullPath[0] == u'\\' && fullPath[1] == u'\\') {
    path = u"\\\\?\\UNC\\";
    path += fullPath.substr(2);
  } else {
    path = u"\\\\?\\";
    path += fullPath;
  }
  return path;
}

WideString PlainPath(WideView path) {
  constexpr WideView kUnc = u"\\\\?\\UNC\\";
  constexpr WideView kDrive = u"\\\\?\\";
  // The drive prefix also starts every share prefix, so the longer one is tested first; otherwise
  // "\\?\UNC\server" would come out as "UNC\server".
  if (path.starts_with(kUnc)) return u"\\\\" + WideString(path.substr(kUnc.size()));
  if (path.starts_with(kDrive)) return WideString(path.substr(kDrive.size()));
  return WideString(path);
}

WideString FolderToOpen(WideView folder) {
  WideString path(folder);
  if (path.size() > 1 && path.back() == u'\\' && path[path.size() - 2] != u':') path.pop_back();
  return path;
}

}  // namespace kestrin
