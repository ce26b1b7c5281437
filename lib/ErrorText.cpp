#include "lib/ErrorText.h"

#include <algorithm>
#include <array>
#include <string>

#include "lib/CharSets.h"
#include "lib/ErrorNames.h"
#include "lib/KeepChars.h"

namespace kestrin {

namespace {

// The one code whose text comes from the network provider rather than the message table.
constexpr std::uint32_t kExtendedError = 1208;
// Codes above this are not Win32 error codes, so the message table is not asked about them.
constexpr std::int32_t kLastSystemCode = 31999;

// The words of the error-name table, in the order they are put back. No word holds a symbol, so
// the order only matters to someone reading the table by eye.
struct Expansion {
  char symbol;
  std::string_view word;
};
constexpr Expansion kExpansions[] = {
    {'\x60', "TOO_"},   {'\xEA', "EXIST"},  {'\xE7', "NO_"},      {'\xE5', "NAME"},    {'\xE0', "ING"},
    {'\xE4', "WINDOW"}, {'\xE9', "HANDLE"}, {'\xFC', "PASSWORD"}, {'\xC5', "CONNECT"}, {'\xF1', "FAIL"},
    {'>', "WRIT"},      {'<', "READ"},      {']', "MANY_"},       {'[', "SERVICE"},    {'}', "DEVICE"},
    {'{', "USER"},      {'\\', "BAD_"},     {'|', "ACCESS"},      {'@', "WRONG"},      {'^', "RPC_X_"},
    {'?', "FOUND"},     {'%', "RPC_S_"},    {'*', "FILE"},        {'!', "NOT_"},       {'#', "INVALID_"},
    {'$', "ERROR_"},
};

// A negative code stands for its negation; INT32_MIN has none and stays as it is. Unsigned
// arithmetic, so that case needs no special branch and cannot overflow.
std::uint32_t Magnitude(std::int32_t code) {
  const auto bits = static_cast<std::uint32_t>(code);
  return code < 0 ? 0u - bits : bits;
}

bool IsControlOrBlank(char c) { return static_cast<unsigned char>(c) <= 32; }

std::string HexSuffix(std::uint32_t value) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string suffix = " (0x00000000)";
  for (std::size_t i = 0; i < 8; ++i) suffix[11 - i] = kDigits[(value >> (4 * i)) & 0xFu];
  return suffix;
}

std::string SystemText(std::uint32_t code, SystemMessages& system) {
  std::array<char, kSystemMessageCapacity> buffer{};
  std::size_t length = std::min<std::size_t>(system.formatMessage(code, buffer), buffer.size());
  // The message's closing full stop and line break go; a stop before the break goes with them.
  while (length > 0 && (IsControlOrBlank(buffer[length - 1]) || buffer[length - 1] == '.')) --length;
  return KeepChars(std::string_view(buffer.data(), length), PrintableCharSet, false, " ", true);
}

// The text up to its NUL, or the whole buffer when the provider left none.
template <std::size_t N>
std::string_view UpToNul(const std::array<char, N>& text) {
  const auto end = std::find(text.begin(), text.end(), '\0');
  return std::string_view(text.data(), static_cast<std::size_t>(end - text.begin()));
}

}  // namespace

std::string ErrorText(std::int32_t code, SystemMessages& system) {
  const std::uint32_t value = Magnitude(code);
  std::string text;
  if (static_cast<std::int32_t>(value) <= kLastSystemCode) text = SystemText(value, system);

  if (value == kExtendedError) {
    NetworkErrorAnswer answer;
    if (system.lastNetworkError(answer) == kNoError) {
      // The provider's words stand as it wrote them.
      text = "Extended Error " + std::to_string(answer.code) + ": ";
      text += UpToNul(answer.description);
      text += " [";
      text += UpToNul(answer.provider);
      text += "]";
    }
  }

  if (text.empty()) text = ErrorCodeName(code);
  return text + HexSuffix(value);
}

std::string ErrorCodeName(std::int32_t code) {
  const std::string decimal = std::to_string(static_cast<std::int32_t>(Magnitude(code)));
  const std::string key = decimal + "=";
  std::string name = "Unknown Error " + decimal;
  for (std::string_view entry : ErrorNameTable()) {
    if (entry.starts_with(key)) {
      name = entry.substr(key.size());
      break;
    }
  }
  return UnpackErrorName(name);
}

std::string UnpackErrorName(std::string_view packed) {
  std::string name(packed);
  for (const Expansion& expansion : kExpansions)
    name = ReplaceAll(std::string_view(&expansion.symbol, 1), expansion.word, name);
  while (!name.empty() && name.back() == '_') name.pop_back();
  return name;
}

std::string ReplaceAll(std::string_view pattern, std::string_view replacement, std::string_view text) {
  if (pattern.empty()) return std::string(text);
  std::string result;
  result.reserve(text.size());
  for (std::size_t at = text.find(pattern); at != std::string_view::npos; at = text.find(pattern)) {
    result += text.substr(0, at);
    result += replacement;
    text.remove_prefix(at + pattern.size());
  }
  result += text;
  return result;
}

std::string ExtendedNotes(std::string_view notes, std::string_view errorText) {
  // Each text once on a row: a failure already noted (two calls failing alike, a command run again
  // on a row that stayed) is not noted again.
  const auto trimmedError = [&] {
    std::string_view text = errorText;
    while (!text.empty() && IsControlOrBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && IsControlOrBlank(text.back())) text.remove_suffix(1);
    return text;
  }();
  if (!trimmedError.empty()) {
    for (std::size_t at = notes.find(trimmedError); at != std::string_view::npos;
         at = notes.find(trimmedError, at + 1)) {
      const std::size_t end = at + trimmedError.size();
      const bool startsPart = at == 0 || (at >= 2 && notes.substr(at - 2, 2) == "  ");
      const bool endsPart = end == notes.size() || notes.substr(end, 2) == "  " || IsControlOrBlank(notes[end]);
      if (startsPart && endsPart) errorText = {};
    }
  }
  std::string whole;
  whole.reserve(notes.size() + 2 + errorText.size());
  whole += notes;
  whole += "  ";
  whole += errorText;
  const auto first = std::find_if_not(whole.begin(), whole.end(), IsControlOrBlank);
  const auto last = std::find_if_not(whole.rbegin(), whole.rend(), IsControlOrBlank).base();
  return first < last ? std::string(first, last) : std::string();
}

}  // namespace kestrin
