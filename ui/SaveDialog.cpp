/*
 * Asks the user for a file name and puts bytes on disk under it in one step. Both dialogs build
 * their filter and shared fields with the same helpers, then add their own flags. The save path
 * returns the name together with whether a file was found there; a caller can pass both on to the
 * writing function. That one fills a temporary file, closes it and only then renames it, so a
 * failure before the rename leaves the target as it was.
 */
#include "ui/SaveDialog.h"

#include <commdlg.h>

#include <algorithm>
#include <vector>

namespace kestrin::ui {

namespace {

class FileHandle {
 public:
  explicit FileHandle(HANDLE handle) : handle_(handle) {}
  FileHandle(const FileHandle&) = delete;
  FileHandle& operator=(const FileHandle&) = delete;
  ~FileHandle() { close(); }
  HANDLE get() const { return handle_; }
  bool valid() const { return handle_ != INVALID_HANDLE_VALUE; }
  // Resets the handle so that the destructor cannot close it a second time; on an invalid handle
  // it does nothing and reports success.
  bool close() {
    if (!valid()) return true;
    const bool closed = CloseHandle(handle_) != FALSE;
    handle_ = INVALID_HANDLE_VALUE;
    return closed;
  }

 private:
  HANDLE handle_;
};

// Keeps the trailing separator, so "C:\a.csv" gives the root "C:\" and not "C:", which means the
// drive's current folder. A bare name gives ".".
std::wstring FolderOf(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring(L".") : path.substr(0, slash + 1);
}

// Writes at most 1 MiB per call, which always fits a DWORD, and advances by what was really
// written: 2.5 MiB takes at least three calls. Empty input goes straight to the flush.
DWORD WriteAll(HANDLE file, std::string_view bytes) {
  while (!bytes.empty()) {
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    DWORD written = 0;
    if (!WriteFile(file, bytes.data(), chunk, &written, nullptr)) return GetLastError();
    if (written == 0) return ERROR_WRITE_FAULT;
    bytes.remove_prefix(written);
  }
  return FlushFileBuffers(file) ? 0 : GetLastError();
}

// Builds name and pattern pairs, each part ended by a null: "CSV files\0*.csv\0All files\0*.*\0".
// The dialog needs one more null to end the list, which c_str() supplies.
std::wstring Filter(std::wstring_view filterName, std::wstring_view pattern) {
  std::wstring filter;
  filter.append(filterName).append(1, L'\0').append(pattern).append(1, L'\0');
  filter.append(L"All files").append(1, L'\0').append(L"*.*").append(1, L'\0');
  return filter;
}

// The name a file dialog gives back: a path up to the longest the system takes.
constexpr std::size_t kDialogNameChars = 32768;

// What the save and the open dialogs share: the owner, the filter, the name's buffer and the
// folder they start in (none: the system's choice).
OPENFILENAMEW FileDialogFields(HWND owner, const std::wstring& filter, std::vector<wchar_t>& name,
                               const std::wstring& folder) {
  // The result points into `filter`, `name` and `folder`, so these must outlive the dialog call.
  OPENFILENAMEW dialog{};
  dialog.lStructSize = sizeof(dialog);
  dialog.hwndOwner = owner;
  dialog.lpstrFilter = filter.c_str();
  dialog.nFilterIndex = 1;
  dialog.lpstrFile = name.data();
  dialog.nMaxFile = static_cast<DWORD>(name.size());
  if (!folder.empty()) dialog.lpstrInitialDir = folder.c_str();
  dialog.Flags = OFN_PATHMUSTEXIST | OFN_HIDEREADONLY | OFN_NOCHANGEDIR | OFN_EXPLORER;
  return dialog;
}

}  // namespace

std::wstring FolderPart(const std::wstring& path) {
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

std::optional<SaveChoice> AskSaveName(HWND owner, std::wstring_view suggestedName, std::wstring_view filterName,
                                      std::wstring_view pattern, std::wstring_view extension,
                                      const std::wstring& folder) {
  std::vector<wchar_t> name(kDialogNameChars, L'\0');
  // Copies at most 32767 characters, so the last one stays null.
  suggestedName.copy(name.data(), std::min(suggestedName.size(), name.size() - 1));
  const std::wstring filter = Filter(filterName, pattern);
  const std::wstring defaultExtension(extension);
  OPENFILENAMEW dialog = FileDialogFields(owner, filter, name, folder);
  dialog.lpstrDefExt = defaultExtension.c_str();
  dialog.Flags |= OFN_OVERWRITEPROMPT;
  if (!GetSaveFileNameW(&dialog)) return std::nullopt;
  SaveChoice choice{name.data(), false};
  // The dialog asked before an existing file could be chosen.
  choice.replace = GetFileAttributesW(choice.path.c_str()) != INVALID_FILE_ATTRIBUTES;
  return choice;
}

std::optional<std::wstring> AskOpenName(HWND owner, const std::wstring& title, std::wstring_view filterName,
                                        std::wstring_view pattern, const std::wstring& folder) {
  std::vector<wchar_t> name(kDialogNameChars, L'\0');
  const std::wstring filter = Filter(filterName, pattern);
  OPENFILENAMEW dialog = FileDialogFields(owner, filter, name, folder);
  dialog.lpstrTitle = title.c_str();
  dialog.Flags |= OFN_FILEMUSTEXIST;
  if (!GetOpenFileNameW(&dialog)) return std::nullopt;
  return std::wstring(name.data());
}

DWORD WriteFileWhole(const std::wstring& path, std::string_view bytes, bool replace) {
  wchar_t temporary[MAX_PATH + 1] = {};
  // Creates the file under a name of its own, so that no other writer shares it.
  if (!GetTempFileNameW(FolderOf(path).c_str(), L"krp", 0, temporary)) return GetLastError();
  DWORD error = 0;
  {
    // The temporary file already exists, hence TRUNCATE_EXISTING. It is opened without sharing, so
    // the handle must be closed before the move below.
    FileHandle file(
        CreateFileW(temporary, GENERIC_WRITE, 0, nullptr, TRUNCATE_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file.valid()) {
      error = GetLastError();
    } else {
      error = WriteAll(file.get(), bytes);
      // close() runs even after a failed write, but the first error is the one kept.
      if (!file.close() && !error) error = GetLastError();
    }
  }
  // Without the replace flag the move fails if `path` exists by now.
  if (!error &&
      !MoveFileExW(temporary, path.c_str(), MOVEFILE_WRITE_THROUGH | (replace ? MOVEFILE_REPLACE_EXISTING : 0))) {
    error = GetLastError();
  }
  if (error) DeleteFileW(temporary);
  return error;
}

}  // namespace kestrin::ui
