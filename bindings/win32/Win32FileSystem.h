// The file-system services bound to kernel32.
#pragma once

#include "bindings/win32/Win32CodePage.h"
#include "platform/FileSystem.h"

namespace kestrin {

class Win32FileSystem final : public FileSystem {
 public:
  // Names converted with the system's ANSI code page.
  Win32FileSystem();
  // Names converted with the code page `codePage` instead, as on a system whose ANSI code page it is.
  explicit Win32FileSystem(std::uint32_t codePage);

  bool volumeInformation(WideView root, VolumeFacts& facts) override;
  Opened<DirectorySearch> findFirst(WideView pattern, FindData& data) override;
  std::optional<WideString> fullPath(WideView path) override;
  std::optional<WideString> finalPath(WideView path) override;
  bool fileTimeToSystemTime(FileTime time, SystemTime& out) override;
  bool systemTimeToFileTime(const SystemTime& time, FileTime& out) override;
  SystemTime localTime() override;
  std::uint32_t tickCount() override;
  Opened<OpenedEntry> openEntry(WideView path, EntryAccess access) override;
  Opened<OpenedEntry> openEntryById(WideView folder, std::uint64_t fileId, EntryAccess access) override;
  std::optional<FindData> findEntry(WideView path) override;
  Opened<AppendFile> createNewFile(WideView path) override;
  CallResult readFile(WideView path, std::size_t limit, std::string& bytes) override;
  CallResult createFolder(WideView path) override;
  std::optional<WideString> localAppDataFolder() override;
  AnsiString toAnsi(WideView text) override;
  WideString fromAnsi(AnsiView text) override;
  const FormatSettings& formatSettings() override { return settings_; }

  // FindFirstFileW itself, for comparing the fast directory read with the plain search.
  static Opened<DirectorySearch> findFirstPlain(WideView pattern, FindData& data);

 private:
  void readFormatSettings();

  Win32CodePage codePage_;
  FormatSettings settings_;
};

}  // namespace kestrin
