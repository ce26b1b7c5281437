// A Windows code page's conversions made by the system's iconv: no table of our own. The answers
// are those WideCharToMultiByte and MultiByteToWideChar give: a character the code page lacks
// becomes its default character "?" (iconv makes no best-fit guesses unless asked), and a byte
// that is no character of the code page becomes U+FFFD.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/CodePage.h"

namespace kestrin::posix {

class PosixCodePage final : public CodePage {
 public:
  // Code page `number` (1252, 1250, 932, 65001, ...), as iconv names it ("CP1252", "UTF-8").
  explicit PosixCodePage(std::uint32_t number);
  ~PosixCodePage() override;

  // Whether iconv knows the code page; without it every conversion fails.
  bool usable() const;
  // Whether a text of ASCII alone is its own conversion (see asciiKept_).
  bool keepsAscii() const { return asciiKept_; }

  std::uint32_t number() const override { return number_; }
  int narrow(std::uint32_t flags, WideView text, char* out, int capacity) override;
  int widen(AnsiView text, char16_t* out, int capacity) override;

 private:
  struct Converters;
  std::uint32_t number_;
  std::unique_ptr<Converters> converters_;
  // The code page's bytes 0x01..0x7F are ASCII, as in every Windows code page but EBCDIC's: a text
  // of ASCII alone is then its own conversion, which the scan asks for once an entry.
  bool asciiKept_ = false;
};

}  // namespace kestrin::posix
