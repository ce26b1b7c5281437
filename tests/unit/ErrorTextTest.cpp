/*
 * Pins down the wording shown for an error code, from the system's raw message to the Notes cell
 * of a result row. The ErrorText tests script a FakeSystemMessages, compare the exact string and,
 * where it matters, the list of codes the fake was asked for. The tests after them take the
 * fallback apart: text replacement, unpacking of a packed name, lookup by code, then the whole
 * name table against an expected list kept in an include file. The last tests join finished texts
 * to existing notes, first as plain strings and then through ResultTable.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "lib/ErrorNames.h"
#include "lib/ErrorText.h"
#include "scan/ResultTable.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeSystemMessages;

// The messages a Windows system answers for a few codes, as FormatMessage stores them.
class ErrorTextTest : public ::testing::Test {
 protected:
  // Codes 32 and 31999 must stay without a message here: the fallback test needs the system to
  // have nothing for them.
  ErrorTextTest() {
    system.setMessage(0, "The operation completed successfully.\r\n");
    system.setMessage(2, "The system cannot find the file specified.\r\n");
    system.setMessage(5, "Access is denied.\r\n");
    // This text shows only when the network query for 1208 fails; a successful query replaces it.
    system.setMessage(1208, "An extended error has occurred.\r\n");
  }

  // GoogleTest builds a new fixture for each test, so messages and recorded questions never carry
  // over. Within one test the record grows with each question, so the order of the calls matters.
  FakeSystemMessages system;
};

TEST_F(ErrorTextTest, SystemMessageLosesItsFullStopAndLineBreakAndGainsTheCode) {
  EXPECT_EQ(ErrorText(2, system), "The system cannot find the file specified (0x00000002)");
  EXPECT_EQ(ErrorText(0, system), "The operation completed successfully (0x00000000)");
  // One question per call, in call order: a second lookup within a call would lengthen this list.
  EXPECT_EQ(system.askedMessages(), (std::vector<std::uint32_t>{2, 0}));
}

TEST_F(ErrorTextTest, NegativeCodeIsItsNegation) {
  // The sign goes before both the lookup and the hex form: -5 finds message 5 and prints
  // 0x00000005, not 0xFFFFFFFB.
  EXPECT_EQ(ErrorText(-5, system), "Access is denied (0x00000005)");
  EXPECT_EQ(ErrorText(-5, system), ErrorText(5, system));
  EXPECT_EQ(ErrorText(-2, system), ErrorText(2, system));
}

TEST_F(ErrorTextTest, MessageTextIsCleanedAsTheNotesColumnNeedsIt) {
  struct Case {
    const char* raw;
    const char* shown;
  };
  // Full stops and blanks at the end go in whatever mix they come: taking off a single stop from
  // ". . ." would leave two behind. Stops inside the text stay, as after "Disk full".
  const Case cases[] = {
      {"Disk full.\r\n\r\nRetry.\r\n", "Disk full. Retry"},     // a run of line breaks is one blank
      {"Column\tone\t\ttwo.\r\n", "Column one two"},            // tabs too
      {"The file %1 is in use.\r\n", "The file %1 is in use"},  // inserts stay unexpanded
      {"Trailing dots and blanks. . .  \r\n", "Trailing dots and blanks"},
      {"No line break at all", "No line break at all"},
      {"Acc\xE8s refus\xE9.\r\n", "Acc\xE8s refus\xE9"},  // the code page's own letters stay
      {"\r\nLeading break.\r\n", " Leading break"},       // only the end is trimmed
  };
  for (const Case& c : cases) {
    // A fresh source for each case, so no case can pass on the message of the one before. Code 100
    // is 0x64 in the expected suffix.
    FakeSystemMessages source;
    source.setMessage(100, c.raw);
    EXPECT_EQ(ErrorText(100, source), std::string(c.shown) + " (0x00000064)") << c.raw;
  }
}

TEST_F(ErrorTextTest, WithoutUsableSystemTextTheTableNameOrUnknownErrorStands) {
  // No message for 32: the table's name.
  EXPECT_EQ(ErrorText(32, system), "ERROR_SHARING_VIOLATION (0x00000020)");
  // A message that is nothing but a full stop and a line break leaves nothing to show.
  system.setMessage(3, ".\r\n");
  // The message exists but is empty once cleaned, which counts the same as having none.
  EXPECT_EQ(ErrorText(3, system), "ERROR_PATH_NOT_FOUND (0x00000003)");
  // The highest code the system is asked about, with no message and no name.
  EXPECT_EQ(ErrorText(31999, system), "Unknown Error 31999 (0x00007CFF)");
  // The system is asked even for codes the table can name, so its own words win whenever they are
  // usable.
  EXPECT_EQ(system.askedMessages(), (std::vector<std::uint32_t>{32, 3, 31999}));
}

TEST_F(ErrorTextTest, CodesAbove31999AreNeverAskedOfTheSystem) {
  // Messages are set for these codes so that a question past the limit would change the text as
  // well as the record.
  system.setMessage(32000, "Some module's message.\r\n");
  system.setMessage(32768, "Some module's message.\r\n");
  system.setMessage(0x7FFFFFFF, "Some module's message.\r\n");
  EXPECT_EQ(ErrorText(32000, system), "Unknown Error 32000 (0x00007D00)");
  EXPECT_EQ(ErrorText(32768, system), "Unknown Error 32768 (0x00008000)");
  // The limit applies after the negation: -32768 becomes 32768 and is not asked about, though as a
  // negative number it would pass a plain "not above 31999".
  EXPECT_EQ(ErrorText(-32768, system), "Unknown Error 32768 (0x00008000)");
  EXPECT_EQ(ErrorText(INT32_MAX, system), "Unknown Error 2147483647 (0x7FFFFFFF)");
  EXPECT_EQ(ErrorText(-INT32_MAX, system), "Unknown Error 2147483647 (0x7FFFFFFF)");
  EXPECT_TRUE(system.askedMessages().empty());
}

TEST_F(ErrorTextTest, MostNegativeCodeStaysAsItIs) {
  // It has no positive counterpart: it stays negative, so it is not above 31999 and is asked for.
  EXPECT_EQ(ErrorText(INT32_MIN, system), "Unknown Error -2147483648 (0x80000000)");
  // The fake records codes unsigned, so INT32_MIN appears as 0x80000000.
  EXPECT_EQ(system.askedMessages(), (std::vector<std::uint32_t>{0x80000000u}));
  system.setMessage(0x80000000u, "Top bit.\r\n");
  EXPECT_EQ(ErrorText(INT32_MIN, system), "Top bit (0x80000000)");
  EXPECT_EQ(ErrorCodeName(INT32_MIN), "Unknown Error -2147483648");
}

TEST_F(ErrorTextTest, ExtendedErrorShowsTheProvidersWordsExactly) {
  system.setNetworkAnswer(0, 53, "The network path was not found.", "Microsoft Windows Network");
  // The provider's own code, 53, goes in front; the parentheses keep the code that was passed in,
  // 1208, which is 0x4B8.
  EXPECT_EQ(ErrorText(1208, system),
            "Extended Error 53: The network path was not found. [Microsoft Windows Network] (0x000004B8)");
  EXPECT_EQ(ErrorText(-1208, system), ErrorText(1208, system));

  // No cleaning at all: a line break and a tab stay; an empty provider still gets its brackets.
  system.setNetworkAnswer(0, 0xFFFFFFFFu, "Two\r\nlines\t.", "");
  // The provider's code prints as unsigned: 0xFFFFFFFF is 4294967295, not -1. The final full stop
  // stays too, unlike in a system message.
  EXPECT_EQ(ErrorText(1208, system), "Extended Error 4294967295: Two\r\nlines\t. [] (0x000004B8)");
}

TEST_F(ErrorTextTest, ExtendedErrorTextsEndAtTheirNulOrTheBufferEnd) {
  // Fills the description to its capacity and leaves no room for a NUL, so reading must stop at
  // the buffer's end.
  const std::string full(kNetworkTextCapacity, 'd');
  // The length 9 is given because a plain literal would end at its NUL: four letters, the NUL,
  // four more. Only "Prov" may show.
  system.setNetworkAnswer(0, 7, full, std::string_view("Prov\0ider", 9));
  EXPECT_EQ(ErrorText(1208, system), "Extended Error 7: " + full + " [Prov] (0x000004B8)");
}

TEST_F(ErrorTextTest, FailedExtendedErrorLeavesTheSystemText) {
  // A first argument other than 0 makes the query fail. The description and provider are filled in
  // all the same, to prove that they are ignored.
  system.setNetworkAnswer(1222, 53, "stale description", "stale provider");
  EXPECT_EQ(ErrorText(1208, system), "An extended error has occurred (0x000004B8)");

  FakeSystemMessages silent;
  // With no system message for 1208 either, the last resort is the table's name.
  silent.setNetworkAnswer(87, 53, "stale description", "stale provider");
  EXPECT_EQ(ErrorText(1208, silent), "ERROR_EXTENDED_ERROR (0x000004B8)");
}

TEST_F(ErrorTextTest, OnlyCode1208AsksTheNetworkProvider) {
  system.setNetworkAnswer(0, 53, "desc", "prov");
  // 1207 and 1209 catch a range test in place of an exact one; the others cover codes with a
  // message, one above the limit and the most negative.
  for (std::int32_t code : {0, 2, 5, 1207, 1209, 32768, INT32_MIN}) ErrorText(code, system);
  EXPECT_EQ(system.networkQueries(), 0);
}

TEST(ReplaceAll, ReplacesLeftToRightWithoutOverlapOrRescanning) {
  struct Case {
    const char* pattern;
    const char* replacement;
    const char* text;
    const char* result;
  };
  // In the first case "##" matches at 0 and at 2 and the fifth character is copied, giving three.
  // In "aabb" the match at 1 gives "abb", whose new "ab" at the front stays.
  const Case cases[] = {
      {"##", "#", "#####", "###"},
      {"$", "ERROR_", "$$", "ERROR_ERROR_"},
      {"$", "ERROR_", "", ""},
      {"a", "aa", "aaa", "aaaaaa"},  // what was put in is not searched again
      {"ab", "b", "aabb", "abb"},    // nor is a match that the replacement makes
      {"_", "", "A__B_", "AB"},
      {"xyz", "-", "xyxyzxy", "xy-xy"},  // a partial match before the real one
      {"?", "FOUND", "NOT_?", "NOT_FOUND"},
      {"q", "Q", "abc", "abc"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ReplaceAll(c.pattern, c.replacement, c.text), c.result) << c.pattern << " in " << c.text;
}

// An empty pattern matches everywhere without moving forward, so it needs a rule of its own.
TEST(ReplaceAll, EmptyPatternLeavesTheText) { EXPECT_EQ(ReplaceAll("", "x", "abc"), "abc"); }

TEST(UnpackErrorName, ExpandsSymbolsAndDropsTrailingUnderscores) {
  // "{" gives USER and "]" gives MANY_, so two underscores stand at the end, and both are dropped.
  EXPECT_EQ(UnpackErrorName("{]_"), "USERMANY");
  // "$" stands for ERROR_ with its underscore; at the end of a name the trimming removes that
  // underscore.
  EXPECT_EQ(UnpackErrorName("%INTERNAL_$"), "RPC_S_INTERNAL_ERROR");
  EXPECT_EQ(UnpackErrorName("$*_!?"), "ERROR_FILE_NOT_FOUND");
  // The literal is split because E and D are hex digits: written together, they would be read as
  // part of the \xF1 escape.
  EXPECT_EQ(UnpackErrorName("$OPEN_\xF1"
                            "ED"),
            "ERROR_OPEN_FAILED");
  EXPECT_EQ(UnpackErrorName("Unknown Error -5"), "Unknown Error -5");
  EXPECT_EQ(UnpackErrorName("___"), "");
  // Every symbol with its word, in one name; the symbols' byte values are fixed by the table.
  EXPECT_EQ(UnpackErrorName("`\xEA\xE7\xE5\xE0\xE4\xE9\xFC\xC5\xF1><][}{\\|@^?%*!#$"),
            "TOO_EXISTNO_NAMEINGWINDOWHANDLEPASSWORDCONNECTFAILWRITREADMANY_SERVICEDEVICEUSERBAD_ACCESSWRONG"
            "RPC_X_FOUNDRPC_S_FILENOT_INVALID_ERROR");
}

TEST(ErrorCodeName, MatchesTheWholeCodeNotAPrefixOfIt) {
  // 2, 22 and 223 begin alike, so a lookup that compared only the first digits would return the
  // wrong name for some of them.
  EXPECT_EQ(ErrorCodeName(2), "ERROR_FILE_NOT_FOUND");
  EXPECT_EQ(ErrorCodeName(22), "ERROR_BAD_COMMAND");
  EXPECT_EQ(ErrorCodeName(223), "ERROR_FILE_TOO_LARGE");
  EXPECT_EQ(ErrorCodeName(-2), "ERROR_FILE_NOT_FOUND");
  // Not every name starts with ERROR_: the prefix belongs to each entry and is not added by the
  // lookup.
  EXPECT_EQ(ErrorCodeName(258), "WAIT_TIMEOUT");
  EXPECT_EQ(ErrorCodeName(1818), "RPC_S_CALL_CANCELLED");
  EXPECT_EQ(ErrorCodeName(3000000), "Unknown Error 3000000");
  EXPECT_EQ(ErrorCodeName(-3000000), "Unknown Error 3000000");
}

struct ExpectedName {
  std::int32_t code;
  const char* name;
};
// Must list the codes in the table's own order, since the two are compared index by index.
constexpr ExpectedName kExpectedNames[] = {
#include "tests/unit/ErrorNamesExpected.inc"
};

TEST(ErrorNameTable, HoldsEachCodeOnceInTheStatedForm) {
  const auto table = ErrorNameTable();
  // Adding or removing a table entry means changing this count and the expected list together.
  ASSERT_EQ(table.size(), 855u);
  std::set<long> codes;
  for (std::string_view entry : table) {
    const std::size_t equals = entry.find('=');
    ASSERT_NE(equals, std::string_view::npos) << entry;
    // Stops the test before digits[0] is read below, which needs at least one digit.
    ASSERT_GT(equals, 0u) << entry;
    ASSERT_LT(equals + 1, entry.size()) << entry;
    const std::string_view digits = entry.substr(0, equals);
    EXPECT_EQ(digits.find_first_not_of("0123456789"), std::string_view::npos) << entry;
    // A leading zero would hide an entry: "02=" never matches the key "2=" made from the number.
    EXPECT_TRUE(digits == "0" || digits[0] != '0') << entry;
    // The set's insert reports false for a code already present.
    EXPECT_TRUE(codes.insert(std::stol(std::string(digits))).second) << "twice: " << entry;
  }
}

TEST(ErrorNameTable, EveryEntryUnpacksToItsHeaderName) {
  const auto table = ErrorNameTable();
  // Checked before the loop, which uses one index for both lists.
  ASSERT_EQ(std::size(kExpectedNames), table.size());
  for (std::size_t i = 0; i < table.size(); ++i) {
    const ExpectedName& expected = kExpectedNames[i];
    const std::string key = std::to_string(expected.code) + "=";
    // The key includes the equals sign, so "2=" cannot match an entry for 22.
    ASSERT_TRUE(table[i].starts_with(key)) << table[i];
    // Goes through the lookup by code rather than unpacking the entry directly, so it also proves
    // that the code finds its own entry.
    EXPECT_EQ(ErrorCodeName(expected.code), expected.name) << table[i];
  }
}

TEST(ErrorNameTable, UsesEverySymbol) {
  // So the round trip above has checked every expansion against real names.
  std::set<char> used;
  // Whatever follows the equals sign and is not a capital, a digit or an underscore counts as a
  // symbol.
  for (std::string_view entry : ErrorNameTable())
    for (char c : entry.substr(entry.find('=') + 1))
      if (!(c >= 'A' && c <= 'Z') && !(c >= '0' && c <= '9') && c != '_') used.insert(c);
  // Equality works both ways: it fails on a symbol no entry uses and on a stray character that has
  // no expansion.
  EXPECT_EQ(used, (std::set<char>{'`',    '\xEA', '\xE7', '\xE5', '\xE0', '\xE4', '\xE9', '\xFC', '\xC5',
                                  '\xF1', '>',    '<',    ']',    '[',    '}',    '{',    '\\',   '|',
                                  '@',    '^',    '?',    '%',    '*',    '!',    '#',    '$'}));
}

TEST(ExtendedNotes, AppendsAfterTwoBlanksAndTrimsTheWhole) {
  struct Case {
    std::string notes;
    std::string error;
    std::string result;
  };
  // Control characters are trimmed like blanks, so \x01 and NUL go from the ends. A part is the
  // text between two-blank gaps and must match whole: "XE (0x0000007B)" contains the new error but
  // does not stop it from being added.
  const Case cases[] = {
      {"", "Access is denied (0x00000005)", "Access is denied (0x00000005)"},
      {"Name too long.", "E (0x00000002)", "Name too long.  E (0x00000002)"},
      {" \t old \r\n", "err\x01 ", "old \r\n  err"},  // inside stays, both ends go
      {std::string("\0 x", 3), "", "x"},
      {"  ", " ", ""},
      // Each text once: an error already among the notes is not added again; one that only
      // contains or is contained in a part is.
      {"Bad name.  E (0x0000007B)", "E (0x0000007B)", "Bad name.  E (0x0000007B)"},
      {"E (0x0000007B)  Bad name.", " E (0x0000007B) ", "E (0x0000007B)  Bad name."},
      {"Bad name.  XE (0x0000007B)", "E (0x0000007B)", "Bad name.  XE (0x0000007B)  E (0x0000007B)"},
      {"Bad name.  E (0x0000007B)1", "E (0x0000007B)", "Bad name.  E (0x0000007B)1  E (0x0000007B)"},
  };
  for (const Case& c : cases) EXPECT_EQ(ExtendedNotes(c.notes, c.error), c.result) << c.notes;
}

TEST(ExtendedNotes, EachFailureOnARowAddsOneText) {
  testing::FakeFileSystem fs;
  FakeSystemMessages system;
  system.setMessage(5, "Access is denied.\r\n");
  ResultTable table;
  table.reset(u"C:\\Data\\", VolumeFacts{255, kCasePreservedNames});
  // Rows refer to their folder by this index, so the folder goes in first.
  const std::uint32_t folder = table.addFolder({u"", ""});
  FindData data;
  data.name = u"a\tb.txt";
  // kBadChars is what gives this row a note from the scan; the clean row below starts with none.
  table.add(ResultRow(
      folder, data,
      ResultRow::kModifiedValid | ResultRow::kCreatedValid | ResultRow::kLastAccessValid | ResultRow::kBadChars));
  data.name = u"clean.txt";
  table.add(ResultRow(folder, data, 0));

  // Read before any failure is added, so the check below shows that the scan's note stays in
  // front.
  const std::string scanNotes = table.text(0, Column::Notes, fs);
  ASSERT_FALSE(scanNotes.empty());
  table.extendNotes(0, ErrorText(5, system), fs);
  table.extendNotes(0, ErrorText(32768, system), fs);
  EXPECT_EQ(table.text(0, Column::Notes, fs),
            scanNotes + "  Access is denied (0x00000005)  Unknown Error 32768 (0x00008000)");

  // With nothing there before, the first failure must not bring the two separating blanks with it.
  ASSERT_EQ(table.text(1, Column::Notes, fs), "");
  table.extendNotes(1, ErrorText(5, system), fs);
  EXPECT_EQ(table.text(1, Column::Notes, fs), "Access is denied (0x00000005)");
}

}  // namespace
}  // namespace kestrin
