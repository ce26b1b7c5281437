// The POSIX binding: names and times converted exactly, and the file-system services on real
// files, once with each set of system calls (Linux's own and the portable ones a build with
// KESTRIN_POSIX_PORTABLE uses).
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/time.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "bindings/posix/PosixCodePage.h"
#include "bindings/posix/PosixErrors.h"
#include "bindings/posix/PosixFileSystem.h"
#include "bindings/posix/PosixNames.h"
#include "bindings/posix/PosixTimes.h"
#include "lib/ErrorText.h"
#include "lib/Utf8.h"
#include "scan/FolderScan.h"
#include "scan/ValidityRules.h"
#include "tests/posix/TempTree.h"

namespace kestrin::posix {
namespace {

using testing::StatusOf;
using testing::TempTree;

TEST(PosixNames, EveryNameComesBackByteForByte) {
  struct Case {
    std::string bytes;
    WideString name;  // what the core sees
  } cases[] = {
      {"plain.txt", u"plain.txt"},
      {"caf\xC3\xA9", u"caf\u00E9"},
      {"\xF0\x9F\x93\xB7.jpg", u"\U0001F4F7.jpg"},  // outside the BMP: a surrogate pair
      {"a\\b",
       u"a\xDC5C"
       u"b"},                                             // a backslash is a character of the name
      {"latin1-\xE9t\xE9", u"latin1-\xDCE9t\xDCE9"},      // stray bytes: lone surrogates
      {"\xC3", u"\xDCC3"},                                // a sequence cut short
      {"\xC0\xAF", u"\xDCC0\xDCAF"},                      // an overlong "/"
      {"\xED\xA0\x80", u"\xDCED\xDCA0\xDC80"},            // an encoded surrogate
      {"\xF4\x90\x80\x80", u"\xDCF4\xDC90\xDC80\xDC80"},  // past U+10FFFF
      {"<>:\"|?*", u"<>:\"|?*"},
      {"trail. ", u"trail. "},
  };
  // A listing decodes each of its names into one string: nothing of the name before may stay.
  WideString reused = u"a name longer than every case, left over from the entry before";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes);
    EXPECT_EQ(NameFromBytes(c.bytes), c.name);
    EXPECT_EQ(NameToBytes(c.name), c.bytes);
    NameFromBytes(c.bytes, reused);
    EXPECT_EQ(reused, c.name);
  }
  // Every two-byte name comes back, whatever it holds.
  for (int first = 1; first < 256; ++first) {
    for (int second = 1; second < 256; ++second) {
      if (first == '/' || second == '/') continue;
      const std::string bytes{static_cast<char>(first), static_cast<char>(second)};
      ASSERT_EQ(NameToBytes(NameFromBytes(bytes)), bytes) << first << " " << second;
    }
  }
}

TEST(PosixNames, NamesNoPosixNameCanHoldAreRefused) {
  EXPECT_FALSE(NameToBytes(u"a\\b"));     // the core's separator inside one name
  EXPECT_FALSE(NameToBytes(u"a/b"));      // and POSIX's
  EXPECT_FALSE(NameToBytes(u"a\xD800"));  // a lone high surrogate
  EXPECT_FALSE(NameToBytes(u"a\xDC10"));  // a low one that stands for no byte
  EXPECT_FALSE(NameToBytes(WideString(1, u'\0')));
}

TEST(PosixNames, PathsSplitOnlyAtTheSeparator) {
  EXPECT_EQ(PathFromBytes("/"), u"Z:\\");
  EXPECT_EQ(PathFromBytes("/home//a\\b/"),
            u"Z:\\home\\a\xDC5C"
            u"b");
  EXPECT_EQ(PathToBytes(u"Z:\\home\\a\xDC5C"
                        u"b"),
            "/home/a\\b");
  EXPECT_EQ(PathToBytes(u"\\\\?\\Z:\\home\\a\xDC5C"
                        u"b\\"),
            "/home/a\\b");
  EXPECT_FALSE(PathToBytes(u"Z:\\home\\a/b"));
  EXPECT_EQ(PathToBytes(u"Z:\\"), "/");
  EXPECT_FALSE(PathToBytes(u"C:\\home"));
  EXPECT_FALSE(PathToBytes(u"\\\\?\\UNC\\server\\share"));
  EXPECT_FALSE(PathToBytes(u"Z:home"));
  EXPECT_EQ(UserPath(u"Z:\\x\\\xDCE9"), "/x/\xE9");
}

TEST(PosixTimes, FileTimesConvertExactly) {
  struct Case {
    UnixTime unix;
    std::uint64_t fileTime;
  } cases[] = {
      {{0, 0}, 116'444'736'000'000'000},
      {{1, 100}, 116'444'736'010'000'001},
      {{-11'644'473'600, 0}, 0},  // 1601-01-01
      {{-1, 999'999'900}, 116'444'735'999'999'999},
      {{1'700'000'000, 123'456'700}, 133'444'736'001'234'567},
  };
  for (const Case& c : cases) {
    FileTime out;
    ASSERT_TRUE(FileTimeFromUnix(c.unix, out)) << c.unix.seconds;
    EXPECT_EQ(out.value, c.fileTime);
    EXPECT_EQ(UnixFromFileTime(out), c.unix);
  }
  FileTime out;
  EXPECT_FALSE(FileTimeFromUnix({-11'644'473'601, 0}, out));  // before 1601
  // Nanoseconds below 100 are what a FILETIME cannot hold.
  ASSERT_TRUE(FileTimeFromUnix({5, 199}, out));
  EXPECT_EQ(UnixFromFileTime(out), (UnixTime{5, 100}));
}

TEST(PosixCodePage, ConvertsAsTheWindowsCallsDo) {
  PosixCodePage western(1252);
  ASSERT_TRUE(western.usable());
  PosixFileSystem fs(1252);
  EXPECT_EQ(fs.toAnsi(u"caf\u00E9 \u20AC"), "caf\xE9 \x80");
  EXPECT_EQ(fs.toAnsi(u"\u0142\u221E\U0001F4F7"), "???");  // no best fit; a pair is one "?"
  EXPECT_EQ(fs.toAnsi(u"a\xDCE9"), "a?");
  EXPECT_EQ(fs.toAnsi(u"a\xDC5C"
                      u"b"),
            "a\\b");  // a backslash inside a name shows as itself
  EXPECT_EQ(fs.fromAnsi("caf\xE9 \x80"), u"caf\u00E9 \u20AC");
  PosixFileSystem central(1250);
  EXPECT_EQ(central.toAnsi(u"\u0142"), "\xB3");
  PosixFileSystem japanese(932);
  EXPECT_EQ(japanese.toAnsi(u"\u65E5"), "\x93\xFA");
  // A name of ASCII alone is its own bytes where the code page keeps ASCII, and converted where
  // it does not (EBCDIC).
  EXPECT_EQ(fs.toAnsi(u"photo_1.jpg"), "photo_1.jpg");
  EXPECT_EQ(japanese.toAnsi(u"a\\b~"), "a\\b~");
  PosixFileSystem ebcdic(1140);
  EXPECT_EQ(ebcdic.toAnsi(u"AB1"), "\xC1\xC2\xF1");
  EXPECT_FALSE(PosixCodePage(4242).usable());
  // Windows numbers whose iconv names are not "CP" and the number.
  struct Named {
    std::uint32_t number;
    std::u16string text;
    std::string bytes;
  } named[] = {
      {37, u"A", "\xC1"},         {20127, u"a~", "a~"},       {28591, u"\u00E9", "\xE9"},
      {28605, u"\u20AC", "\xA4"}, {20866, u"\u0416", "\xF6"}, {54936, u"\u20AC", "\xA2\xE3"},
  };
  for (const Named& page : named) {
    SCOPED_TRACE(page.number);
    ASSERT_TRUE(PosixCodePage(page.number).usable());
    EXPECT_EQ(PosixFileSystem(page.number).toAnsi(page.text), page.bytes);
  }
}

TEST(PosixFileSystem, NamesAreComparedAsWindowsComparesThem) {
  PosixFileSystem fs;
  // Each unit's simple upper case: no "SS" for "ß", a surrogate pair and a stray byte as they are.
  EXPECT_EQ(fs.upperCaseUnits(u"\u00E4rger \u00DF \u03C9 \u0444 z\xD83D\xDCF7\xDCE9"),
            u"\u00C4RGER \u00DF \u03A9 \u0424 Z\xD83D\xDCF7\xDCE9");
  VolumeFacts facts;
  ASSERT_TRUE(fs.volumeInformation(u"Z:\\", facts));
  EXPECT_TRUE(facts.foreignNames);
}

TEST(PosixErrors, EveryFailureHasItsReason) {
  PosixSystemMessages messages;
  EXPECT_EQ(ErrorText(static_cast<std::int32_t>(ErrorCode(ENOENT)), messages),
            "No such file or directory (0x00000002)");
  EXPECT_EQ(ErrorText(static_cast<std::int32_t>(ErrorCode(ENOTEMPTY)), messages).substr(0, 19), "Directory not empty");
  EXPECT_EQ(ErrorText(static_cast<std::int32_t>(kBirthTimeNotSettable), messages),
            "The creation time cannot be set on this system (0x00007147)");
}

// The services on real files, with each set of calls.
class PosixFileSystemTest : public ::testing::TestWithParam<SystemCalls*> {
 protected:
  PosixFileSystem fs_{1252, *GetParam()};
  TempTree tree_;
  WideString core(const std::string& relative = "") const { return PathFromBytes(tree_.at(relative)); }
  WideString extended(const std::string& relative = "") const { return u"\\\\?\\" + core(relative); }
};

std::set<WideString> ListedNames(FileSystem& fs, const WideString& folder) {
  std::set<WideString> names;
  FindData data;
  Opened<DirectorySearch> search = fs.findFirst(u"\\\\?\\" + folder + u"\\*.*", data);
  if (!search) return names;
  do names.insert(data.name);
  while (search->next(data));
  return names;
}

TEST_P(PosixFileSystemTest, ListsEveryNameAsItIsAndNeverFollowsALink) {
  ASSERT_TRUE(tree_.file("a\\b"));
  ASSERT_TRUE(tree_.file("bad-\xE9"));
  ASSERT_TRUE(tree_.file("CON.txt"));
  ASSERT_TRUE(tree_.folder("sub"));
  ASSERT_TRUE(tree_.link("sub", "to-sub"));
  EXPECT_EQ(ListedNames(fs_, core()), (std::set<WideString>{u"a\xDC5C"
                                                            u"b",
                                                            u"bad-\xDCE9", u"CON.txt", u"sub", u"to-sub"}));
  FindData data;
  Opened<DirectorySearch> search = fs_.findFirst(extended() + u"\\*.*", data);
  ASSERT_TRUE(search);
  do {
    if (data.name == u"to-sub") EXPECT_EQ(data.attributes, attr::kReparsePoint);
    if (data.name == u"sub") EXPECT_EQ(data.attributes, attr::kDirectory);
  } while (search->next(data));
  EXPECT_EQ(search->endError(), 0u);
  EXPECT_EQ(search->folderId()->fileLow, StatusOf(tree_.path()).st_ino);
  // A link is never read as a folder, and an empty folder is "file not found", as on Windows.
  EXPECT_FALSE(fs_.findFirst(extended("to-sub") + u"\\*.*", data));
  EXPECT_EQ(fs_.findFirst(extended("sub") + u"\\*.*", data).error, err::kFileNotFound);
  EXPECT_EQ(fs_.findFirst(extended("none") + u"\\*.*", data).error, err::kPathNotFound);
}

// A listing reads its entries and their status some at a time: each name comes once, with its
// own status, however many batches the folder takes.
TEST_P(PosixFileSystemTest, EachNameOfALongListingComesOnceWithItsOwnStatus) {
  constexpr int kFiles = 300;
  for (int i = 0; i < kFiles; ++i)
    ASSERT_TRUE(tree_.file("f" + std::to_string(i), std::string(static_cast<std::size_t>(i), 'x')));
  ASSERT_TRUE(tree_.folder("sub"));
  ASSERT_TRUE(tree_.link("f1", "to-f1"));
  std::map<WideString, std::pair<std::uint32_t, std::uint32_t>> listed;  // attributes and size of each name
  FindData data;
  Opened<DirectorySearch> search = fs_.findFirst(extended() + u"\\*.*", data);
  ASSERT_TRUE(search);
  do EXPECT_TRUE(listed.emplace(data.name, std::pair(data.attributes, data.sizeLow)).second) << ToUtf8(data.name);
  while (search->next(data));
  EXPECT_EQ(search->endError(), 0u);
  ASSERT_EQ(listed.size(), std::size_t{kFiles + 2});
  for (int i = 0; i < kFiles; ++i) {
    EXPECT_EQ(listed[NameFromBytes("f" + std::to_string(i))], std::pair(attr::kArchive, static_cast<std::uint32_t>(i)))
        << i;
  }
  EXPECT_EQ(listed[u"sub"].first, attr::kDirectory);
  EXPECT_EQ(listed[u"to-f1"].first, attr::kReparsePoint);
}

// A listing's final path is where its folder lies, a link on the way resolved; so a scan below a
// link reads the folders in it as lying in their parents.
TEST_P(PosixFileSystemTest, AListingTellsWhereItsFolderLiesBelowALinkToo) {
  ASSERT_TRUE(tree_.folder("real"));
  ASSERT_TRUE(tree_.folder("real/sub"));
  ASSERT_TRUE(tree_.folder("real/sub/deeper"));
  ASSERT_TRUE(tree_.file("real/sub/deeper/old"));
  const struct timespec old[2] = {{170'812'800, 0}, {170'812'800, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree_.at("real/sub/deeper/old").c_str(), old, 0), 0);
  ASSERT_TRUE(tree_.link("real", "via"));
  char* resolved = realpath(tree_.at("real/sub").c_str(), nullptr);
  ASSERT_NE(resolved, nullptr);
  const WideString lies = u"\\\\?\\" + PathFromBytes(resolved);
  free(resolved);
  for (const char* way : {"real/sub", "via/sub"}) {
    SCOPED_TRACE(way);
    FindData data;
    const Opened<DirectorySearch> search = fs_.findFirst(extended(way) + u"\\*.*", data);
    ASSERT_TRUE(search);
    EXPECT_EQ(search->finalPath(), lies);
    ResultTable table;
    ScanObserver quiet;
    EXPECT_EQ(ScanFolder(fs_, core(way), ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
    ASSERT_EQ(table.size(), 1u);
    EXPECT_EQ(WideString(table.row(0).name()), u"old");
  }
}

TEST_P(PosixFileSystemTest, ListingTimesAreTheFilesOwn) {
  ASSERT_TRUE(tree_.file("old"));
  const struct timespec times[2] = {{315'532'801, 123'456'700}, {100'000'000, 987'654'300}};
  ASSERT_EQ(utimensat(AT_FDCWD, tree_.at("old").c_str(), times, 0), 0);
  FindData data;
  ASSERT_TRUE(fs_.findFirst(extended() + u"\\*.*", data));
  FileTime access, write;
  ASSERT_TRUE(FileTimeFromUnix({315'532'801, 123'456'700}, access));
  ASSERT_TRUE(FileTimeFromUnix({100'000'000, 987'654'300}, write));
  EXPECT_EQ(data.lastAccess, access);
  EXPECT_EQ(data.lastWrite, write);
  // Without a birth time the listing says so, and the creation is the last write.
  EntryStatus status;
  ASSERT_EQ(GetParam()->status(AT_FDCWD, tree_.at("old").c_str(), status), 0);
  EXPECT_EQ(data.creationKept, status.birth.has_value());
  if (!status.birth) {
    EXPECT_EQ(data.creation, write);
  }
  SystemTime written;
  ASSERT_TRUE(fs_.fileTimeToSystemTime(write, written));
  EXPECT_EQ(written, (SystemTime{1973, 3, 6, 3, 9, 46, 40, 987}));
  FileTime back;
  ASSERT_TRUE(fs_.systemTimeToFileTime(written, back));
  EXPECT_EQ(back.value, write.value - write.value % 10'000);
}

TEST_P(PosixFileSystemTest, TimesAreSetThroughTheConfirmedEntryExactly) {
  ASSERT_TRUE(tree_.file("f"));
  Opened<OpenedEntry> entry = fs_.openEntry(extended("f"), EntryAccess::Times);
  ASSERT_TRUE(entry) << entry.error;
  EXPECT_EQ(entry->identity().fileId, StatusOf(tree_.at("f")).st_ino);
  FileTime creation, access, write;
  ASSERT_TRUE(entry->getTimes(creation, access, write));
  const FileTime newAccess{130'000'000'000'000'001}, newWrite{131'000'000'000'000'009};
  // The creation cannot be set where a birth time is kept; elsewhere it goes with the last write.
  EntryStatus status;
  ASSERT_EQ(GetParam()->status(AT_FDCWD, tree_.at("f").c_str(), status), 0);
  const FileTime newCreation = status.birth ? creation : newWrite;
  ASSERT_TRUE(entry->setTimes(newCreation, newAccess, newWrite));
  const struct stat st = StatusOf(tree_.at("f"));
  EXPECT_EQ(st.st_atim.tv_nsec, 100);
  EXPECT_EQ(st.st_mtim.tv_nsec, 900);
  FileTime c2, a2, w2;
  ASSERT_TRUE(entry->getTimes(c2, a2, w2));
  EXPECT_EQ(a2, newAccess);
  EXPECT_EQ(w2, newWrite);
  if (status.birth) {
    const CallResult refused = entry->setTimes(FileTime{120'000'000'000'000'000}, newAccess, newWrite);
    EXPECT_EQ(refused.error(), kBirthTimeNotSettable);
  }
}

TEST_P(PosixFileSystemTest, RenamesNeverReplaceAndNameBytesExactly) {
  ASSERT_TRUE(tree_.file("one", "1"));
  ASSERT_TRUE(tree_.file("two", "2"));
  ASSERT_TRUE(tree_.folder("dir"));
  ASSERT_TRUE(tree_.folder("taken"));
  {
    Opened<OpenedEntry> one = fs_.openEntry(extended("one"), EntryAccess::Change);
    ASSERT_TRUE(one);
    EXPECT_EQ(one->renameTo(extended("two")).error(), err::kAlreadyExists);
    ASSERT_TRUE(one->renameTo(extended() + u"\\x\xDC5Cy\xDCE9"));
    EXPECT_EQ(one->finalPath(), u"\\\\?\\" + PathFromBytes(tree_.at("x\\y\xE9")));
  }
  EXPECT_EQ(StatusOf(tree_.at("two")).st_size, 1);
  EXPECT_EQ(StatusOf(tree_.at("x\\y\xE9")).st_size, 1);
  Opened<OpenedEntry> dir = fs_.openEntry(extended("dir"), EntryAccess::Change);
  ASSERT_TRUE(dir);
  EXPECT_EQ(dir->renameTo(extended("taken")).error(), err::kAlreadyExists);
  EXPECT_EQ(dir->renameTo(extended("two")).error(), err::kAlreadyExists);
  ASSERT_TRUE(dir->renameTo(extended("dir2")));
  EXPECT_TRUE(S_ISDIR(StatusOf(tree_.at("dir2")).st_mode));
  EXPECT_TRUE(S_ISDIR(StatusOf(tree_.at("taken")).st_mode));
}

// A move cut short between its two steps leaves the file under both names; moving it to either is
// finished by taking the other away. A name held by another file, even one with the same content
// and times, is still refused.
TEST_P(PosixFileSystemTest, AMoveCutShortIsFinishedAndNothingElseIsReplaced) {
  ASSERT_TRUE(tree_.file("half", "data"));
  ASSERT_EQ(link(tree_.at("half").c_str(), tree_.at("whole").c_str()), 0);
  ASSERT_TRUE(tree_.file("copy", "data"));
  {
    Opened<OpenedEntry> half = fs_.openEntry(extended("half"), EntryAccess::Change);
    ASSERT_TRUE(half);
    EXPECT_EQ(half->renameTo(extended("copy")).error(), err::kAlreadyExists);
    ASSERT_TRUE(half->renameTo(extended("whole")));
  }
  EXPECT_EQ(StatusOf(tree_.at("half")).st_mode, 0u);
  EXPECT_EQ(StatusOf(tree_.at("whole")).st_nlink, 1u);
  EXPECT_EQ(StatusOf(tree_.at("copy")).st_size, 4);
}

TEST_P(PosixFileSystemTest, ALinkIsActedOnAsItselfAndAReplacedEntryIsRefused) {
  ASSERT_TRUE(tree_.file("target", "t"));
  ASSERT_TRUE(tree_.link("target", "link"));
  Opened<OpenedEntry> link = fs_.openEntry(extended("link"), EntryAccess::Change);
  ASSERT_TRUE(link);
  EXPECT_EQ(link->identity().attributes, attr::kReparsePoint);
  ASSERT_TRUE(link->renameTo(extended("link2")));
  EXPECT_TRUE(S_ISLNK(StatusOf(tree_.at("link2")).st_mode));
  EXPECT_TRUE(S_ISREG(StatusOf(tree_.at("target")).st_mode));

  // The entry opened is swapped for another of the same name: nothing is done to the newcomer.
  ASSERT_TRUE(tree_.file("swapped", "old"));
  Opened<OpenedEntry> swapped = fs_.openEntry(extended("swapped"), EntryAccess::Change);
  ASSERT_TRUE(swapped);
  ASSERT_EQ(rename(tree_.at("swapped").c_str(), tree_.at("moved").c_str()), 0);
  ASSERT_TRUE(tree_.file("swapped", "new"));
  EXPECT_FALSE(swapped->renameTo(extended("other")));
  EXPECT_FALSE(swapped->markForDeletion());
  EXPECT_EQ(StatusOf(tree_.at("swapped")).st_size, 3);
  EXPECT_EQ(StatusOf(tree_.at("other")).st_mode, 0u);
}

TEST_P(PosixFileSystemTest, JournalFilesAreNeverWrittenOver) {
  Opened<AppendFile> file = fs_.createNewFile(extended("journal.txt"));
  ASSERT_TRUE(file);
  ASSERT_TRUE(file->append("line\r\n"));
  ASSERT_TRUE(file->flush());
  EXPECT_EQ(fs_.createNewFile(extended("journal.txt")).error, err::kFileExists);
  std::string bytes;
  ASSERT_TRUE(fs_.readFile(extended("journal.txt"), 100, bytes));
  EXPECT_EQ(bytes, "line\r\n");
  EXPECT_EQ(fs_.readFile(extended("journal.txt"), 3, bytes).error(), err::kFileTooLarge);
  EXPECT_TRUE(fs_.createFolder(extended("made")));
  EXPECT_TRUE(fs_.createFolder(extended("made")));
  EXPECT_FALSE(fs_.createFolder(extended("journal.txt")));
  EXPECT_TRUE(fs_.findEntry(extended("journal.txt")));
  EXPECT_FALSE(fs_.findEntry(extended("nothing")));
}

TEST_P(PosixFileSystemTest, FullPathsAreResolvedByTheTextAlone) {
  EXPECT_EQ(fs_.fullPath(u"Z:\\a\\.\\b\\..\\c. "), u"Z:\\a\\c. ");
  EXPECT_EQ(fs_.fullPath(u"Z:\\..\\"), u"Z:\\");
  EXPECT_FALSE(fs_.fullPath(u"C:\\a"));
  ASSERT_TRUE(tree_.folder("real"));
  ASSERT_TRUE(tree_.link("real", "via"));
  EXPECT_EQ(fs_.finalPath(extended("via")), fs_.finalPath(extended("real")));
  VolumeFacts facts;
  EXPECT_TRUE(fs_.volumeInformation(u"Z:\\", facts));
  EXPECT_EQ(facts.maxComponentLength, 255u);
  EXPECT_FALSE(fs_.volumeInformation(u"C:\\", facts));
}

// A folder on this machine's disk is local to either set of calls; one on a network or FUSE mount
// (the folder the latency file system's test mounts, given as KESTRIN_REMOTE_FOLDER) is remote to
// Linux's calls, and unknown to the portable ones, which have no way to tell on Linux.
TEST_P(PosixFileSystemTest, AFolderIsRemoteOnANetworkOrFuseMountOnly) {
  const bool native = GetParam() == &NativeCalls();
  const std::optional<bool> local = native ? std::optional<bool>(false) : std::nullopt;
  EXPECT_EQ(fs_.remoteFolder(core()), local);
  EXPECT_EQ(fs_.remoteFolder(extended("")), local);
  EXPECT_EQ(fs_.remoteFolder(core("nothing-here")), std::nullopt);
  const auto facts = ProbeVolume(fs_, core());
  ASSERT_TRUE(facts.has_value());
  EXPECT_FALSE(facts->remote);
  const char* mounted = getenv("KESTRIN_REMOTE_FOLDER");
  if (!mounted || !*mounted) GTEST_SKIP() << "no remote folder given (KESTRIN_REMOTE_FOLDER)";
  const WideString remote = PathFromBytes(mounted);
  EXPECT_EQ(fs_.remoteFolder(remote), native ? std::optional<bool>(true) : std::nullopt);
  const auto remoteFacts = ProbeVolume(fs_, remote);
  ASSERT_TRUE(remoteFacts.has_value());
  EXPECT_EQ(remoteFacts->remote, native);
  // So a scan there keeps more reads in flight by default than on the local disk.
  if (native) EXPECT_GT(ReadsInFlightFor(*remoteFacts), ReadsInFlightFor(*facts));
}

INSTANTIATE_TEST_SUITE_P(Calls, PosixFileSystemTest, ::testing::Values(&NativeCalls(), &PortableCalls()),
                         [](const auto& info) { return std::string(info.param->kind()); });

}  // namespace
}  // namespace kestrin::posix
