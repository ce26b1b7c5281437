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

}  // namespace kestrin
