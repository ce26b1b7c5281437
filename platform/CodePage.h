// A code page's conversions between UTF-16 and its 8-bit text, as the system answers them.
//
// The binding hands back what WideCharToMultiByte and MultiByteToWideChar answered, untouched;
// sizing the buffers, choosing the flags and what a failed conversion gives are the job of
// lib/CodePageText, so they can be tested without Windows. Nothing here includes <windows.h>.
#pragma once

#include <cstdint>

#include "platform/FileSystem.h"

namespace kestrin {

// WideCharToMultiByte's flag that turns off best-fit mapping (WC_NO_BEST_FIT_CHARS).
inline constexpr std::uint32_t kNoBestFitChars = 0x400;

// Code pages the program names.
namespace codepage {
inline constexpr std::uint32_t kWindows1252 = 1252;
inline constexpr std::uint32_t kUtf7 = 65000;
inline constexpr std::uint32_t kUtf8 = 65001;
}  // namespace codepage

class CodePage {
 public:
  CodePage() = default;
  CodePage(const CodePage&) = delete;
  CodePage& operator=(const CodePage&) = delete;
  virtual ~CodePage() = default;

  // The code page's number.
  virtual std::uint32_t number() const = 0;
  // WideCharToMultiByte with `flags` and the code page's own default character: the bytes it
  // stored in `out` (room for `capacity`), or with a null `out` and no capacity the bytes it
  // needs; 0 when it fails.
  virtual int narrow(std::uint32_t flags, WideView text, char* out, int capacity) = 0;
  // MultiByteToWideChar with no flags: the UTF-16 units stored, or needed; 0 when it fails.
  virtual int widen(AnsiView text, char16_t* out, int capacity) = 0;
};

}  // namespace kestrin
