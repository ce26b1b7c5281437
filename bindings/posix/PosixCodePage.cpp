#include "bindings/posix/PosixCodePage.h"

#include <iconv.h>

#include <algorithm>
#include <cerrno>
#include <string>

namespace kestrin::posix {

namespace {

// The name iconv knows a Windows code page by: "CP" and its number for most, its standard's name
// for those Windows numbers apart from their iconv names.
std::string IconvName(std::uint32_t number) {
  if (number == codepage::kUtf8) return "UTF-8";
  if (number == codepage::kUtf7) return "UTF-7";
  if (number >= 28591 && number <= 28599) return "ISO-8859-" + std::to_string(number - 28590);
  struct Known {
    std::uint32_t number;
    const char* name;
  };
  static constexpr Known kKnown[] = {
      {37, "IBM037"},         {10000, "MACINTOSH"}, {20127, "ASCII"},       {20866, "KOI8-R"},
      {20936, "GB2312"},      {21866, "KOI8-U"},    {28603, "ISO-8859-13"}, {28605, "ISO-8859-15"},
      {50220, "ISO-2022-JP"}, {51932, "EUC-JP"},    {51949, "EUC-KR"},      {54936, "GB18030"},
  };
  for (const Known& known : kKnown) {
    if (known.number == number) return known.name;
  }
  return "CP" + std::to_string(number);
}

// One iconv descriptor, closed with its owner.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : cd_(iconv_open(to.c_str(), from.c_str())) {}
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  ~Converter() {
    if (usable()) iconv_close(cd_);
  }
  bool usable() const { return cd_ != reinterpret_cast<iconv_t>(-1); }

  // Converts all of `in`; at each sequence iconv refuses, `onRefused` is told how many bytes are
  // left and gives how many to skip, having written its stand-in. False on another failure.
  template <class OnRefused>
  bool convert(std::string_view in, std::string& out, OnRefused onRefused) {
    iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    char* from = const_cast<char*>(in.data());
    std::size_t fromLeft = in.size();
    char buffer[1024];
    while (fromLeft > 0) {
      char* to = buffer;
      std::size_t toLeft = sizeof buffer;
      const std::size_t done = iconv(cd_, &from, &fromLeft, &to, &toLeft);
      const int error = errno;
      out.append(buffer, static_cast<std::size_t>(to - buffer));
      if (done != static_cast<std::size_t>(-1)) continue;
      if (error == E2BIG) continue;
      if (error != EILSEQ && error != EINVAL) return false;
      const std::size_t skip = onRefused(std::string_view(from, fromLeft), out);
      from += skip;
      fromLeft -= skip;
      iconv(cd_, nullptr, nullptr, nullptr, nullptr);
    }
    char* to = buffer;
    std::size_t toLeft = sizeof buffer;
    iconv(cd_, nullptr, nullptr, &to, &toLeft);  // a stateful code page's closing shift
    out.append(buffer, static_cast<std::size_t>(to - buffer));
    return true;
  }

 private:
  iconv_t cd_;
};

// What a conversion answers as the Windows calls do: the units written, or needed with no room
// given; 0 when it failed or the room is too small.
template <class Unit>
int Answer(const std::basic_string<Unit>& result, Unit* out, int capacity) {
  const auto count = static_cast<int>(result.size());
  if (capacity == 0) return count;
  if (!out || count > capacity) return 0;
  result.copy(out, result.size());
  return count;
}

}  // namespace

struct PosixCodePage::Converters {
  explicit Converters(const std::string& name) : narrow(name, "UTF-16LE"), widen("UTF-16LE", name) {}
  Converter narrow;
  Converter widen;
};

namespace {

bool IsAscii(WideView text) {
  for (const char16_t unit : text) {
    if (unit >= 0x80) return false;
  }
  return true;
}

}  // namespace

PosixCodePage::PosixCodePage(std::uint32_t number)
    : number_(number), converters_(std::make_unique<Converters>(IconvName(number))) {
  if (!usable()) return;
  WideString ascii;
  for (char16_t unit = 1; unit < 0x80; ++unit) ascii += unit;
  std::string bytes(ascii.size() * 2, '\0');
  asciiKept_ = narrow(0, ascii, bytes.data(), static_cast<int>(bytes.size())) == static_cast<int>(ascii.size()) &&
               std::equal(ascii.begin(), ascii.end(), bytes.begin(),
                          [](char16_t unit, char byte) { return unit == static_cast<unsigned char>(byte); });
}

PosixCodePage::~PosixCodePage() = default;

bool PosixCodePage::usable() const { return converters_->narrow.usable() && converters_->widen.usable(); }

int PosixCodePage::narrow(std::uint32_t, WideView text, char* out, int capacity) {
  if (text.empty() || !converters_->narrow.usable()) return 0;
  if (asciiKept_ && IsAscii(text)) {
    const auto count = static_cast<int>(text.size());
    if (capacity == 0) return count;
    if (!out || count > capacity) return 0;
    for (const char16_t unit : text) *out++ = static_cast<char>(unit);
    return count;
  }
  std::string units;
  units.reserve(text.size() * 2);
  for (const char16_t unit : text) {
    units += static_cast<char>(unit & 0xFF);
    units += static_cast<char>(unit >> 8);
  }
  std::string result;
  const bool converted = converters_->narrow.convert(units, result, [](std::string_view left, std::string& to) {
    // The character the code page lacks (two units for a surrogate pair) becomes the default one.
    to += '?';
    const auto unit = [&](std::size_t i) {
      return static_cast<char16_t>(static_cast<unsigned char>(left[2 * i]) | static_cast<unsigned char>(left[2 * i + 1])
                                                                                 << 8);
    };
    const bool pair =
        left.size() >= 4 && unit(0) >= 0xD800 && unit(0) <= 0xDBFF && unit(1) >= 0xDC00 && unit(1) <= 0xDFFF;
    return std::min<std::size_t>(left.size(), pair ? 4 : 2);
  });
  if (!converted) return 0;
  return Answer(result, out, capacity);
}

int PosixCodePage::widen(AnsiView text, char16_t* out, int capacity) {
  if (text.empty() || !converters_->widen.usable()) return 0;
  std::string bytes;
  const bool converted = converters_->widen.convert(text, bytes, [](std::string_view, std::string& to) {
    to += "\xFD\xFF";  // U+FFFD, little-endian
    return std::size_t{1};
  });
  if (!converted) return 0;
  std::u16string result(bytes.size() / 2, u'\0');
  for (std::size_t i = 0; i < result.size(); ++i) {
    result[i] = static_cast<char16_t>(static_cast<unsigned char>(bytes[2 * i]) |
                                      static_cast<unsigned char>(bytes[2 * i + 1]) << 8);
  }
  return Answer(result, out, capacity);
}

}  // namespace kestrin::posix
