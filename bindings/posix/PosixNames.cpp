#include "bindings/posix/PosixNames.h"

#include <cstdint>

namespace kestrin::posix {

namespace {

constexpr char16_t kEscapeBase = 0xDC00;  // U+DC80..U+DCFF stand for the bytes 0x80..0xFF
constexpr WideView kExtendedPrefix = u"\\\\?\\";

// The length of the valid UTF-8 sequence at the start of `bytes` and its code point; 0 when the
// first byte does not begin one (a stray continuation byte, an overlong form, an encoded
// surrogate, a value past U+10FFFF, a sequence cut short).
std::size_t DecodeOne(std::string_view bytes, char32_t& point) {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(bytes[i]); };
  const unsigned char lead = byte(0);
  if (lead < 0x80) {
    point = lead;
    return 1;
  }
  std::size_t length = 0;
  char32_t value = 0, least = 0;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, least = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, least = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, least = 0x10000;
  } else {
    return 0;
  }
  if (bytes.size() < length) return 0;
  for (std::size_t i = 1; i < length; ++i) {
    if ((byte(i) & 0xC0u) != 0x80) return 0;
    value = (value << 6) | (byte(i) & 0x3Fu);
  }
  if (value < least || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) return 0;
  point = value;
  return length;
}

void AppendUtf8(std::string& out, char32_t point) {
  if (point < 0x80) {
    out += static_cast<char>(point);
  } else if (point < 0x800) {
    out += static_cast<char>(0xC0 | (point >> 6));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else if (point < 0x10000) {
    out += static_cast<char>(0xE0 | (point >> 12));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (point >> 18));
    out += static_cast<char>(0x80 | ((point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (point & 0x3F));
  }
}

}  // namespace

WideString NameFromBytes(std::string_view bytes) {
  WideString name;
  name.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t point = 0;
    const std::size_t length = DecodeOne(bytes, point);
    if (length == 0) {
      name += static_cast<char16_t>(kEscapeBase + static_cast<unsigned char>(bytes[0]));
      bytes.remove_prefix(1);
      continue;
    }
    bytes.remove_prefix(length);
    if (point == u'\\') {
      name += u'/';
    } else if (point >= 0x10000) {
      name += static_cast<char16_t>(0xD800 + ((point - 0x10000) >> 10));
      name += static_cast<char16_t>(0xDC00 + ((point - 0x10000) & 0x3FF));
    } else {
      name += static_cast<char16_t>(point);
    }
  }
  return name;
}

std::optional<std::string> NameToBytes(WideView name) {
  std::string bytes;
  bytes.reserve(name.size());
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char16_t unit = name[i];
    if (unit == 0 || unit == u'\\') return std::nullopt;
    if (unit == u'/') {
      bytes += '\\';
    } else if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < name.size() && name[i + 1] >= 0xDC00 &&
               name[i + 1] <= 0xDFFF) {
      AppendUtf8(bytes, 0x10000 + ((char32_t{unit} - 0xD800) << 10) + (char32_t{name[i + 1]} - 0xDC00));
      ++i;
    } else if (unit >= 0xDC80 && unit <= 0xDCFF) {
      bytes += static_cast<char>(unit - kEscapeBase);
    } else if (unit >= 0xD800 && unit <= 0xDFFF) {
      return std::nullopt;
    } else {
      AppendUtf8(bytes, unit);
    }
  }
  return bytes;
}

std::string NameText(std::string_view bytes) {
  std::string text;
  while (!bytes.empty()) {
    char32_t point = 0;
    const std::size_t length = DecodeOne(bytes, point);
    if (length == 0) {
      text += "\xEF\xBF\xBD";
      bytes.remove_prefix(1);
    } else {
      text.append(bytes.substr(0, length));
      bytes.remove_prefix(length);
    }
  }
  return text;
}

std::optional<std::string> PathToBytes(WideView path) {
  if (path.starts_with(kExtendedPrefix)) path.remove_prefix(kExtendedPrefix.size());
  if (!path.starts_with(kRootDrive)) return std::nullopt;
  path.remove_prefix(kRootDrive.size());
  if (!path.empty() && path.front() != u'\\') return std::nullopt;
  std::string bytes;
  while (!path.empty()) {
    path.remove_prefix(1);  // the backslash before the name
    const std::size_t end = std::min(path.find(u'\\'), path.size());
    const WideView name = path.substr(0, end);
    path.remove_prefix(end);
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
  if (out.size() == kRootDrive.size()) out += u'\\';
  return out;
}

}  // namespace kestrin::posix
