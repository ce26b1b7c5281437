// The report as others get it: the CSV with its Path column, and the clipboard text of chosen rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "lib/Csv.h"
#include "scan/CopyText.h"
#include "scan/FolderScan.h"
#include "scan/ReportCsv.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::MakeFileTime;
using testing::W;

// Builds files in a fake file system, scans their folder into a result table and compares the text
// made from that table with the exact report expected. Files have to be added, and given any short
// name, before the scan, because the scan is what fills the table. The same fake then goes to the
// formatting calls along with the table.
class ReportTextTest : public ::testing::Test {
 protected:
  ReportTextTest() { fs.addVolume(u"C:\\"); }

  // A file dated 2099 throughout, so that each of its dates reads "Invalid".
  FakeFileSystem::Entry& listedFile(const std::string& path, std::uint64_t size = 0) {
    auto& file = fs.addFile(W(path), size);
    file.lastWrite = file.creation = file.lastAccess = MakeFileTime(2099, 1, 1);
    return file;
  }

  void scan(const char* folder) {
    ScanObserver quiet;
    // A failed ASSERT leaves only this helper, not the test that called it, so the tests check the
    // table's size themselves before they rely on its rows. At least one listed file must exist,
    // or the outcome is not ProblemsListed.
    ASSERT_EQ(ScanFolder(fs, W(folder), ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  }

  FakeFileSystem fs;
  ResultTable table;
};

TEST_F(ReportTextTest, CsvHasThePathAfterTheNineColumnsInUtf8) {
  listedFile("C:\\Data\\\xE6\x9D\xB1\xE4\xBA\xAC\\inside.txt", 1).shortName = u"INSIDE.TXT";
  listedFile("C:\\Data\\a,b \"q\".txt");
  listedFile("C:\\Data\\caf\xC3\xA9\x01.txt");
  // The folder text as a user typed it: the path is the resolved folder.
  scan("C:\\Data\\sub\\..");
  ASSERT_EQ(table.size(), 3u);
  // inside.txt was added first but comes last: the rows of the scanned folder precede those of its
  // subfolder. A comma or quote puts the field in quotes and doubles the quotes within, in
  // Filename and Path alike.
  EXPECT_EQ(ReportCsv(table, fs),
            "Filename,Subfolder,Size,Modified,Created,Last Access,Attributes,DOS Filename,Notes,Path\r\n"
            "\"a,b \"\"q\"\".txt\",,0  bytes,Invalid,Invalid,Invalid,A,,,\"C:\\Data\\a,b \"\"q\"\".txt\"\r\n"
            "caf\xC3\xA9\x01.txt,,0  bytes,Invalid,Invalid,Invalid,A,,Invalid or invisible characters in name.,"
            "C:\\Data\\caf\xC3\xA9\x01.txt\r\n"
            // The Subfolder shows the ANSI form; the path keeps the exact names.
            "inside.txt,??\\,1  bytes,Invalid,Invalid,Invalid,A,INSIDE.TXT,,"
            "C:\\Data\\\xE6\x9D\xB1\xE4\xBA\xAC\\inside.txt\r\n");
}

TEST_F(ReportTextTest, PathOfAShareAndOfALongPathHasNoExtendedPrefix) {
  fs.addVolume(u"\\\\nas\\share\\");
  const std::string deep = "\\\\nas\\share\\" + std::string(120, 'd') + "\\" + std::string(120, 'e') + "\\";
  listedFile(deep + "\xE5\x86\x99\xE7\x9C\x9F.jpg");
  ScanObserver quiet;
  ASSERT_EQ(ScanFolder(fs, u"\\\\nas\\share", ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  ASSERT_EQ(table.size(), 1u);
  const auto fields = ReportFields(table, 0, fs);
  // The path follows the nine columns, so its index is kColumnCount.
  EXPECT_EQ(fields[kColumnCount], deep + "\xE5\x86\x99\xE7\x9C\x9F.jpg");
  // The size counts UTF-8 bytes: 254 for the folder and 10 for the name, 264 in all.
  EXPECT_GT(fields[kColumnCount].size(), 260u);
  // One question mark for each of the two characters, not for each of their six bytes.
  EXPECT_EQ(fields[static_cast<int>(Column::Filename)], "??.jpg");
}

TEST_F(ReportTextTest, CopyTextIsTheChosenRowsInTheGivenOrderOneLineEach) {
  listedFile("C:\\Data\\first.txt", 2048);
  listedFile("C:\\Data\\tab\tname.txt");
  listedFile("C:\\Data\\line\r\nbreak.txt");
  listedFile("C:\\Data\\\xE6\x9D\xB1.txt");
  scan("C:\\Data");
  ASSERT_EQ(table.size(), 4u);
  std::vector<std::string> names;
  for (std::size_t i = 0; i < table.size(); ++i) names.push_back(ToUtf8(table.row(i).name()));
  // Pins down which row each index below means: 3, 2, 1 takes the table backwards and leaves out
  // first.txt.
  ASSERT_EQ(names, (std::vector<std::string>{"first.txt", "tab\tname.txt", "line\r\nbreak.txt", "\xE6\x9D\xB1.txt"}));

  const WideString text = CopyText(table, {3, 2, 1}, fs);
  // Each tab, CR or LF within a name becomes one space, so CR LF leaves two; otherwise it would
  // split a cell or a line. This holds for the Path as well.
  EXPECT_EQ(ToUtf8(text),
            "Filename\tSubfolder\tSize\tModified\tCreated\tLast Access\tAttributes\tDOS Filename\tNotes\tPath\r\n"
            "?.txt\t\t0  bytes\tInvalid\tInvalid\tInvalid\tA\t\t\tC:\\Data\\\xE6\x9D\xB1.txt\r\n"
            "line  break.txt\t\t0  bytes\tInvalid\tInvalid\tInvalid\tA\t\tInvalid or invisible characters in name.\t"
            "C:\\Data\\line  break.txt\r\n"
            "tab name.txt\t\t0  bytes\tInvalid\tInvalid\tInvalid\tA\t\tInvalid or invisible characters in name.\t"
            "C:\\Data\\tab name.txt\r\n");
}

TEST_F(ReportTextTest, CopyTextOfNoRowsIsTheTitlesAlone) {
  listedFile("C:\\Data\\first.txt");
  // The table holds a row here, so the lone title line comes from the empty choice, not from an
  // empty table.
  scan("C:\\Data");
  EXPECT_EQ(ToUtf8(CopyText(table, {}, fs)),
            "Filename\tSubfolder\tSize\tModified\tCreated\tLast Access\tAttributes\tDOS Filename\tNotes\tPath\r\n");
}

}  // namespace
}  // namespace kestrin
