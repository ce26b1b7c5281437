// The console companion on Windows: wmain, binary standard streams (the console's own characters
// when they are one), the Win32 bindings.
#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <algorithm>

#include "app/kestrinc/ConsoleSystem.h"
#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/Csv.h"

namespace kestrinc {

// Gives the console companion its Windows side: text reaches a console as UTF-16 and a file or
// pipe as raw UTF-8, and paths pass between wchar_t and char16_t unit by unit. PrepareOutput has
// to run before anything is printed, since a stream in text mode would put a second carriage
// return into the CRLF line ends that callers write.
void PrepareOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
}

void WriteText(std::FILE* stream, const std::string& utf8) {
  const HANDLE handle = reinterpret_cast<HANDLE>(_get_osfhandle(_fileno(stream)));
  DWORD mode = 0;
  // GetConsoleMode fails for a file or a pipe, which tells redirection from a console. Empty text
  // also leaves here, because MultiByteToWideChar rejects a length of 0.
  if (handle == INVALID_HANDLE_VALUE || !GetConsoleMode(handle, &mode) || utf8.empty()) {
    std::fwrite(utf8.data(), 1, utf8.size(), stream);
    return;
  }
  // WriteConsoleW goes past the stream's buffer, so bytes still held there must go out first to
  // keep their order.
  std::fflush(stream);
  const int units = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring text(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), text.data(), units);
  // In pieces a console takes at once, never between the two halves of a surrogate pair.
  constexpr std::size_t kPiece = 8192;
  for (std::size_t at = 0; at < text.size();) {
    std::size_t count = std::min(kPiece, text.size() - at);
    // If unit 8192 of a longer text is a high surrogate, this piece ends at 8191 and the pair
    // opens the next.
    if (at + count < text.size() && IS_HIGH_SURROGATE(text[at + count - 1])) --count;
    DWORD written = 0;
    if (!WriteConsoleW(handle, text.data() + at, static_cast<DWORD>(count), &written, nullptr)) return;
    at += count;
  }
}

std::unique_ptr<kestrin::FileSystem> MakeFileSystem(std::optional<std::uint32_t> codePage) {
  if (codePage) return std::make_unique<kestrin::Win32FileSystem>(*codePage);
  return std::make_unique<kestrin::Win32FileSystem>();
}

std::unique_ptr<kestrin::SystemMessages> MakeSystemMessages() {
  return std::make_unique<kestrin::Win32SystemMessages>();
}

kestrin::WideString PathArgument(const std::wstring& argument) {
  return kestrin::WideString(reinterpret_cast<const char16_t*>(argument.c_str()), argument.size());
}

std::string UserPath(kestrin::WideView path) { return kestrin::ToUtf8(path); }

std::string UserName(kestrin::WideView name) { return kestrin::ToUtf8(name); }

std::wstring ShownPath(kestrin::WideView path) {
  return std::wstring(reinterpret_cast<const wchar_t*>(path.data()), path.size());
}

}  // namespace kestrinc

int wmain(int argc, wchar_t** argv) { return kestrinc::Main(argc, argv); }
