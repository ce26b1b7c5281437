#include "app/ScanEndBox.h"

#include "app/WideText.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"

namespace kestrin {

namespace {

// One line a folder in a box of ordinary size; the console names every one of them.
constexpr std::size_t kNamedFolders = 10;

// "\n\nPATH: REASON" for the first folders, and how many more there are.
std::wstring NamedFolders(FileSystem& fs, const std::vector<UnreadFolder>& notRead) {
  Win32SystemMessages messages;
  std::wstring text = L"\n";
  for (std::size_t i = 0; i < notRead.size() && i < kNamedFolders; ++i) {
    text += L"\n" + ToWide(notRead[i].first) + L": " + ToWide(fs.fromAnsi(FailureText(notRead[i].second, messages)));
  }
  if (notRead.size() > kNamedFolders)
    text += L"\n... and " + std::to_wstring(notRead.size() - kNamedFolders) + L" more.";
  return text;
}

}  // namespace

std::optional<std::wstring> ScanEndBoxText(FileSystem& fs, bool rowsListed, const std::vector<UnreadFolder>& notRead) {
  if (notRead.empty()) {
    if (rowsListed) return std::nullopt;
    return AsciiToWide(NothingListedMessage(0));
  }
  const AnsiString summary =
      rowsListed ? RowsListedNotReadMessage(notRead.size()) : NothingListedMessage(notRead.size());
  return AsciiToWide(summary) + NamedFolders(fs, notRead);
}

}  // namespace kestrin
