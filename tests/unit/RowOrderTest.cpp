// The list's order: each column's sort, names as Explorer orders them, and the map from the rows
// shown to the table's rows, kept while the commands remove rows.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "lib/Csv.h"
#include "lib/LogicalCompare.h"
#include "repair/Deletion.h"
#include "repair/SelectedRows.h"
#include "scan/FolderScan.h"
#include "scan/RowOrder.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;

// Pairs of names in Explorer's order.
struct OrderedPair {
  const char* before;
  const char* after;
};
const OrderedPair kOrderedPairs[] = {
    {"file2.txt", "file10.txt"},  // numbers by value
    {"file9", "file10b"},         // whatever follows the number
    {"a.txt", "B.txt"},           // case does not order
    {"b.txt", "C.txt"},
    {"\xC3\xA9t\xC3\xA9", "\xC3\x89T\xC3\x89Z"},             // nor for accented capitals
    {"x1y2", "x1y10"},                                       // every number in the name
    {"x01", "x1a"},                                          // leading zeros do not change the value
    {"file", "file1"},                                       // a prefix first
    {"_x", "a"},                                             // punctuation before letters
    {"2", "a"},                                              // digits before letters
    {"99999999999999999999998", "99999999999999999999999"},  // longer than any integer type
    {"x1", "x01"},                                           // same value: fewer leading zeros first
    {"A.txt", "a.txt"},                                      // same but for case: a fixed order, by code
    {"x1y01", "x01y1"},                                      // the first number whose zeros differ tells
    {"\xD0\xB4", "\xD0\x96"},                                // Cyrillic folds too: small de before capital zhe
    {"z", "\xE6\x9D\xB1"},                                   // characters without case by their code
};

TEST(LogicalCompare, OrdersNamesAsExplorerDoes) {
  for (const OrderedPair& c : kOrderedPairs) {
    const WideString before = W(c.before);
    const WideString after = W(c.after);
    EXPECT_LT(LogicalCompare(before, after), 0) << c.before << " / " << c.after;
    EXPECT_GT(LogicalCompare(after, before), 0) << c.after << " / " << c.before;
  }
  EXPECT_EQ(LogicalCompare(u"Same.txt", u"Same.txt"), 0);
  EXPECT_EQ(LogicalCompare(u"", u""), 0);
}

int Sign(int value) { return (value > 0) - (value < 0); }

// The keys a sort compares order every pair of texts as the compare itself does. Every text of up
// to three characters over digits (zero among them), letters in both cases (Latin-1 and Greek
// too), the characters just below and above the digits and the highest code unit, each pair both
// ways; the pairs above; longer texts with runs of zeros, numbers of unequal lengths, names alike
// until late.
TEST(LogicalCompare, SortKeysOrderAsTheCompare) {
  const char16_t alphabet[] = {u'0', u'1', u'9', u'a', u'A', u'\u00E9', u'\u00C9', u'\u03A9', u'/', u':', u'\uFFFF'};
  std::vector<WideString> texts{u""};
  for (std::size_t from = 0, length = 1; length <= 3; ++length) {
    const std::size_t to = texts.size();
    for (std::size_t i = from; i < to; ++i) {
      for (const char16_t c : alphabet) texts.push_back(texts[i] + c);
    }
    from = to;
  }
  for (const char16_t* longer : {u"IMG_0001.jpg", u"IMG_001.jpg", u"img_1.JPG", u"IMG_10.jpg", u"x0y00z000",
                                 u"x00y0z000", u"x0y00z00", u"report 2026-12-16 v2.txt", u"report 2026-12-16 v10.txt",
                                 u"99999999999999999999999a", u"100000000000000000000000", u"file.txt.", u"File.TXT"}) {
    texts.push_back(longer);
  }
  // Numbers of more digits than a byte counts: their counts take two bytes in a key.
  texts.push_back(WideString(200, u'9'));
  texts.push_back(u"1" + WideString(200, u'0'));
  texts.push_back(WideString(130, u'0') + u"7");
  for (const OrderedPair& pair : kOrderedPairs) {
    texts.push_back(W(pair.before));
    texts.push_back(W(pair.after));
  }
  LogicalKeys keys;
  for (const WideString& text : texts) keys.add(text);
  ASSERT_EQ(keys.size(), texts.size());
  std::size_t mismatches = 0;
  for (std::size_t a = 0; a < texts.size(); ++a) {
    for (std::size_t b = 0; b < texts.size(); ++b) {
      const int expected = Sign(LogicalCompare(texts[a], texts[b]));
      if (keys.compare(a, b) != expected && ++mismatches <= 10) {
        ADD_FAILURE() << ToUtf8(texts[a]) << " / " << ToUtf8(texts[b]) << ": key " << keys.compare(a, b) << ", compare "
                      << expected;
      }
    }
  }
  EXPECT_EQ(mismatches, 0u) << "of " << texts.size() * texts.size() << " pairs";

  // The sort by the keys' first bytes, then the whole keys: each text before or alike the next, alike
  // ones in the order added, in both directions.
  for (const bool descending : {false, true}) {
    const std::vector<std::size_t> sorted = keys.sortedIndices(descending);
    ASSERT_EQ(sorted.size(), texts.size());
    std::size_t unordered = 0;
    for (std::size_t i = 1; i < sorted.size(); ++i) {
      const std::size_t a = sorted[i - 1];
      const std::size_t b = sorted[i];
      const int c = LogicalCompare(texts[a], texts[b]) * (descending ? -1 : 1);
      if ((c > 0 || (c == 0 && a > b)) && ++unordered <= 10) {
        ADD_FAILURE() << ToUtf8(texts[a]) << " before " << ToUtf8(texts[b]) << (descending ? " descending" : "");
      }
    }
    EXPECT_EQ(unordered, 0u);
  }
}

class RowOrderTest : public ::testing::Test {
 protected:
  RowOrderTest() {
    fs.addVolume(u"C:\\");
    // Every entry is listed for its last-access date; the other columns differ.
    entry(fs.addFolder(u"C:\\D\\b10"), MakeFileTime(2099, 1, 1));
    entry(fs.addFile(u"C:\\D\\b9.txt", 5000), MakeFileTime(2010, 1, 1)).shortName = u"B9~1.TXT";
    entry(fs.addFile(u"C:\\D\\B2.txt", 10), MakeFileTime(2001, 1, 1)).shortName = u"B2~10.TXT";
    entry(fs.addFile(u"C:\\D\\a.txt", 10), MakeFileTime(2099, 1, 1));
    auto& huge = entry(fs.addFile(u"C:\\D\\huge.bin", 0x8000'0000'0000'0000ull), MakeFileTime(2003, 1, 1));
    huge.attributes |= attr::kReadOnly;
    huge.shortName = u"B2~2.BIN";
    entry(fs.addFile(u"C:\\D\\sub\\c\x01.txt", 10), MakeFileTime(2099, 1, 1));
    ScanObserver quiet;
    EXPECT_EQ(ScanFolder(fs, u"C:\\D", ScanOptions{}, table, quiet), ScanOutcome::ProblemsListed);
  }

  static FakeFileSystem::Entry& entry(FakeFileSystem::Entry& e, FileTime modified) {
    e.lastWrite = modified;
    e.creation = MakeFileTime(2005, 1, 1);
    e.lastAccess = MakeFileTime(2099, 1, 1);
    return e;
  }

  std::vector<std::string> names(const std::vector<std::size_t>& tableRows) const {
    std::vector<std::string> out;
    for (const std::size_t row : tableRows) out.push_back(ToUtf8(table.row(row).name()));
    return out;
  }
  // The names of the rows as the list shows them, top to bottom.
  std::vector<std::string> shown(const RowOrder& order) const {
    std::vector<std::size_t> rows;
    for (std::size_t i = 0; i < table.size(); ++i) rows.push_back(order.tableRow(i));
    return names(rows);
  }

  FakeFileSystem fs;
  ResultTable table;
};

using Names = std::vector<std::string>;

TEST_F(RowOrderTest, EachColumnSortsByWhatItShowsBothWays) {
  RowOrder order;
  const Names scanOrder = shown(order);
  ASSERT_EQ(scanOrder, (Names{"b10", "b9.txt", "B2.txt", "a.txt", "huge.bin", "c\x01.txt"}));

  struct Case {
    Column column;
    Names ascending;
    Names descending;
  };
  const Case cases[] = {
      // Texts as Explorer orders names.
      {Column::Filename,
       {"a.txt", "B2.txt", "b9.txt", "b10", "c\x01.txt", "huge.bin"},
       {"huge.bin", "c\x01.txt", "b10", "b9.txt", "B2.txt", "a.txt"}},
      // The top folder's rows alike, in scan order, both ways.
      {Column::Subfolder, scanOrder, {"c\x01.txt", "b10", "b9.txt", "B2.txt", "a.txt", "huge.bin"}},
      // Folders first, then a size that cannot be read, then by bytes; equal sizes in scan order.
      {Column::Size,
       {"b10", "huge.bin", "B2.txt", "a.txt", "c\x01.txt", "b9.txt"},
       {"b9.txt", "B2.txt", "a.txt", "c\x01.txt", "huge.bin", "b10"}},
      // "Invalid" before every date.
      {Column::Modified,
       {"b10", "a.txt", "c\x01.txt", "B2.txt", "huge.bin", "b9.txt"},
       {"b9.txt", "huge.bin", "B2.txt", "b10", "a.txt", "c\x01.txt"}},
      {Column::LastAccess, scanOrder, scanOrder},
      {Column::Attributes,
       {"b9.txt", "B2.txt", "a.txt", "c\x01.txt", "huge.bin", "b10"},
       {"b10", "huge.bin", "b9.txt", "B2.txt", "a.txt", "c\x01.txt"}},
      // No short name first; "B2~2.BIN" before "B2~10.TXT".
      {Column::DosFilename,
       {"b10", "a.txt", "c\x01.txt", "huge.bin", "B2.txt", "b9.txt"},
       {"b9.txt", "B2.txt", "huge.bin", "b10", "a.txt", "c\x01.txt"}},
      {Column::Notes, scanOrder, {"c\x01.txt", "b10", "b9.txt", "B2.txt", "a.txt", "huge.bin"}},
  };
  for (const Case& c : cases) {
    order.sort(table, {c.column, false}, fs);
    EXPECT_EQ(shown(order), c.ascending) << kColumnTitles[static_cast<int>(c.column)];
    order.sort(table, {c.column, true}, fs);
    EXPECT_EQ(shown(order), c.descending) << kColumnTitles[static_cast<int>(c.column)] << " reversed";
  }
  order.reset();
  EXPECT_EQ(shown(order), scanOrder);
  EXPECT_FALSE(order.key());
}

TEST_F(RowOrderTest, ShownRowsMapToTableRowsAndBack) {
  RowOrder order;
  order.sort(table, {Column::Filename, false}, fs);
  // a.txt, B2.txt, b9.txt, b10, c.txt, huge.bin: shown rows 3 and 1 are table rows 0 and 2.
  EXPECT_EQ(order.tableRows({3, 1}), (std::vector<std::size_t>{0, 2}));
  EXPECT_EQ(order.shownRows({2, 0}), (std::vector<std::size_t>{1, 3}));
  EXPECT_EQ(order.shownRows({}), (std::vector<std::size_t>{}));
  order.reset();
  EXPECT_EQ(order.tableRows({3, 1}), (std::vector<std::size_t>{3, 1}));
  EXPECT_EQ(order.shownRows({4, 2}), (std::vector<std::size_t>{2, 4}));
}

// What the window does for a command on a sorted list: the selected shown rows to table rows, the
// command, the removed rows out of the order, the rows that stay selected shown again.
TEST_F(RowOrderTest, ADeleteOnASortedListRemovesTheRowsShownAndKeepsTheOrder) {
  RowOrder order;
  order.sort(table, {Column::Size, true}, fs);
  ASSERT_EQ(shown(order), (Names{"b9.txt", "B2.txt", "a.txt", "c\x01.txt", "huge.bin", "b10"}));

  // Shown rows 0, 2 and 3 selected; the delete of a.txt fails, so it stays, selected.
  fs.failOn(FakeFileSystem::Op::Delete, u"C:\\D\\a.txt", 5);
  FakeSystemMessages messages;
  messages.setMessage(5, "Access is denied.\r\n");
  const std::vector<std::size_t> selected = order.tableRows({0, 2, 3});
  std::vector<std::size_t> ascending = selected;
  std::sort(ascending.begin(), ascending.end());
  const std::vector<std::size_t> removed = DeleteSelectedEntries(table, ascending, fs, messages);
  ASSERT_EQ(removed.size(), 2u);
  EXPECT_EQ(fs.deleteCalls().size(), 3u);
  EXPECT_EQ(fs.find(u"C:\\D\\b9.txt"), nullptr);
  EXPECT_EQ(fs.find(u"C:\\D\\sub\\c\x01.txt"), nullptr);
  EXPECT_NE(fs.find(u"C:\\D\\a.txt"), nullptr);
  EXPECT_NE(fs.find(u"C:\\D\\B2.txt"), nullptr);

  order.rowsRemoved(removed);
  EXPECT_EQ(shown(order), (Names{"B2.txt", "a.txt", "huge.bin", "b10"}));
  EXPECT_EQ(order.shownRows(KeptSelection(ascending, removed)), (std::vector<std::size_t>{1}));
  EXPECT_EQ(table.text(order.tableRow(1), Column::Notes, fs), "Access is denied (0x00000005)");

  // Rows removed before and after others in the table at once: b10 and a.txt.
  table.removeRows({0, 2});
  order.rowsRemoved({0, 2});
  EXPECT_EQ(shown(order), (Names{"B2.txt", "huge.bin"}));
}

}  // namespace
}  // namespace kestrin
