// A code page's conversions bound to kernel32.
#pragma once

#include "platform/CodePage.h"

namespace kestrin {

class Win32CodePage final : public CodePage {
 public:
  // The system's ANSI code page.
  Win32CodePage();
  explicit Win32CodePage(std::uint32_t number) : number_(number) {}

  std::uint32_t number() const override { return number_; }
  int narrow(std::uint32_t flags, WideView text, char* out, int capacity) override;
  int widen(AnsiView text, char16_t* out, int capacity) override;

 private:
  std::uint32_t number_;
};

}  // namespace kestrin
