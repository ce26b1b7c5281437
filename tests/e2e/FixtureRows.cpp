#include "FixtureRows.h"

#include <windows.h>

#include <stdexcept>

#include "Kestrin.h"
#include "driver/Text.h"

namespace kestrin::e2e {
namespace {

// Why an entry is listed; it is listed when any of its reasons applies.
enum Reason : unsigned {
  kAlways = 1,     // a broken write stamp or name: listed whatever the options
  kByAccess = 2,   // only its last access stamp is broken
  kByUnicode = 4,  // its name has characters without an ANSI form
};

struct FixtureEntry {
  const wchar_t* folder;     // on disk, relative to "rows"
  const wchar_t* subfolder;  // its ANSI form, as the Subfolder column shows it
  const wchar_t* name;       // on disk
  const wchar_t* shownName;  // its ANSI form
  const wchar_t* size;
  const wchar_t* written;  // Modified, and Created: Wine reports the write time as creation time
  const wchar_t* accessed;
  const wchar_t* attributes;
  const wchar_t* notes;
  unsigned reasons;
};

constexpr wchar_t kFineText[] = L"05-Mar-2006 02:07:09 pm";
constexpr wchar_t kMidnight[] = L"01-Jan-2007 12:30:00 am";
constexpr wchar_t kNoon[] = L"15-Jun-2010 12:00:00 pm";
constexpr wchar_t kFirstValid[] = L"01-Jan-1980 12:00:00 am";
constexpr wchar_t kInvalid[] = L"Invalid";
constexpr wchar_t kBadChars[] = L"Invalid or invisible characters in name.";

// Within a folder the entries stand in the order of Wine's directory search (by name, ignoring
// case); the folders are read depth first: the scanned folder, "nb<no-break space>folder",
// "Photos", "Photos\2006", "zzz<CJK>" (read by its exact name, shown by its ANSI name). Nothing
// inside "bad<tab>folder" is listed: a tab makes a path invalid.
const FixtureEntry kEntries[] = {
    {L"", L"", L".hidden1975.txt", L".hidden1975.txt", L"1  bytes", kInvalid, kFineText, L"AH", L"", kAlways},
    {L"", L"", L"access1979.txt", L"access1979.txt", L"0  bytes", kFirstValid, kInvalid, L"A", L"", kByAccess},
    {L"", L"", L"bad\tfolder", L"bad\tfolder", L"Folder", kNoon, kInvalid, L"D", kBadChars, kAlways},
    {L"", L"", L"kilo2099.dat", L"kilo2099.dat", L"1.01 KB", kInvalid, kMidnight, L"A", L"", kAlways},
    {L"", L"", L"mega1975.bin", L"mega1975.bin", L"9.77 MB", kInvalid, kNoon, L"A", L"", kAlways},
    {L"", L"", L"nb\u00a0folder", L"nb\u00a0folder", L"Folder", kMidnight, kInvalid, L"D", kBadChars, kAlways},
    {L"", L"", L"nb\u00a0space.txt", L"nb\u00a0space.txt", L"1.51 KB", kFineText, kFineText, L"AR", kBadChars, kAlways},
    {L"", L"", L"tab\tname.txt", L"tab\tname.txt", L"0  bytes", kMidnight, kMidnight, L"A", kBadChars, kAlways},
    {L"", L"", L"zzz\u6f22", L"zzz?", L"Folder", kFineText, kInvalid, L"D", L"", kByAccess | kByUnicode},
    {L"", L"", L"\u6f22\u5b57.txt", L"??.txt", L"0  bytes", kFineText, kFineText, L"A", L"", kByUnicode},
    {L"nb\u00a0folder\\", L"nb\u00a0folder\\", L"inner1975.txt", L"inner1975.txt", L"1023  bytes", kInvalid, kFineText,
     L"A", L"", kAlways},
    {L"Photos\\", L"Photos\\", L"zz2099.jpg", L"zz2099.jpg", L"100.1 KB", kInvalid, kFineText, L"A", L"", kAlways},
    {L"Photos\\2006\\", L"Photos\\2006\\", L"last1979.jpg", L"last1979.jpg", L"2.00 KB", kInvalid, kFineText, L"A", L"",
     kAlways},
    {L"zzz\u6f22\\", L"zzz?\\", L"inside2099.txt", L"inside2099.txt", L"5  bytes", kInvalid, kInvalid, L"A", L"",
     kAlways},
};

}  // namespace

// The DOS name is the file system's own: Wine makes one up for names that are no valid 8.3 name.
// The row shows its ANSI form. The entry is looked up in its folder's listing, as a name with a
// control character cannot be opened by path.
std::wstring ShownShortName(const std::wstring& folder, const std::wstring& name) {
  WIN32_FIND_DATAW data{};
  HANDLE search = FindFirstFileW((L"\\\\?\\" + folder + L"*").c_str(), &data);
  bool found = search != INVALID_HANDLE_VALUE;
  while (found && name != data.cFileName) found = FindNextFileW(search, &data) != FALSE;
  if (search != INVALID_HANDLE_VALUE) FindClose(search);
  if (!found) throw std::runtime_error("fixture entry missing: " + Narrow(folder + name));
  char ansi[64] = {};
  WideCharToMultiByte(CP_ACP, 0, data.cAlternateFileName, -1, ansi, sizeof ansi, nullptr, nullptr);
  wchar_t shown[64] = {};
  MultiByteToWideChar(CP_ACP, 0, ansi, -1, shown, 64);
  return shown;
}

std::vector<std::vector<std::wstring>> ExpectedFixtureRows(const ScanOptions& options) {
  const unsigned active = kAlways | (options.lastAccess ? kByAccess : 0u) | (options.unicode ? kByUnicode : 0u);
  std::vector<std::vector<std::wstring>> rows;
  for (const auto& entry : kEntries) {
    if ((entry.reasons & active) == 0) continue;
    if (*entry.subfolder != L'\0' && !options.subfolders) continue;
    const std::wstring dosName = ShownShortName(FixturePath(L"rows") + L"\\" + entry.folder, entry.name);
    rows.push_back({entry.shownName, entry.subfolder, entry.size, entry.written, entry.written, entry.accessed,
                    entry.attributes, dosName, entry.notes});
  }
  return rows;
}

bool IsRowsScanBox(const std::optional<ShownBox>& box) {
  const std::wstring summary =
      L"1 folder could not be read. The list shows only the problems found in the folders that could be read.";
  return box && box->message.starts_with(summary) &&
         box->message.find(FixturePath(L"rows\\bad\tfolder\\: ")) != std::wstring::npos &&
         box->icon == StandardIcon::kInformation;
}

}  // namespace kestrin::e2e
