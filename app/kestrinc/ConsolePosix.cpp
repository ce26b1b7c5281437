// The console companion on Linux and macOS: main, arguments kept as bytes, the POSIX bindings.
#include <optional>
#include <vector>

#include "app/kestrinc/ConsoleSystem.h"
#include "bindings/posix/PosixErrors.h"
#include "bindings/posix/PosixFileSystem.h"
#include "bindings/posix/PosixNames.h"
#include "lib/Csv.h"
#include "lib/Utf8.h"

namespace kestrinc {

namespace {

std::string Bytes(const std::wstring& argument) {
  std::string bytes;
  for (const wchar_t unit : argument) bytes += static_cast<char>(unit);
  return bytes;
}

}  // namespace

void PrepareOutput() {}

void WriteText(std::FILE* stream, const std::string& utf8) { std::fwrite(utf8.data(), 1, utf8.size(), stream); }

std::unique_ptr<kestrin::FileSystem> MakeFileSystem(std::optional<std::uint32_t> codePage) {
  // No system code page here: names are judged against Windows-1252, what most Windows systems
  // that will read them have, unless --code-page says otherwise.
  // Built with KESTRIN_POSIX_PORTABLE, only the calls every POSIX system has: how the program
  // runs where Linux's own are missing, tested here.
  auto& calls = KESTRIN_POSIX_PORTABLE ? kestrin::posix::PortableCalls() : kestrin::posix::NativeCalls();
  auto fs =
      std::make_unique<kestrin::posix::PosixFileSystem>(codePage.value_or(kestrin::codepage::kWindows1252), calls);
  if (!fs->codePageUsable()) return nullptr;
  return fs;
}

std::unique_ptr<kestrin::SystemMessages> MakeSystemMessages() {
  return std::make_unique<kestrin::posix::PosixSystemMessages>();
}

kestrin::WideString PathArgument(const std::wstring& argument) {
  // The working folder unreadable: the text as it is, which no call of the binding takes.
  const std::string bytes = Bytes(argument);
  return kestrin::posix::CorePathOf(bytes).value_or(kestrin::posix::NameFromBytes(bytes));
}

std::string UserPath(kestrin::WideView path) { return kestrin::posix::UserPath(path); }

std::string UserName(kestrin::WideView name) {
  return kestrin::posix::NameToBytes(name).value_or(kestrin::ToUtf8(name));
}

std::wstring ShownPath(kestrin::WideView path) {
  const std::string bytes = kestrin::posix::NameText(kestrin::posix::UserPath(path));
  // UTF-8 decoded to the wide characters (UTF-32 here) the progress line writes; NameText left
  // only valid UTF-8.
  std::wstring shown;
  for (std::size_t i = 0; i < bytes.size();) {
    const std::optional<char32_t> point = kestrin::NextUtf8(bytes, i);
    shown += static_cast<wchar_t>(point.value_or(U'\uFFFD'));
    if (!point) ++i;
  }
  return shown;
}

}  // namespace kestrinc

// Each argument's bytes as wide characters of one byte each, so that none is read through the
// locale: PathArgument takes a path's bytes back exactly.
int main(int argc, char** argv) {
  std::vector<std::wstring> arguments;
  for (int i = 0; i < argc; ++i) {
    std::wstring argument;
    for (const char* c = argv[i]; *c; ++c) argument += static_cast<wchar_t>(static_cast<unsigned char>(*c));
    arguments.push_back(std::move(argument));
  }
  std::vector<wchar_t*> pointers;
  for (std::wstring& argument : arguments) pointers.push_back(argument.data());
  pointers.push_back(nullptr);
  return kestrinc::Main(argc, pointers.data());
}
