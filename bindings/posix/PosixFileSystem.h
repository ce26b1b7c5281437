// The file-system services bound to POSIX calls (Linux, macOS), the names and paths shown to the
// core as PosixNames.h says.
//
// Every entry is reached as itself: folders are opened with O_NOFOLLOW, an entry by its name
// relative to its folder's descriptor, and what is opened is confirmed to be the entry looked at
// (device, inode and birth or change time, see SameEntry) before anything is done through it.
// Links are listed as links (a reparse point, never a folder) and never followed.
#pragma once

#include <memory>
#include <string>

#include "bindings/posix/Descriptor.h"
#include "bindings/posix/PosixCalls.h"
#include "bindings/posix/PosixCodePage.h"
#include "platform/FileSystem.h"

namespace kestrin::posix {

class PosixFileSystem final : public FileSystem {
 public:
  // Names judged against the Windows code page `codePage`, by the calls `calls`.
  explicit PosixFileSystem(std::uint32_t codePage = codepage::kWindows1252, SystemCalls& calls = NativeCalls());

  // Whether iconv knows the code page.
  bool codePageUsable() const { return codePage_.usable(); }

  bool volumeInformation(WideView root, VolumeFacts& facts) override;
  // Each mount below the one root answers for itself: a network or FUSE file system is remote.
  std::optional<bool> remoteFolder(WideView folder) override;
  Opened<DirectorySearch> findFirst(WideView pattern, FindData& data) override;
  std::optional<WideString> fullPath(WideView path) override;
  std::optional<WideString> finalPath(WideView path) override;
  bool fileTimeToSystemTime(FileTime time, SystemTime& out) override;
  bool systemTimeToFileTime(const SystemTime& time, FileTime& out) override;
  SystemTime localTime() override;
  std::uint32_t tickCount() override;
  Opened<OpenedEntry> openEntry(WideView path, EntryAccess access) override;
  std::optional<FindData> findEntry(WideView path) override;
  Opened<AppendFile> createNewFile(WideView path) override;
  CallResult readFile(WideView path, std::size_t limit, std::string& bytes) override;
  CallResult createFolder(WideView path) override;
  // $XDG_STATE_HOME (else ~/.local/state) on Linux, ~/Library/Application Support on macOS, made
  // when missing.
  std::optional<WideString> localAppDataFolder() override;
  WideString upperCaseUnits(WideView text) override;
  AnsiString toAnsi(WideView text) override;
  WideString fromAnsi(AnsiView text) override;
  const FormatSettings& formatSettings() override { return settings_; }

 private:
  SystemCalls& calls_;
  PosixCodePage codePage_;
  FormatSettings settings_;
  // The folder the last entry was opened in, while an entry opened in it is still open.
  std::string lastFolderPath_;
  std::weak_ptr<const Descriptor> lastFolder_;
};

// The core's form of `path` as the user gave it (bytes, absolute or relative to the working
// folder); nothing when the working folder cannot be read.
std::optional<WideString> CorePathOf(std::string_view path);

// A path of the core as the user reads it: the POSIX path's bytes as they are; the text as UTF-8
// for a path on no drive of this binding.
std::string UserPath(WideView path);

}  // namespace kestrin::posix
