// A code page's conversions bound to kernel32.
#pragma once

#include "platform/CodePage.h"

namespace kestrin {

class Win32CodePage final : public CodePage {
 public:
  // The system's ANSI code page.
  Win32CodePage();
  explicit Win32CodePage(std::uint32_t number);

  // Whether a text of ASCII alone is its own conversion (see asciiKept_).
  bool keepsAscii() const { return asciiKept_; }

  std::uint32_t number() const override { return number_; }
  int narrow(std::uint32_t flags, WideView text, char* out, int capacity) override;
  int widen(AnsiView text, char16_t* out, int capacity) override;

 private:
  std::uint32_t number_;
  // The code page's bytes 0x01..0x7F are ASCII, as in every Windows code page but EBCDIC's: a text
  // of ASCII alone is then its own conversion, which the scan asks for once an entry. Asked of
  // the system once, when the code page is opened.
  bool asciiKept_ = false;
};

}  // namespace kestrin
