/*
 * Judges whether Windows' ordinary path handling would open a name unchanged, and finds a
 * substitute when it would not. The ending and the device base are tested separately; OpenableName
 * repairs both, while PlainPathReaching alters no name and falls back on the short name instead.
 * Everything is decided from the text, with no file system call.
 */
#include "lib/OpenableName.h"

#include <array>

namespace kestrin {

namespace {

char16_t AsciiUpper(char16_t c) { return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c; }

bool IsBlankOrDot(char16_t c) { return c == u' ' || c == u'.'; }

// The length of the base: up to the first dot, less the blanks before it.
std::size_t BaseLength(WideView name) {
  std::size_t end = name.find(u'.');
  if (end == WideView::npos) end = name.size();
  while (end > 0 && name[end - 1] == u' ') --end;
  return end;
}

// "0" to "9", and the superscripts one, two and three, which Windows reserves as well (COM¹).
bool IsDeviceDigit(char16_t c) { return (c >= u'0' && c <= u'9') || c == 0x00B9 || c == 0x00B2 || c == 0x00B3; }

// The size checks come first because sameLetters reads as many characters of `base` as the device
// text has.
bool IsDeviceBase(WideView base) {
  static constexpr std::array<WideView, 4> kThreeLetters = {u"CON", u"PRN", u"AUX", u"NUL"};
  static constexpr std::array<WideView, 2> kNumbered = {u"COM", u"LPT"};
  auto sameLetters = [&](WideView device) {
    for (std::size_t i = 0; i < device.size(); ++i) {
      if (AsciiUpper(base[i]) != device[i]) return false;
    }
    return true;
  };
  if (base.size() == 3) {
    for (const WideView device : kThreeLetters) {
      if (sameLetters(device)) return true;
    }
  } else if (base.size() == 4 && IsDeviceDigit(base[3])) {
    for (const WideView device : kNumbered) {
      if (sameLetters(device)) return true;
    }
  }
  return false;
}

}  // namespace

bool EndsWithBlankOrDot(WideView name) {
  if (name == u"." || name == u"..") return false;
  return !name.empty() && IsBlankOrDot(name.back());
}

bool HasDeviceBase(WideView name) { return IsDeviceBase(name.substr(0, BaseLength(name))); }

WideString OpenableName(WideView name) {
  std::size_t end = name.size();
  while (end > 0 && IsBlankOrDot(name[end - 1])) --end;
  WideString openable(name.substr(0, end));
  // The base of "CON .txt" is 3 long, so the result is "CON_ .txt", whose four-character base no
  // longer matches.
  if (HasDeviceBase(openable)) openable.insert(BaseLength(openable), 1, u'_');
  return openable;
}

std::optional<WideString> PlainPathReaching(WideView folder, WideView name, WideView shortName) {
  for (std::size_t start = 0; start < folder.size();) {
    std::size_t end = folder.find(u'\\', start);
    if (end == WideView::npos) end = folder.size();
    // Empty pieces, as between the two backslashes that open a share path, are skipped.
    if (end > start && !OpensAsItself(folder.substr(start, end - start))) return std::nullopt;
    start = end + 1;
  }
  WideString path(folder);
  if (OpensAsItself(name)) return path += name;
  // The empty text passes OpensAsItself, so without its own test an empty short name would give
  // the folder's path.
  if (shortName.empty() || !OpensAsItself(shortName)) return std::nullopt;
  return path += shortName;
}

}  // namespace kestrin
