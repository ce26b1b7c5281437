// The console companion on Windows: wmain, binary standard streams, the Win32 bindings.
#include <fcntl.h>
#include <io.h>

#include "app/kestrinc/ConsoleSystem.h"
#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/Csv.h"

namespace kestrinc {

void PrepareOutput() {
  _setmode(_fileno(stdout), _O_BINARY);
  _setmode(_fileno(stderr), _O_BINARY);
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
