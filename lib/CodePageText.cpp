/*
 * Converts a text in one call where it can, and otherwise one character or one byte at a time, so
 * that a single failing piece costs one "?" and not the whole text. Both directions share one
 * helper that asks the size and then converts, and that reports failure as nothing. Empty input is
 * answered before the helper is reached, since the helper counts a size of 0 as failure.
 */
#include "lib/CodePageText.h"

#include <limits>
#include <optional>

#include "lib/CharacterUnits.h"

namespace kestrin {

namespace {

// One conversion as the system makes it: the size asked first, then the text converted into a
// buffer of that size. Nothing when either call fails.
template <class Out, class In, class Convert>
std::optional<Out> ConvertOnce(In text, Convert convert) {
  // Sizes pass through int, so a longer text counts as failed here and the callers go on to
  // convert it piece by piece.
  if (text.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) return std::nullopt;
  const int needed = convert(text, nullptr, 0);
  if (needed <= 0) return std::nullopt;
  Out out(static_cast<std::size_t>(needed), typename Out::value_type{});
  const int written = convert(text, out.data(), needed);
  // Fewer units than announced are accepted and the unused tail is cut off below; a count beyond
  // the buffer is a failure.
  if (written <= 0 || written > needed) return std::nullopt;
  out.resize(static_cast<std::size_t>(written));
  return out;
}

}  // namespace

std::uint32_t NarrowingFlags(std::uint32_t codePage) {
  switch (codePage) {
    case 42:  // Symbol
    case 50220:
    case 50221:
    case 50222:
    case 50225:
    case 50227:
    case 50229:
    case codepage::kUtf7:
    case codepage::kUtf8:
      return 0;
    default:
      return codePage >= 57002 && codePage <= 57011 ? 0 : kNoBestFitChars;
  }
}

AnsiString ToCodePage(WideView text, CodePage& codePage) {
  if (text.empty()) return {};
  const std::uint32_t flags = NarrowingFlags(codePage.number());
  auto narrow = [&](WideView part, char* out, int capacity) { return codePage.narrow(flags, part, out, capacity); };
  if (auto whole = ConvertOnce<AnsiString>(text, narrow)) return std::move(*whole);

  AnsiString out;
  for (std::size_t i = 0; i < text.size();) {
    // A surrogate pair is one character and is converted as one.
    const std::size_t length = CharacterUnits(text, i);
    const auto character = ConvertOnce<AnsiString>(text.substr(i, length), narrow);
    out += character ? *character : AnsiString("?");
    i += length;
  }
  return out;
}

WideString FromCodePage(AnsiView text, CodePage& codePage) {
  if (text.empty()) return {};
  auto widen = [&](AnsiView part, char16_t* out, int capacity) { return codePage.widen(part, out, capacity); };
  if (auto whole = ConvertOnce<WideString>(text, widen)) return std::move(*whole);

  WideString out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // Bytes are taken singly, without pairing the lead and trail bytes of a double-byte code page.
    const auto character = ConvertOnce<WideString>(text.substr(i, 1), widen);
    out += character ? *character : WideString(u"?");
  }
  return out;
}

}  // namespace kestrin
