/*
 * Converts names and paths between POSIX bytes and the core's UTF-16 form, one name at a time. The
 * path functions split at their separator and hand each name to NameFromBytes or NameToBytes.
 * NameToBytes can refuse, and one refused name makes PathToBytes give nothing for the whole path.
 * NameText goes one way: its replacement characters do not lead back to the bytes.
 */
#include "bindings/posix/PosixNames.h"

#include "lib/CharacterUnits.h"
#include "lib/Utf8.h"

namespace kestrin::posix {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr WideView kExtendedPrefix = u"\\\\?\\";

}  // namespace

WideString NameFromBytes(std::string_view bytes) {
  WideString name;
  NameFromBytes(bytes, name);
  return name;
}

void NameFromBytes(std::string_view bytes, WideString& name) {
  // Most names are ASCII alone: each byte is its unit.
  name.clear();
  std::size_t ascii = 0;
  while (ascii < bytes.size() && static_cast<unsigned char>(bytes[ascii]) < 0x80 && bytes[ascii] != '\\') {
    name.push_back(static_cast<char16_t>(bytes[ascii++]));
  }
  if (ascii == bytes.size()) return;
  // A name has no more units than bytes (a sequence of four bytes is two units, of fewer one), so
  // the rest is written in place and the name cut to its length.
  name.resize(bytes.size());
  // Taken only after the resize, which may move the storage; the ASCII prefix is already in place
  // before it.
  char16_t* out = name.data() + ascii;
  for (std::size_t at = ascii; at < bytes.size();) {
    const auto byte = static_cast<unsigned char>(bytes[at]);
    if (byte < 0x80) {
      *out++ = byte == '\\' ? kForeignBackslash : static_cast<char16_t>(byte);
      ++at;
      continue;
    }
    // A decoded sequence moves `at` past itself. Otherwise one byte is escaped and decoding
    // resumes at the next, so 0xE9 before an ASCII letter becomes U+DCE9 and the letter stays
    // itself.
    const std::optional<char32_t> point = NextUtf8(bytes, at);
    if (!point) {
      *out++ = static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[at++]));
    } else if (*point < 0x10000) {
      *out++ = static_cast<char16_t>(*point);
    } else {
      *out++ = static_cast<char16_t>(0xD800 + ((*point - 0x10000) >> 10));
      *out++ = static_cast<char16_t>(0xDC00 + ((*point - 0x10000) & 0x3FF));
    }
  }
  name.resize(static_cast<std::size_t>(out - name.data()));
}

std::optional<std::string> NameToBytes(WideView name) {
  std::string bytes;
  bytes.reserve(name.size());
  // Steps over a surrogate pair as a whole: U+1F480 is D83D DC80, and its second half, met alone,
  // would be taken for the escaped byte 0x80.
  for (std::size_t i = 0; i < name.size(); i += CharacterUnits(name, i)) {
    const char16_t unit = name[i];
    if (unit == 0 || unit == u'\\' || unit == u'/') return std::nullopt;
    if (unit == kForeignBackslash) {
      bytes += '\\';
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - kEscapeBase);
    } else if (const char32_t point = CodePointAt(name, i); !IsSurrogate(point)) {
      AppendUtf8(bytes, point);
    } else {
      return std::nullopt;
    }
  }
  return bytes;
}

std::string NameText(std::string_view bytes) {
  std::string text;
  for (std::size_t at = 0; at < bytes.size();) {
    const std::size_t start = at;
    if (NextUtf8(bytes, at)) {
      text.append(bytes.substr(start, at - start));
    } else {
      text += "\xEF\xBF\xBD";
      ++at;
    }
  }
  return text;
}

std::optional<std::string> PathToBytes(WideView path) {
  if (path.starts_with(kExtendedPrefix)) path.remove_prefix(kExtendedPrefix.size());
  if (!path.starts_with(kRootDrive)) return std::nullopt;
  path.remove_prefix(kRootDrive.size());
  // "Z:" must end there or go on with a backslash: "Z:a" is refused, while "Z:" alone passes and
  // ends as "/".
  if (!path.empty() && path.front() != u'\\') return std::nullopt;
  std::string bytes;
  while (!path.empty()) {
    path.remove_prefix(1);  // the backslash before the name
    const std::size_t end = std::min(path.find(u'\\'), path.size());
    const WideView name = path.substr(0, end);
    path.remove_prefix(end);
    // A last or doubled backslash leaves an empty name, which adds nothing: "Z:\a\\b\" gives
    // "/a/b".
    if (name.empty()) continue;
    const std::optional<std::string> part = NameToBytes(name);
    if (!part) return std::nullopt;
    bytes += '/';
    bytes += *part;
  }
  return bytes.empty() ? std::string("/") : bytes;
}

WideString PathFromBytes(std::string_view path) {
  WideString out(kRootDrive);
  while (!path.empty()) {
    const std::size_t slash = path.find('/');
    const std::string_view name = path.substr(0, slash);
    path.remove_prefix(slash == std::string_view::npos ? path.size() : slash + 1);
    if (name.empty()) continue;
    out += u'\\';
    out += NameFromBytes(name);
  }
  // No name was added, so the path was empty or slashes alone; the root needs its backslash, as
  // "Z:\".
  if (out.size() == kRootDrive.size()) out += u'\\';
  return out;
}

}  // namespace kestrin::posix
