// The folder scan against the in-memory file system: the walk, the judgement, and the row texts.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;
using testing::W;

// Records what the scan tells a front end.
class Recorder final : public ScanObserver {
 public:
  void scanStarted(const WideString& root) override { events.push_back("start " + Narrow(root)); }
  void folderStarted(const ResultFolder& folder) override { events.push_back("folder " + folder.ansi); }
  void folderNotRead(const WideString& path, std::uint32_t error) override {
    events.push_back("not read " + Narrow(path) + " " + std::to_string(error));
  }
  void rowAdded(std::size_t index) override { events.push_back("row " + std::to_string(index)); }
  void folderListed() override { ++foldersListed; }
  void pump() override { ++pumps; }

  std::vector<std::string> folders() const {
    std::vector<std::string> out;
    for (const auto& e : events) {
      if (e.rfind("folder ", 0) == 0) out.push_back(e.substr(7));
    }
    return out;
  }

  static std::string Narrow(const WideString& text) { return std::string(text.begin(), text.end()); }

  std::vector<std::string> events;
  int foldersListed = 0;
  int pumps = 0;
};

class FolderScanTest : public ::testing::Test {
 protected:
  FolderScanTest() { fs.addVolume(u"C:\\"); }

  ScanOutcome scan(const char* folder, ScanOptions options = {}) {
    return ScanFolder(fs, W(folder), options, table, recorder);
  }
  std::vector<std::string> rowTexts(std::size_t row) {
    std::vector<std::string> texts;
    for (int c = 0; c < kColumnCount; ++c) texts.push_back(table.text(row, static_cast<Column>(c), fs));
    return texts;
  }
  std::string cell(std::size_t row, Column column) { return table.text(row, column, fs); }
  std::vector<std::string> listedNames() {
    std::vector<std::string> names;
    for (std::size_t i = 0; i < table.size(); ++i)
      names.push_back(cell(i, Column::Subfolder) + cell(i, Column::Filename));
    return names;
  }
  // A file whose only fault is a last-write time in 2099.
  FakeFileSystem::Entry& brokenFile(const char* path) {
    auto& file = fs.addFile(W(path));
    file.lastWrite = MakeFileTime(2099, 1, 1);
    return file;
  }

  FakeFileSystem fs;
  ResultTable table;
  Recorder recorder;
};

TEST_F(FolderScanTest, WalksDepthFirstWithSiblingsInSearchOrder) {
  brokenFile("C:\\Data\\top.txt");
  brokenFile("C:\\Data\\A\\a.txt");
  brokenFile("C:\\Data\\A\\A1\\a1.txt");
  brokenFile("C:\\Data\\A\\A2\\a2.txt");
  brokenFile("C:\\Data\\B\\b.txt");
  fs.addFile(u"C:\\Data\\A\\fine.txt");

  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(recorder.folders(), (std::vector<std::string>{"", "A\\", "A\\A1\\", "A\\A2\\", "B\\"}));
  EXPECT_EQ(listedNames(),
            (std::vector<std::string>{"top.txt", "A\\a.txt", "A\\A1\\a1.txt", "A\\A2\\a2.txt", "B\\b.txt"}));
  EXPECT_EQ(table.root(), u"C:\\Data\\");
  EXPECT_EQ(fs.searchedPatterns().front(), u"\\\\?\\C:\\Data\\*.*");
  EXPECT_EQ(fs.searchedPatterns()[2], u"\\\\?\\C:\\Data\\A\\A1\\*.*");
  EXPECT_EQ(table.exactPath(2), u"C:\\Data\\A\\A1\\a1.txt");
  EXPECT_EQ(recorder.events.front(), "start C:\\Data\\");
}

TEST_F(FolderScanTest, RootsAndPatterns) {
  fs.addVolume(u"\\\\nas\\share\\");
  brokenFile("\\\\nas\\share\\dir\\x.txt");
  brokenFile("C:\\y.txt");

  EXPECT_EQ(scan("\\\\nas\\share\\dir"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(table.root(), u"\\\\nas\\share\\dir\\");
  EXPECT_EQ(fs.searchedPatterns().back(), u"\\\\?\\UNC\\nas\\share\\dir\\*.*");

  // A folder text that already ends in a backslash keeps it single.
  EXPECT_EQ(scan("C:\\"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(table.root(), u"C:\\");
  EXPECT_EQ(fs.searchedPatterns().back(), u"\\\\?\\C:\\*.*");
}

TEST_F(FolderScanTest, DotEntriesAreNeverRowsNorQueued) {
  auto& folder = fs.addFolder(u"C:\\Data\\Sub");
  folder.lastWrite = MakeFileTime(1970, 1, 1);  // "." and ".." of Sub carry this broken date
  fs.addFile(u"C:\\Data\\Sub\\fine.txt");

  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Sub"}));  // Sub itself, seen from Data
  EXPECT_EQ(recorder.folders(), (std::vector<std::string>{"", "Sub\\"}));
}

TEST_F(FolderScanTest, EachRuleListsAnEntryByItself) {
  struct Case {
    const char* what;
    std::function<void(FakeFileSystem::Entry&)> breakIt;
    ScanOptions options;
    bool listed;
  };
  const Case cases[] = {
      {"a sound entry", [](auto&) {}, {}, false},
      {"a stamp that does not convert", [](auto& e) { e.creation = FileTime{0x8000'0000'0000'0000ull}; }, {}, true},
      {"modified in a later year", [](auto& e) { e.lastWrite = MakeFileTime(2027, 1, 1); }, {}, true},
      {"created before 1980", [](auto& e) { e.creation = MakeFileTime(1979, 12, 31, 23, 59, 59, 999); }, {}, true},
      {"last access before 1980", [](auto& e) { e.lastAccess = MakeFileTime(1975, 5, 5); }, {}, true},
      {"last access before 1980, check off",
       [](auto& e) { e.lastAccess = MakeFileTime(1975, 5, 5); },
       {true, false, false},
       false},
      {"last access that does not convert, check off",
       [](auto& e) { e.lastAccess = FileTime{0xFFFF'FFFF'FFFF'FFFFull}; },
       {true, false, false},
       true},
      {"a Unicode name, option on", [](auto& e) { e.name = u"\u65E5.txt"; }, {true, true, true}, true},
      {"a Unicode name, option off", [](auto& e) { e.name = u"\u65E5.txt"; }, {}, false},
      {"a tab in the name", [](auto& e) { e.name = u"a\tb.txt"; }, {}, true},
      {"a no-break space in the name", [](auto& e) { e.name = u"a\u00A0b.txt"; }, {}, true},
      {"byte 127 and 255 are fine", [](auto& e) { e.name = u"a\u007F\u00FF.txt"; }, {}, false},
      {"a name longer than the volume allows", [](auto& e) { e.name = WideString(256, u'n'); }, {}, true},
      {"a name exactly as long as allowed", [](auto& e) { e.name = WideString(255, u'n'); }, {}, false},
      {"a name ending with a dot", [](auto& e) { e.name = u"abc."; }, {}, true},
      {"a name ending with a blank", [](auto& e) { e.name = u"abc "; }, {}, true},
      {"a device name", [](auto& e) { e.name = u"nul"; }, {}, true},
      {"a device name with an extension, mixed case", [](auto& e) { e.name = u"Lpt9.tar.gz"; }, {}, true},
      {"a name beginning with a dot", [](auto& e) { e.name = u".hidden"; }, {}, false},
      {"a longer name that begins like a device", [](auto& e) { e.name = u"CONSOLE.txt"; }, {}, false},
      {"COM10", [](auto& e) { e.name = u"COM10.txt"; }, {}, false},
      {"a device name after another letter", [](auto& e) { e.name = u"xCON.txt"; }, {}, false},
      {"a device name with a character after it", [](auto& e) { e.name = u"aux_.txt"; }, {}, false},
  };
  for (const auto& c : cases) {
    FakeFileSystem local;
    local.addVolume(u"C:\\");
    c.breakIt(local.addFile(u"C:\\Data\\file.txt"));
    ResultTable rows;
    Recorder quiet;
    const auto outcome = ScanFolder(local, u"C:\\Data", c.options, rows, quiet);
    EXPECT_EQ(outcome, c.listed ? ScanOutcome::ProblemsListed : ScanOutcome::NoProblems) << c.what;
    EXPECT_EQ(rows.size(), c.listed ? 1u : 0u) << c.what;
  }
}

TEST_F(FolderScanTest, FullRowTexts) {
  auto& file = fs.addFile(u"C:\\Data\\report\tfinal.txt", 1024);
  file.lastWrite = MakeFileTime(2006, 3, 5, 14, 7, 9);
  file.creation = MakeFileTime(2099, 1, 1);
  file.lastAccess = MakeFileTime(2007, 1, 1, 0, 30);
  file.attributes = attr::kArchive | attr::kHidden;
  file.shortName = u"REPORT~1.TXT";
  auto& folder = fs.addFolder(u"C:\\Data\\Sub");
  folder.attributes = attr::kDirectory | attr::kSystem | attr::kHidden;
  folder.lastWrite = FileTime{0x8000'0000'0000'0000ull};
  auto& invalidSize = brokenFile("C:\\Data\\Sub\\huge.bin");
  invalidSize.sizeHigh = 0x8000'0000u;
  invalidSize.attributes = 0;

  scan("C:\\Data");
  ASSERT_EQ(table.size(), 3u);
  EXPECT_EQ(rowTexts(0), (std::vector<std::string>{"report\tfinal.txt", "", "1.01 KB", "05-Mar-2006 02:07:09 pm",
                                                   "Invalid", "01-Jan-2007 12:30:00 am", "AH", "REPORT~1.TXT",
                                                   "Invalid or invisible characters in name."}));
  EXPECT_EQ(rowTexts(1), (std::vector<std::string>{"Sub", "", "Folder", "Invalid", "01-Jun-2005 12:00:00 pm",
                                                   "01-Jun-2005 12:00:00 pm", "DSH", "", ""}));
  EXPECT_EQ(rowTexts(2), (std::vector<std::string>{"huge.bin", "Sub\\", "Invalid", "Invalid", "01-Jun-2005 12:00:00 pm",
                                                   "01-Jun-2005 12:00:00 pm", "", "", ""}));
  EXPECT_EQ(recorder.foldersListed, 1);
}

// A file system that keeps no creation time: the Created column says so whatever the value read
// (the last write, in the POSIX binding), and the value lists nothing by itself.
TEST_F(FolderScanTest, ACreationTheFileSystemDoesNotKeepIsNeitherShownNorJudged) {
  const FileTime noCalendar{0x8000'0000'0000'0000ull};
  const struct {
    const char* path;
    bool broken;  // a last write in 2099
    FileTime creation;
    bool creationKept;
  } entries[] = {
      {"C:\\Data\\new.txt", true, MakeFileTime(2099, 1, 1), false},
      {"C:\\Data\\odd.txt", true, noCalendar, false},
      {"C:\\Data\\old-creation.txt", false, MakeFileTime(1975, 1, 1), false},
      {"C:\\Data\\no-calendar.txt", false, noCalendar, false},
      {"C:\\Data\\kept.txt", true, MakeFileTime(1975, 1, 1), true},
  };
  for (const auto& e : entries) {
    auto& file = e.broken ? brokenFile(e.path) : fs.addFile(W(e.path));
    file.creation = e.creation;
    file.creationKept = e.creationKept;
  }

  scan("C:\\Data");
  ASSERT_EQ(listedNames(), (std::vector<std::string>{"new.txt", "odd.txt", "kept.txt"}));
  const std::vector<std::string> created{"Not kept", "Not kept", "Invalid"};
  for (std::size_t row = 0; row < 3; ++row) {
    EXPECT_EQ(cell(row, Column::Modified), "Invalid") << row;
    EXPECT_EQ(cell(row, Column::Created), created[row]) << row;
    EXPECT_EQ(cell(row, Column::Notes), "") << row;
  }
}

TEST_F(FolderScanTest, LastAccessColumnShowsInvalidEvenWithTheCheckOff) {
  auto& file = brokenFile("C:\\Data\\old.txt");
  file.lastAccess = MakeFileTime(1975, 1, 1);
  auto& quiet = fs.addFile(u"C:\\Data\\accessed-long-ago.txt");
  quiet.lastAccess = MakeFileTime(1975, 1, 1);

  scan("C:\\Data", ScanOptions{true, false, false});
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(cell(0, Column::Filename), "old.txt");
  EXPECT_EQ(cell(0, Column::LastAccess), "Invalid");
}

TEST_F(FolderScanTest, NotesForBadCharactersLengthAndBoth) {
  fs.addVolume(u"D:\\", VolumeFacts{12, kCasePreservedNames});
  fs.addFile(u"D:\\x\\a\tb.txt");           // bad characters only
  fs.addFile(u"D:\\x\\much-too-long.txt");  // too long only
  fs.addFile(u"D:\\x\\bad\ttoo-long.txt");  // both
  fs.addFile(W("D:\\x\\\u65E5.txt"));       // listed for "?" only

  scan("D:\\x", ScanOptions{true, true, true});
  ASSERT_EQ(table.size(), 4u);
  EXPECT_EQ(cell(0, Column::Notes), "Invalid or invisible characters in name.");
  EXPECT_EQ(cell(1, Column::Notes), "Name is more than 12 characters long.");
  EXPECT_EQ(cell(2, Column::Notes), "Invalid or invisible characters in name.  Name is more than 12 characters long.");
  EXPECT_EQ(cell(3, Column::Filename), "?.txt");
  EXPECT_EQ(cell(3, Column::Notes), "");
}

TEST_F(FolderScanTest, NotesOfNamesWindowsCannotOpenComeBetweenTheCharacterAndLengthNotes) {
  fs.addVolume(u"D:\\", VolumeFacts{12, kCasePreservedNames});
  fs.addFile(u"D:\\x\\abc.");
  fs.addFile(u"D:\\x\\CON.txt");
  fs.addFile(u"D:\\x\\nul. ");
  fs.addFile(u"D:\\x\\aux\tb.");
  fs.addFile(u"D:\\x\\com1.too-long.txt");
  fs.addFile(u"D:\\x\\LPT2\t.too-long. ");
  fs.addFolder(u"D:\\x\\dir ");

  scan("D:\\x");
  const std::string chars = "Invalid or invisible characters in name.";
  const std::string ends = "Name ends with a blank or a dot.";
  const std::string device = "Name is reserved for a device.";
  const std::string length = "Name is more than 12 characters long.";
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"abc.", ends},
      {"CON.txt", device},
      {"nul. ", ends + "  " + device},
      {"aux\tb.", chars + "  " + ends},  // "aux\tb" is no device base: the tab is part of it
      {"com1.too-long.txt", device + "  " + length},
      {"LPT2\t.too-long. ", chars + "  " + ends + "  " + length},
      {"dir ", ends},
  };
  ASSERT_EQ(table.size(), expected.size());
  for (std::size_t row = 0; row < expected.size(); ++row) {
    EXPECT_EQ(cell(row, Column::Filename), expected[row].first);
    EXPECT_EQ(cell(row, Column::Notes), expected[row].second) << expected[row].first;
  }
  EXPECT_EQ(recorder.folders(), (std::vector<std::string>{"", "dir \\"})) << "a folder with such a name is read";
}

TEST_F(FolderScanTest, CaseFoldingVolumeJudgesLowercaseLetters) {
  fs.addVolume(u"F:\\", VolumeFacts{255, 0});
  fs.addFile(u"F:\\README.TXT");
  fs.addFile(u"F:\\ReadMe.txt");
  fs.addFile(u"C:\\Data\\ReadMe.txt");

  scan("F:\\");
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"ReadMe.txt"}));
  EXPECT_EQ(cell(0, Column::Notes), "Invalid or invisible characters in name.");

  scan("C:\\Data");
  EXPECT_TRUE(table.empty());
}

// In a code page of several bytes a character, 0xA0 and "a" to "z" are trail bytes of ordinary
// characters, and a name takes more bytes than the volume counts units.
TEST_F(FolderScanTest, NamesInACodePageOfSeveralBytesAreJudgedByTheirCharacters) {
  struct Case {
    std::uint32_t codePage;
    std::vector<WideString> ordinary, listed;  // file names, all with valid times
  };
  const Case cases[] = {
      {932,
       {u"\u3042\u3057\u305F.JPG", u"\u30E3\u8868.TXT", WideString(200, u'\u3042') + u".JPG"},
       {u"\u3042\t.JPG", u"\u3042\u00A0.JPG", u"\u3042.jpg"}},  // the last: a lowercase letter
      {65001, {u"VOIL\u00C0.TXT", u"\u0420.TXT"}, {u"NB\u00A0SPACE.TXT", u"TAB\tNAME.TXT"}},
  };
  for (const Case& c : cases) {
    FakeFileSystem mbcs;
    mbcs.useCodePage(c.codePage);
    mbcs.addVolume(u"F:\\", VolumeFacts{255, 0});  // folds case
    for (const WideString& name : c.ordinary) mbcs.addFile(u"F:\\" + name);
    for (const WideString& name : c.listed) mbcs.addFile(u"F:\\" + name);
    ResultTable found;
    ScanFolder(mbcs, u"F:\\", ScanOptions{}, found, recorder);
    std::vector<WideString> names;
    for (std::size_t i = 0; i < found.size(); ++i) names.emplace_back(found.row(i).name());
    std::sort(names.begin(), names.end());
    std::vector<WideString> expected = c.listed;
    std::sort(expected.begin(), expected.end());
    std::string shown;
    for (const WideString& name : names) shown += mbcs.toAnsi(name) + " | ";
    EXPECT_TRUE(names == expected) << c.codePage << ": " << shown;
  }
}

TEST_F(FolderScanTest, SubfolderThatCannotBeListedIsSkippedAndReported) {
  brokenFile("C:\\Data\\Locked\\secret.txt");
  brokenFile("C:\\Data\\Locked\\Below\\deeper.txt");
  brokenFile("C:\\Data\\Open\\visible.txt");
  fs.failOn(FakeFileSystem::Op::FindFirst, u"C:\\Data\\Locked\\", err::kAccessDenied);

  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Open\\visible.txt"}));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start C:\\Data\\", "folder ", "folder Locked\\",
                                                       "not read C:\\Data\\Locked\\ 5", "folder Open\\", "row 0"}));
}

TEST_F(FolderScanTest, ListingThatBreaksOffIsReportedAfterWhatWasRead) {
  fs.setDotEntries(false);
  brokenFile("C:\\Data\\Flaky\\first.txt");
  brokenFile("C:\\Data\\Flaky\\second.txt");
  brokenFile("C:\\Data\\Open\\visible.txt");
  constexpr std::uint32_t kNetworkNameDeleted = 64;
  fs.failOn(FakeFileSystem::Op::FindNext, u"C:\\Data\\Flaky\\", kNetworkNameDeleted);

  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Flaky\\first.txt", "Open\\visible.txt"}));
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start C:\\Data\\", "folder ", "folder Flaky\\", "row 0",
                                                       "not read C:\\Data\\Flaky\\ 64", "folder Open\\", "row 1"}));
}

TEST_F(FolderScanTest, ScannedFolderThatCannotBeListedIsRefusedAndChangesNothing) {
  brokenFile("C:\\Other\\x.txt");
  fs.addFolder(u"C:\\Locked");
  fs.failOn(FakeFileSystem::Op::FindFirst, u"C:\\Locked\\", err::kAccessDenied);
  struct Case {
    const char* folder;
    const char* heard;
  };
  const Case cases[] = {
      {"C:\\Missing", "not read C:\\Missing\\ 3"},
      {"C:\\Other\\x.txt", "not read C:\\Other\\x.txt\\ 3"},  // a file is no folder
      {"C:\\Locked", "not read C:\\Locked\\ 5"},
  };
  for (const Case& c : cases) {
    scan("C:\\Other");
    ASSERT_EQ(table.size(), 1u);
    recorder.events.clear();

    EXPECT_EQ(scan(c.folder), ScanOutcome::InvalidFolder) << c.folder;
    EXPECT_EQ(recorder.events, std::vector<std::string>{c.heard}) << c.folder;
    EXPECT_EQ(table.size(), 1u) << c.folder;
    EXPECT_EQ(table.root(), u"C:\\Other\\") << c.folder;
  }
}

TEST_F(FolderScanTest, VolumeRootWithNoEntryIsReadAsEmpty) {
  // A folder always lists "." and ".."; a volume root lists nothing at all when it is empty, and
  // the search then answers "file not found".
  fs.addVolume(u"E:\\");
  EXPECT_EQ(scan("E:\\"), ScanOutcome::NoProblems);
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start E:\\", "folder "}));
}

TEST_F(FolderScanTest, FolderTextIsResolvedAsTheSystemResolvesAPath) {
  brokenFile("C:\\Data\\Photos\\x.jpg");
  brokenFile("C:\\Data\\Photos\\2006\\y.jpg");
  fs.addFolder(u"C:\\Data\\sub");
  for (const char* folder :
       {"C:\\Data\\sub\\..\\Photos", "C:\\Data\\Photos\\.", "C:\\Data\\Photos ", "C:\\Data\\Photos. .",
        "C:\\Data/Photos", "C:\\Data\\\\Photos\\", "C:\\..\\Data\\Photos"}) {
    recorder.events.clear();
    EXPECT_EQ(scan(folder), ScanOutcome::ProblemsListed) << folder;
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"x.jpg", "2006\\y.jpg"})) << folder;
    EXPECT_EQ(table.root(), u"C:\\Data\\Photos\\") << folder;
    EXPECT_EQ(recorder.events.front(), "start C:\\Data\\Photos\\") << folder;
    EXPECT_EQ(fs.searchedPatterns().back(), u"\\\\?\\C:\\Data\\Photos\\2006\\*.*") << folder;
  }

  fs.addVolume(u"\\\\nas\\share\\");
  brokenFile("\\\\nas\\share\\dir\\z.txt");
  EXPECT_EQ(scan("\\\\nas\\share\\other\\..\\dir"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(table.root(), u"\\\\nas\\share\\dir\\");

  // The probe's own rules come first: a drive letter and colon without the backslash is refused
  // before it could be resolved against a current folder.
  for (const char* folder : {"C:Data\\Photos", "C:", "C:/Data/Photos"}) {
    EXPECT_EQ(scan(folder), ScanOutcome::InvalidFolder) << folder;
  }
  EXPECT_EQ(table.root(), u"\\\\nas\\share\\dir\\");

  fs.failOn(FakeFileSystem::Op::FullPath, u"", 206);
  EXPECT_EQ(scan("C:\\Data\\Photos"), ScanOutcome::InvalidFolder);
  EXPECT_EQ(table.root(), u"\\\\nas\\share\\dir\\");
}

TEST_F(FolderScanTest, InvalidFolderChangesNothing) {
  brokenFile("C:\\Data\\x.txt");
  scan("C:\\Data");
  recorder.events.clear();

  for (const char* folder : {"", "Data", "C:", "C:Data", "Q:\\", "\\\\nas"}) {
    EXPECT_EQ(scan(folder), ScanOutcome::InvalidFolder) << folder;
  }
  EXPECT_TRUE(recorder.events.empty());
  EXPECT_EQ(table.size(), 1u);
  EXPECT_EQ(table.root(), u"C:\\Data\\");
}

TEST_F(FolderScanTest, WithoutSubfoldersTheyAreJudgedButNotRead) {
  auto& sub = fs.addFolder(u"C:\\Data\\Sub");
  sub.lastWrite = MakeFileTime(2099, 1, 1);
  brokenFile("C:\\Data\\Sub\\inside.txt");

  scan("C:\\Data", ScanOptions{false, false, true});
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"Sub"}));
  EXPECT_EQ(cell(0, Column::Size), "Folder");
  EXPECT_EQ(recorder.folders(), (std::vector<std::string>{""}));
}

TEST_F(FolderScanTest, UnicodeSubfolderIsReadUnderItsExactName) {
  brokenFile("C:\\Data\\\u65E5\u672C\\inside.txt");
  scan("C:\\Data");
  ASSERT_EQ(table.size(), 1u);
  EXPECT_EQ(cell(0, Column::Subfolder), "??\\");
  EXPECT_EQ(table.exactPath(0), W("C:\\Data\\\u65E5\u672C\\inside.txt"));
}

TEST_F(FolderScanTest, UnicodeFolderTextIsScannedExactly) {
  brokenFile("C:\\\u65E5\u672C\\inside.txt");
  EXPECT_EQ(scan("C:\\\u65E5\u672C"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(table.exactPath(0), W("C:\\\u65E5\u672C\\inside.txt"));
}

// A link made in the fake, and the entry it leads to.
struct LinkCase {
  const char* link;
  const char* target;
};

// A link inside the scanned folder is an entry of its folder: judged and listed like any other,
// never walked into, wherever it leads.
TEST_F(FolderScanTest, LinksAreListedNeverFollowed) {
  brokenFile("C:\\Data\\A\\a.txt");
  brokenFile("C:\\Data\\Z\\z.txt");
  brokenFile("C:\\Elsewhere\\e.txt");
  fs.addVolume(u"D:\\");
  brokenFile("D:\\shm\\d.txt");
  const LinkCase kLinks[] = {
      {"C:\\Data\\A\\Up", "C:\\Data"},     // to an ancestor
      {"C:\\Data\\B", "C:\\Data\\A"},      // to a sibling read before it
      {"C:\\Data\\M", "C:\\Data\\Z"},      // to a sibling read after it
      {"C:\\Data\\Out", "C:\\Elsewhere"},  // to a folder outside the scanned one
      {"C:\\Data\\Shm", "D:\\shm"},        // to another volume
      {"C:\\Data\\Z\\Root", "D:\\"},       // to another volume's root
  };
  for (const auto& link : kLinks) fs.addLink(W(link.link), W(link.target)).lastWrite = MakeFileTime(2099, 1, 1);

  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(),
            (std::vector<std::string>{"B", "M", "Out", "Shm", "A\\a.txt", "A\\Up", "Z\\z.txt", "Z\\Root"}));
  for (const std::string& event : recorder.events) EXPECT_EQ(event.rfind("not read", 0), std::string::npos) << event;
  // Each folder was asked where it is, once, through the handle it would be read by. Who it is,
  // only the scanned folder was asked: each of the others read showed it in its own listing.
  EXPECT_EQ(fs.finalPathQueries(), 3 + 6);
  EXPECT_EQ(fs.folderIdQueries(), 1);
}

// A folder's listing shows who it is where its "." entry carries the ID its parent listed it
// with; where it does not, the handle is asked. Either way every folder is read, once.
TEST_F(FolderScanTest, AFolderIsAskedWhoItIsOnlyWhereItsListingDoesNotShowIt) {
  brokenFile("C:\\Data\\A\\a.txt");
  brokenFile("C:\\Data\\A\\A1\\a1.txt");
  brokenFile("C:\\Data\\B\\b.txt");
  struct Case {
    const char* listing;
    bool dotEntries;
    std::optional<std::uint64_t> dotEntryId;
    int handlesAsked;
  };
  const Case kCases[] = {
      {"\".\" with the folder's ID", true, std::nullopt, 1},
      {"no \".\"", false, std::nullopt, 4},
      {"\".\" with another ID", true, 9999, 4},
      {"\".\" with an ID that tells nothing", true, 0, 4},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.listing);
    fs.setDotEntries(c.dotEntries);
    fs.setDotEntryId(c.dotEntryId);
    const int askedBefore = fs.folderIdQueries();
    recorder.events.clear();
    EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
    EXPECT_EQ(listedNames(), (std::vector<std::string>{"A\\a.txt", "A\\A1\\a1.txt", "B\\b.txt"}));
    EXPECT_EQ(recorder.folders(), (std::vector<std::string>{"", "A\\", "A\\A1\\", "B\\"}));
    EXPECT_EQ(fs.folderIdQueries() - askedBefore, c.handlesAsked);
  }
}

// Wine shows a link to a folder as a folder with its target's ID and no reparse mark: the final
// path of the folder read, which is not its parent's with its name added, tells, and nothing
// beyond the link is read. Without final paths, a link that closes a cycle still shows.
TEST_F(FolderScanTest, LinksThatLookLikeFoldersAreNotRead) {
  brokenFile("C:\\Data\\A\\a.txt");
  brokenFile("C:\\Elsewhere\\e.txt");
  fs.addVolume(u"D:\\");
  brokenFile("D:\\shm\\d.txt");
  const LinkCase kLinks[] = {
      {"C:\\Data\\A\\Up", "C:\\Data"},
      {"C:\\Data\\B", "C:\\Data\\A"},
      {"C:\\Data\\Out", "C:\\Elsewhere"},
      {"C:\\Data\\Shm", "D:\\shm"},
  };
  for (const auto& link : kLinks) {
    FakeFileSystem::Entry& entry = fs.addLink(W(link.link), W(link.target));
    entry.attributes = attr::kDirectory;
    entry.id = fs.find(W(link.target))->id;
  }
  const std::string notReached = " " + std::to_string(err::kLinkNotReached);

  scan("C:\\Data");
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"A\\a.txt"}));
  EXPECT_EQ(std::count_if(recorder.events.begin(), recorder.events.end(),
                          [&](const std::string& e) { return e.ends_with(notReached); }),
            4);
  EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "not read C:\\Data\\Shm\\" + notReached),
            recorder.events.end());

  // Without final paths only the IDs of the way tell: the link back up is not read again.
  fs.failOn(FakeFileSystem::Op::FinalPath, u"", err::kAccessDenied);
  recorder.events.clear();
  scan("C:\\Data");
  EXPECT_NE(std::find(recorder.events.begin(), recorder.events.end(), "not read C:\\Data\\A\\Up\\" + notReached),
            recorder.events.end());
}

// Folder identities that collide or tell nothing, on a system that gives no final paths: every
// folder is still read once, and a folder that leads back up the tree still ends the walk.
class FolderIdentityTest : public FolderScanTest {
 protected:
  // C:\Data with ordinary folders two deep, and a folder that is a link back to it, as Wine shows
  // one.
  FolderIdentityTest() {
    brokenFile("C:\\Data\\A\\a.txt");
    brokenFile("C:\\Data\\A\\A1\\a1.txt");
    brokenFile("C:\\Data\\B\\b.txt");
    fs.addLink(u"C:\\Data\\B\\Up", u"C:\\Data").attributes = attr::kDirectory;
    fs.failOn(FakeFileSystem::Op::FinalPath, u"", err::kAccessDenied);
  }
  void setEveryId(std::uint64_t id) {
    fs.forEachEntry([&](FakeFileSystem::Entry& entry) { entry.id = id; });
  }
  const std::vector<std::string> kEveryRow{"A\\a.txt", "A\\A1\\a1.txt", "B\\b.txt"};
};

TEST_F(FolderIdentityTest, TheTargetsIdOnTheWayEndsTheWalk) {
  // Wine lists the link with its target's ID; a serial of 0 cannot tell volumes apart, so only a
  // match on the way counts there, which is enough to end the walk.
  fs.find(u"C:\\Data\\B\\Up")->id = fs.find(u"C:\\Data")->id;
  for (const std::uint64_t serial : {std::uint64_t{1}, std::uint64_t{0}}) {
    fs.setVolumeSerial(u"C:\\", serial);
    recorder.events.clear();
    EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed) << serial;
    EXPECT_EQ(listedNames(), kEveryRow) << serial;
    EXPECT_EQ(recorder.events.back(), "not read C:\\Data\\B\\Up\\ " + std::to_string(err::kLinkNotReached)) << serial;
  }
}

TEST_F(FolderIdentityTest, IdsThatTellNothingReadEveryFolder) {
  // Nothing tells a link from a folder: what it leads to is read as the folder it looks like.
  setEveryId(0);
  fs.find(u"C:\\Data\\B\\Up")->linkTarget = u"C:\\Data\\A";
  EXPECT_EQ(scan("C:\\Data"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(),
            (std::vector<std::string>{"A\\a.txt", "A\\A1\\a1.txt", "B\\b.txt", "B\\Up\\a.txt", "B\\Up\\A1\\a1.txt"}));
}

TEST_F(FolderScanTest, VolumesWithTheSameSerialAndOverlappingIdsAreAllRead) {
  // Two file systems mounted below the scanned folder, as Wine shows them: serial 0 for both, and
  // each numbers its root 1 and its first folder 2. Their final paths are their own: they are
  // folders of the tree, whatever their marks; links to them are not.
  fs.addVolume(u"D:\\");
  fs.addVolume(u"E:\\");
  fs.setVolumeSerial(u"C:\\", 0);
  fs.setVolumeSerial(u"D:\\", 0);
  fs.setVolumeSerial(u"E:\\", 0);
  fs.addFolder(u"D:\\x");
  brokenFile("E:\\y\\old.txt");
  fs.find(u"D:\\")->id = 1;
  fs.find(u"E:\\")->id = 1;
  fs.find(u"D:\\x")->id = 2;
  fs.find(u"E:\\y")->id = 2;
  for (const auto& [name, volume] : {std::pair{u"a", u"D:\\"}, std::pair{u"b", u"E:\\"}}) {
    FakeFileSystem::Entry& mount = fs.addLink(WideString(u"C:\\Mounts\\") + name, volume);
    mount.mountPoint = true;
    mount.id = 0;  // Wine lists a mount point as a reparse point with the ID 0
    fs.addLink(WideString(u"C:\\Links\\") + name, volume).id = 1;
  }
  EXPECT_EQ(scan("C:\\Mounts"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"b\\y\\old.txt"}));
  EXPECT_EQ(scan("C:\\Links"), ScanOutcome::NoProblems);

  // Without final paths nothing shows that a reparse point lies where it is listed: not read.
  // Plain folders with IDs alike on a serial of 0 are all read.
  fs.failOn(FakeFileSystem::Op::FinalPath, u"", err::kAccessDenied);
  EXPECT_EQ(scan("C:\\Mounts"), ScanOutcome::NoProblems);
  for (const char* name : {"C:\\Mounts\\a", "C:\\Mounts\\b"}) fs.find(W(name))->attributes = attr::kDirectory;
  EXPECT_EQ(scan("C:\\Mounts"), ScanOutcome::ProblemsListed);
  EXPECT_EQ(listedNames(), (std::vector<std::string>{"b\\y\\old.txt"}));
}

TEST_F(FolderScanTest, PumpsOnlyAfterTheIntervalHasPassed) {
  for (int i = 0; i < 100; ++i)
    fs.addFile(u"C:\\Data\\f" + WideString(1, static_cast<char16_t>(u'0' + i % 10)) +
               WideString(1, static_cast<char16_t>(u'0' + i / 10)));
  fs.setTickStep(0);
  scan("C:\\Data");
  EXPECT_EQ(recorder.pumps, 0);

  // Every tickCount() call moves the clock two fifths of the interval: one check reads it once, a
  // pump once more, so a pump is due every third entry or so: well below one per entry, well above
  // none.
  fs.setTickStep(kPumpIntervalMs * 2 / 5);
  scan("C:\\Data");
  EXPECT_GT(recorder.pumps, 25);
  EXPECT_LT(recorder.pumps, 60);
}

TEST_F(FolderScanTest, RowsAppearAsTheyAreFound) {
  brokenFile("C:\\Data\\a.txt");
  brokenFile("C:\\Data\\S\\b.txt");
  scan("C:\\Data");
  EXPECT_EQ(recorder.events, (std::vector<std::string>{"start C:\\Data\\", "folder ", "row 0", "folder S\\", "row 1"}));
}

TEST_F(FolderScanTest, NotesExtensionKeepsOldNotesAndTrims) {
  fs.addFile(u"C:\\Data\\a\tb.txt");
  brokenFile("C:\\Data\\plain.txt");
  scan("C:\\Data");
  ASSERT_EQ(table.size(), 2u);

  table.extendNotes(0, "Access is denied. (0x00000005)", fs);
  EXPECT_EQ(cell(0, Column::Notes), "Invalid or invisible characters in name.  Access is denied. (0x00000005)");
  table.extendNotes(1, "Gone. (0x00000002)\r\n", fs);
  EXPECT_EQ(cell(1, Column::Notes), "Gone. (0x00000002)");
  // The same failure again is not noted twice.
  table.extendNotes(1, "Gone. (0x00000002)", fs);
  EXPECT_EQ(cell(1, Column::Notes), "Gone. (0x00000002)");
}

TEST_F(FolderScanTest, RemovingRowsKeepsTheOthersInOrderWithTheirNotes) {
  for (const char* name : {"a", "b", "c", "d", "e", "f"}) brokenFile((std::string("C:\\Data\\") + name).c_str());
  scan("C:\\Data");
  ASSERT_EQ(table.size(), 6u);
  table.extendNotes(4, "Kept. (0x00000005)", fs);

  struct Case {
    std::vector<std::size_t> removed;
    std::vector<std::string> left;
  };
  const std::vector<Case> cases = {
      {{}, {"a", "b", "c", "d", "e", "f"}},
      {{1, 2, 3}, {"a", "e", "f"}},  // adjacent rows: the row after them moves up to the first one's place
      {{0, 2}, {"e"}},               // the first and the last
      {{0}, {}},                     // the last one
  };
  for (const Case& c : cases) {
    table.removeRows(c.removed);
    const std::vector<std::string> left = listedNames();
    EXPECT_EQ(left, c.left);
    for (std::size_t i = 0; i < left.size(); ++i) {
      EXPECT_EQ(cell(i, Column::Notes), left[i] == "e" ? "Kept. (0x00000005)" : "") << left[i];
    }
  }
}

}  // namespace
}  // namespace kestrin
