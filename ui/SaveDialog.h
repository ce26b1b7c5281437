// The system's dialog for the name of a file to save, and a file written whole or not at all.
#pragma once

#include <windows.h>

#include <optional>
#include <string>
#include <string_view>

namespace kestrin::ui {

struct SaveChoice {
  std::wstring path;
  bool replace = false;  // the file existed and the user agreed to replace it
};

// The save dialog with `suggestedName` and one filter ("CSV files", `pattern`, and "All files");
// `extension` is added to a name typed without one. It starts in `folder` (the system's choice when
// empty). Nothing when cancelled.
std::optional<SaveChoice> AskSaveName(HWND owner, std::wstring_view suggestedName, std::wstring_view filterName,
                                      std::wstring_view pattern, std::wstring_view extension,
                                      const std::wstring& folder = {});

// The open dialog for one existing file, starting in `folder`, with one filter and "All files".
// Nothing when cancelled.
std::optional<std::wstring> AskOpenName(HWND owner, const std::wstring& title, std::wstring_view filterName,
                                        std::wstring_view pattern, const std::wstring& folder);

// The folder of a full path, without its last backslash; empty when the path has none.
std::wstring FolderPart(const std::wstring& path);

// Writes `bytes` to a new file with a temporary name in the same folder, then moves it to `path`,
// replacing a file there only when `replace` is set: nothing half-written ever bears the name. 0, or
// the error code of the call that failed, with the temporary file gone.
DWORD WriteFileWhole(const std::wstring& path, std::string_view bytes, bool replace);

}  // namespace kestrin::ui
