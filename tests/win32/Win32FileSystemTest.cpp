// The Win32 binding of the file-system services, on real folders.
#include <gtest/gtest.h>
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32Handle.h"
#include "lib/ExtendedPath.h"
#include "scan/FolderScan.h"
#include "tests/shared/WideText.h"

namespace kestrin {
namespace {

using testing::Wide;

// The fixture tree made on the Linux side (tests/win32/make-fixture.sh), as a Windows path
// ending in a backslash.
WideString Fixture() {
  const char* dir = std::getenv("KESTRIN_FIXTURE");
  if (!dir) return {};
  WideString path;
  for (const char* p = dir; *p; ++p) path += static_cast<char16_t>(static_cast<unsigned char>(*p));
  if (path.back() != u'\\') path += u'\\';
  return path;
}

// A fresh folder of our own under the temp folder.
class TempFolder {
 public:
  TempFolder() {
    wchar_t base[MAX_PATH];
    GetTempPathW(MAX_PATH, base);
    path_ = std::wstring(base) + L"kestrin-test-" + std::to_wstring(GetCurrentProcessId()) + L"\\";
    CreateDirectoryW(path_.c_str(), nullptr);
  }
  ~TempFolder() {
    WIN32_FIND_DATAW data;
    win32::FindHandle find(FindFirstFileW((path_ + L"*").c_str(), &data));
    if (find) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
          RemoveDirectoryW((path_ + name).c_str());
        } else {
          SetFileAttributesW((path_ + name).c_str(), FILE_ATTRIBUTE_NORMAL);
          DeleteFileW((path_ + name).c_str());
        }
      } while (FindNextFileW(find.get(), &data));
    }
    find.reset();
    RemoveDirectoryW(path_.c_str());
  }
  std::wstring file(const std::wstring& name, const char* content = "x") const {
    const std::wstring full = path_ + name;
    win32::FileHandle handle(CreateFileW(full.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD written = 0;
    WriteFile(handle.get(), content, static_cast<DWORD>(std::strlen(content)), &written, nullptr);
    return full;
  }
  const std::wstring& path() const { return path_; }

 private:
  std::wstring path_;
};

// Every entry of a search, the first one included; `start` runs FindFirst into the record given.
template <typename Start>
std::vector<FindData> ReadAll(Start start) {
  std::vector<FindData> entries;
  FindData data;
  const Opened<DirectorySearch> search = start(data);
  if (!search) return entries;
  do entries.push_back(data);
  while (search->next(data));
  // Reaching the last entry is no failure: the scan would report every folder as read in part.
  EXPECT_EQ(search->endError(), 0u);
  return entries;
}

void ExpectSameEntries(const WideString& folder) {
  Win32FileSystem fs;
  const WideString pattern = SearchPattern(folder);
  const auto fast = ReadAll([&](FindData& data) { return fs.findFirst(pattern, data); });
  const auto plain = ReadAll([&](FindData& data) { return Win32FileSystem::findFirstPlain(pattern, data); });
  ASSERT_FALSE(plain.empty());
  ASSERT_EQ(fast.size(), plain.size());
  for (std::size_t i = 0; i < plain.size(); ++i) {
    const std::string where = "entry " + std::to_string(i);
    EXPECT_TRUE(fast[i].name == plain[i].name) << where;
    EXPECT_TRUE(fast[i].shortName == plain[i].shortName) << where;
    EXPECT_EQ(fast[i].attributes, plain[i].attributes) << where;
    EXPECT_EQ(fast[i].creation, plain[i].creation) << where;
    EXPECT_EQ(fast[i].lastAccess, plain[i].lastAccess) << where;
    EXPECT_EQ(fast[i].lastWrite, plain[i].lastWrite) << where;
    EXPECT_EQ(fast[i].sizeHigh, plain[i].sizeHigh) << where;
    EXPECT_EQ(fast[i].sizeLow, plain[i].sizeLow) << where;
  }
}

TEST(Win32DirectorySearch, FastReadGivesWhatFindFirstFileGives) {
  const WideString fixture = Fixture();
  ASSERT_FALSE(fixture.empty()) << "KESTRIN_FIXTURE is not set";
  ExpectSameEntries(fixture);
  ExpectSameEntries(fixture + u"sub\\");
  ExpectSameEntries(fixture + u"\u65E5\u672C\\");
  wchar_t windows[MAX_PATH];
  GetWindowsDirectoryW(windows, MAX_PATH);
  ExpectSameEntries(Wide(std::wstring(windows) + L"\\system32\\"));  // a folder of thousands, many fetches
}

TEST(Win32DirectorySearch, NamesArriveExactlyWithShortNames) {
  Win32FileSystem fs;
  FindData data;
  auto search = fs.findFirst(SearchPattern(Fixture()), data);
  ASSERT_TRUE(search);
  std::vector<WideString> names;
  WideString cjkShortName;
  do {
    names.push_back(data.name);
    if (data.name == u"\u65E5\u672C.txt") cjkShortName = data.shortName;
  } while (search->next(data));
  auto has = [&](const WideString& name) { return std::find(names.begin(), names.end(), name) != names.end(); };
  EXPECT_TRUE(has(u"."));
  EXPECT_TRUE(has(u".."));
  EXPECT_TRUE(has(u"tab\tname.txt"));
  EXPECT_TRUE(has(u"nbsp\u00A0name.txt"));
  EXPECT_TRUE(has(u"\u65E5\u672C.txt"));
  EXPECT_FALSE(cjkShortName.empty());
  EXPECT_EQ(fs.toAnsi(cjkShortName).find('?'), std::string::npos);
}

TEST(Win32DirectorySearch, FailuresMatchFindFirstFile) {
  Win32FileSystem fs;
  FindData data;
  const WideString missing = SearchPattern(Fixture() + u"no-such-folder\\");
  const auto fast = fs.findFirst(missing, data);
  const auto plain = Win32FileSystem::findFirstPlain(missing, data);
  EXPECT_FALSE(fast);
  EXPECT_FALSE(plain);
  EXPECT_EQ(fast.error, plain.error);
  EXPECT_EQ(fast.error, err::kPathNotFound);
}

TEST(Win32DirectorySearch, FolderIdentitySeesThroughLinks) {
  Win32FileSystem fs;
  FindData data;
  const auto root = fs.findFirst(SearchPattern(Fixture()), data);
  const auto sub = fs.findFirst(SearchPattern(Fixture() + u"sub\\"), data);
  const auto loop = fs.findFirst(SearchPattern(Fixture() + u"sub\\loop\\"), data);
  ASSERT_TRUE(root && sub && loop);
  ASSERT_TRUE(root->folderId() && sub->folderId() && loop->folderId());
  EXPECT_EQ(*root->folderId(), *loop->folderId());
  EXPECT_FALSE(*root->folderId() == *sub->folderId());

  // The ID that a listing gives each entry is the one the folder's own search tells: the scan
  // takes ordinary folders' identities from their parent's listing instead of asking each one.
  std::uint64_t listedSubId = 0;
  auto listing = fs.findFirst(SearchPattern(Fixture()), data);
  ASSERT_TRUE(listing);
  do {
    if (data.name == u"sub") listedSubId = data.fileId;
  } while (listing->next(data));
  EXPECT_EQ(listedSubId, sub->folderId()->fileLow);
  EXPECT_EQ(sub->folderId()->fileHigh, 0u);

  // The final path is the folder's own, links resolved, whether asked of a search or of a path.
  ASSERT_TRUE(root->finalPath() && sub->finalPath() && loop->finalPath());
  EXPECT_TRUE(*loop->finalPath() == *root->finalPath());
  EXPECT_FALSE(*sub->finalPath() == *root->finalPath());
  const auto byPath = fs.finalPath(ExtendedLengthPath(Fixture() + u"sub\\loop\\"));
  ASSERT_TRUE(byPath);
  EXPECT_TRUE(*byPath == *root->finalPath());
  EXPECT_FALSE(fs.finalPath(ExtendedLengthPath(Fixture() + u"no-such-folder\\")));
}

TEST(Win32FileSystem, FullPathResolvesAsTheSystemDoes) {
  Win32FileSystem fs;
  struct Case {
    const char16_t* text;
    const char16_t* resolved;
  };
  const Case cases[] = {
      {u"Z:\\data\\sub\\..\\photos", u"Z:\\data\\photos"},
      {u"Z:\\data\\photos\\.", u"Z:\\data\\photos"},
      {u"Z:\\data\\photos ", u"Z:\\data\\photos"},
      {u"Z:\\data\\photos. .", u"Z:\\data\\photos"},
      {u"Z:\\data/photos/", u"Z:\\data\\photos\\"},
      {u"Z:\\data\\\\photos", u"Z:\\data\\photos"},
      {u"Z:\\..\\data", u"Z:\\data"},
      {u"\\\\nas\\share\\dir\\..\\other", u"\\\\nas\\share\\other"},
  };
  for (const Case& c : cases) {
    const auto full = fs.fullPath(c.text);
    ASSERT_TRUE(full);
    EXPECT_TRUE(*full == c.resolved) << std::string(full->begin(), full->end());
  }
}

TEST(Win32FileSystem, VolumeFacts) {
  Win32FileSystem fs;
  VolumeFacts facts;
  ASSERT_TRUE(fs.volumeInformation(u"Z:\\", facts));
  EXPECT_EQ(facts.maxComponentLength, 255u);
  EXPECT_TRUE(facts.flags & kCasePreservedNames);
  EXPECT_FALSE(fs.volumeInformation(u"\\\\nas\\\\", facts));
}

TEST(Win32FileSystem, TextConversionsUseTheAnsiCodePage) {
  Win32FileSystem fs;
  ASSERT_EQ(GetACP(), 1252u);
  EXPECT_EQ(fs.toAnsi(u"a\tb\u00A0c\u00E9"),
            "a\tb\xA0"
            "c\xE9");
  EXPECT_EQ(fs.toAnsi(u"\u65E5\u672C.txt"), "??.txt");
  EXPECT_EQ(fs.toAnsi(u"\u20AC"), "\x80");
  // No look-alikes: a character without an exact form in the code page is "?", never a near one.
  EXPECT_EQ(fs.toAnsi(u"\u0142\u00F3d\u017A.txt"),
            "?\xF3"
            "d?.txt");
  EXPECT_EQ(fs.toAnsi(u"x\u221Ey.txt"), "x?y.txt");
  EXPECT_EQ(fs.toAnsi(u""), "");
  EXPECT_TRUE(fs.fromAnsi("\x80\xA0z") == u"\u20AC\u00A0z");
  const FormatSettings& settings = fs.formatSettings();
  EXPECT_EQ(settings.shortMonthNames[0], "Jan");
  EXPECT_EQ(settings.shortMonthNames[11], "Dec");
  EXPECT_EQ(settings.timeSeparator, ":");
  EXPECT_EQ(settings.decimalSeparator, '.');
}

TEST(Win32FileSystem, NamesInTheUtf8CodePage) {
  // As on a system set to "use Unicode UTF-8 worldwide": three bytes for each CJK character.
  Win32FileSystem fs(65001);
  const WideString name = u"\u65E5\u672C\u8A9E";
  EXPECT_EQ(fs.toAnsi(name), "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E");
  EXPECT_TRUE(fs.fromAnsi(fs.toAnsi(name)) == name);
  EXPECT_EQ(fs.toAnsi(u"\u0142\u00F3d\u017A.txt"),
            "\xC5\x82\xC3\xB3"
            "d\xC5\xBA.txt");
}

// A name of ASCII alone is its own form in the code pages that keep ASCII (made without asking the
// system), and what the system gives in one that does not (EBCDIC's): either way the system's
// answer, control characters included.
TEST(Win32FileSystem, AsciiNamesConvertAsTheSystemConvertsThem) {
  const WideString name = u"Photo_01 (copy)\t~.JPG";
  for (const std::uint32_t codePage : {1252u, 1250u, 932u, 65001u, 37u}) {
    SCOPED_TRACE(codePage);
    Win32FileSystem fs(codePage);
    const auto* wide = reinterpret_cast<const wchar_t*>(name.c_str());
    char bytes[64];
    const int length =
        WideCharToMultiByte(codePage, 0, wide, static_cast<int>(name.size()), bytes, sizeof bytes, nullptr, nullptr);
    ASSERT_GT(length, 0);
    EXPECT_EQ(fs.toAnsi(name), std::string(bytes, static_cast<std::size_t>(length)));
    EXPECT_EQ(fs.toAnsi(name) == "Photo_01 (copy)\t~.JPG", codePage != 37u);
  }
}

TEST(Win32FileSystem, TimeConversionsHaveNoZoneShift) {
  Win32FileSystem fs;
  SystemTime stamp;
  // 2007-01-01 00:30:00 UTC.
  ASSERT_TRUE(fs.fileTimeToSystemTime(FileTime{128120850000000000ull}, stamp));
  EXPECT_EQ(stamp, (SystemTime{2007, 1, 1, 1, 0, 30, 0, 0}));
  FileTime back;
  ASSERT_TRUE(fs.systemTimeToFileTime(stamp, back));
  EXPECT_EQ(back.value, 128120850000000000ull);
  EXPECT_FALSE(fs.fileTimeToSystemTime(FileTime{0x8000'0000'0000'0000ull}, stamp));
  EXPECT_GE(fs.localTime().year, 2026);
}

TEST(Win32FileSystem, TimestampsOpenReadAndWrite) {
  TempFolder temp;
  const std::wstring file = temp.file(L"stamp.txt");
  Win32FileSystem fs;
  {
    auto open = fs.openEntry(Wide(file), EntryAccess::Times);
    ASSERT_TRUE(open);
    const FileTime when{128120850000000000ull};
    ASSERT_TRUE(open->setTimes(when, when, when));
    FileTime c, a, w;
    ASSERT_TRUE(open->getTimes(c, a, w));
    EXPECT_EQ(w, when);
  }
  // Another program reading the file and sharing nothing but reading: the times ask attribute
  // access only, which no sharing refuses, and are set all the same.
  win32::FileHandle reader(
      CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr));
  ASSERT_TRUE(reader);
  {
    auto open = fs.openEntry(Wide(file), EntryAccess::Times);
    ASSERT_TRUE(open) << open.error;
    EXPECT_TRUE(open->setTimes(FileTime{0}, FileTime{0}, FileTime{128120850000000000ull + 10'000'000}));
  }
  // A rename or deletion asks for delete access, which that reader does not share.
  EXPECT_EQ(fs.openEntry(Wide(file), EntryAccess::Change).error, err::kSharingViolation);
  reader.reset();

  // Windows refuses write access to a read-only file ("Access is denied"); the times' own access
  // is granted, and the attribute stays. (Wine run as root grants write access too.)
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_READONLY));
  {
    auto open = fs.openEntry(Wide(file), EntryAccess::Times);
    ASSERT_TRUE(open) << open.error;
    const FileTime when{128120850000000000ull};
    ASSERT_TRUE(open->setTimes(when, when, when));
    FileTime c, a, w;
    ASSERT_TRUE(open->getTimes(c, a, w));
    EXPECT_EQ(w, when);
  }
  EXPECT_EQ(GetFileAttributesW(file.c_str()) & FILE_ATTRIBUTE_READONLY, static_cast<DWORD>(FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL));

  EXPECT_EQ(fs.openEntry(Wide(temp.path() + L"missing.txt"), EntryAccess::Times).error, err::kFileNotFound);
}

TEST(Win32FileSystem, AFolderHeldForItsTimesCanBeRenamedInAndItselfAndGetsThemThroughTheHandle) {
  TempFolder temp;
  Win32FileSystem fs;
  const WideString base = ExtendedLengthPath(Wide(temp.path()));
  ASSERT_TRUE(CreateDirectoryW((temp.path() + L"dir").c_str(), nullptr));
  temp.file(L"dir\\a.txt");
  auto held = fs.openEntry(base + u"dir\\", EntryAccess::FolderTimes);
  ASSERT_TRUE(held) << held.error;
  FileTime c, a, w;
  ASSERT_TRUE(held->getTimes(c, a, w));
  // Sharing everything, the handle keeps nobody from the folder: not a rename in it, nor of it.
  {
    auto file = fs.openEntry(base + u"dir\\a.txt", EntryAccess::Change);
    ASSERT_TRUE(file);
    ASSERT_TRUE(file->renameTo(base + u"dir\\b.txt"));
  }
  {
    auto dir = fs.openEntry(base + u"dir", EntryAccess::Change);
    ASSERT_TRUE(dir);
    ASSERT_TRUE(dir->renameTo(base + u"moved"));
  }
  const FileTime when{128120850000000000ull};  // 2007-01-01 01:00:30
  ASSERT_TRUE(held->setTimes(c, a, when));
  held.object.reset();
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(GetFileAttributesExW((temp.path() + L"moved").c_str(), GetFileExInfoStandard, &data));
  EXPECT_EQ((std::uint64_t{data.ftLastWriteTime.dwHighDateTime} << 32) | data.ftLastWriteTime.dwLowDateTime,
            when.value);
  EXPECT_TRUE(DeleteFileW((temp.path() + L"moved\\b.txt").c_str()));

  EXPECT_EQ(fs.openEntry(base + u"missing\\", EntryAccess::FolderTimes).error, err::kFileNotFound);
}

// The ID a listing gives an entry is the ID its handle gives, for files and folders alike: the
// identity that every command confirms before it acts.
TEST(Win32FileSystem, AnOpenedEntryHasTheIdAndKindItsListingGave) {
  TempFolder temp;
  temp.file(L"a.txt");
  CreateDirectoryW((temp.path() + L"dir").c_str(), nullptr);
  Win32FileSystem fs;
  FindData data;
  auto search = fs.findFirst(ExtendedLengthPath(Wide(temp.path())) + u"*.*", data);
  ASSERT_TRUE(search);
  int seen = 0;
  do {
    if (data.name == u"." || data.name == u"..") continue;
    ++seen;
    auto entry = fs.openEntry(ExtendedLengthPath(Wide(temp.path())) + data.name, EntryAccess::Change);
    ASSERT_TRUE(entry);
    EXPECT_TRUE(IsUsableFileId(data.fileId));
    EXPECT_EQ(entry->identity().fileId, data.fileId);
    EXPECT_EQ(entry->identity().attributes & attr::kDirectory, data.attributes & attr::kDirectory);
  } while (search->next(data));
  EXPECT_EQ(seen, 2);
}

TEST(Win32FileSystem, RenamesAndDeletesThroughTheHandle) {
  TempFolder temp;
  Win32FileSystem fs;
  const WideString folder = ExtendedLengthPath(Wide(temp.path()));
  temp.file(L"a.txt");
  temp.file(L"taken.txt");
  {
    auto entry = fs.openEntry(folder + u"a.txt", EntryAccess::Change);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->renameTo(folder + u"b.txt"));
    // Never replacing: the entry keeps its name and the other entry stays.
    EXPECT_EQ(entry->renameTo(folder + u"taken.txt").error(), err::kAlreadyExists);
    ASSERT_TRUE(entry->renameTo(folder + u"C.TXT"));
  }
  EXPECT_EQ(GetFileAttributesW((temp.path() + L"a.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(GetFileAttributesW((temp.path() + L"taken.txt").c_str()), INVALID_FILE_ATTRIBUTES);
  {
    auto entry = fs.openEntry(folder + u"C.TXT", EntryAccess::Change);
    ASSERT_TRUE(entry);
    ASSERT_TRUE(entry->markForDeletion());
    // Still there while the handle is open.
    EXPECT_TRUE(fs.openEntry(folder + u"taken.txt", EntryAccess::Change));
  }
  EXPECT_EQ(fs.openEntry(folder + u"C.TXT", EntryAccess::Change).error, err::kFileNotFound);
  // A folder opens like a file.
  CreateDirectoryW((temp.path() + L"dir").c_str(), nullptr);
  auto dir = fs.openEntry(folder + u"dir", EntryAccess::Change);
  ASSERT_TRUE(dir);
  EXPECT_TRUE(dir->identity().attributes & attr::kDirectory);
}

TEST(Win32Scan, FixtureTreeTerminatesThroughTheLoopAndReadsTheUnicodeFolder) {
  Win32FileSystem fs;
  ResultTable table;
  ScanObserver quiet;
  ASSERT_EQ(ScanFolder(fs, Fixture(), ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  bool innerListed = false;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table.text(i, Column::Filename, fs) == "inner2099.txt") {
      innerListed = true;
      EXPECT_EQ(table.text(i, Column::Subfolder, fs), "??\\");
      EXPECT_TRUE(table.exactPath(i) == Fixture() + u"\u65E5\u672C\\inner2099.txt");
      EXPECT_NE(GetFileAttributesW(reinterpret_cast<const wchar_t*>(table.exactPath(i).c_str())),
                INVALID_FILE_ATTRIBUTES);
    }
  }
  EXPECT_TRUE(innerListed);
}

}  // namespace
}  // namespace kestrin
