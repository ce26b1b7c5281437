// Names another system made (VolumeFacts::foreignNames): judged also for what Windows refuses in a
// name that its own file systems never hold, and judged as before everywhere else.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "lib/Utf8.h"
#include "repair/DryRun.h"
#include "repair/FixCommand.h"
#include "repair/NameRepair.h"
#include "scan/FolderScan.h"
#include "scan/ForeignNames.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;

class QuietScan final : public ScanObserver {};

// Each listed name (its ANSI form) with its notes.
std::map<std::string, std::string> ListedNotes(FakeFileSystem& fs, const WideString& folder) {
  ResultTable table;
  QuietScan quiet;
  ScanFolder(fs, folder, ScanOptions{}, table, quiet);
  std::map<std::string, std::string> notes;
  for (std::size_t row = 0; row < table.size(); ++row) {
    notes[table.text(row, Column::Filename, fs)] = table.text(row, Column::Notes, fs);
  }
  return notes;
}

constexpr const char16_t* kNames[] = {
    u"fine.txt",         u"q<x",       u"a:b",       u"say \"hi\"", u"pipe|", u"what?", u"star*", u"less>",
    u"bad\xDCE9",  // a byte that is not UTF-8, as the POSIX binding shows it
    u"Photo.jpg",        u"photo.jpg", u"PHOTO.JPG",
    u"pair\xD83D\xDCF7",  // a surrogate pair is a character, not a stray byte
    u"back\xDC5Cslash",   // a backslash inside the name, as the POSIX binding shows it
    u"pair\xD800\xDC5C",  // U+1005C: its second half is no backslash
};

TEST(ForeignNames, WhatWindowsRefusesIsListedWithItsNote) {
  FakeFileSystem fs;
  fs.addVolume(u"F:\\", VolumeFacts{255, kCasePreservedNames, true});
  for (const char16_t* name : kNames) fs.addFile(WideString(u"F:\\x\\") + name);
  const std::string refused = "Name holds a character Windows does not allow.";
  EXPECT_EQ(ListedNotes(fs, u"F:\\x"), (std::map<std::string, std::string>{
                                           {"q<x", refused},
                                           {"a:b", refused},
                                           {"say \"hi\"", refused},
                                           {"pipe|", refused},
                                           {"what?", refused},
                                           {"star*", refused},
                                           {"less>", refused},
                                           {"back?slash", refused},
                                           {"bad?", "Name is not valid UTF-8."},
                                           {"photo.jpg",
                                            "Name is the same as \"Photo.jpg\" to Windows, which "
                                            "shows one of them."},
                                           {"PHOTO.JPG",
                                            "Name is the same as \"Photo.jpg\" to Windows, which "
                                            "shows one of them."},
                                       }));
}

TEST(ForeignNames, TwinsAreComparedWithinTheirFolderAndBesideOtherNotes) {
  FakeFileSystem fs;
  fs.addVolume(u"F:\\", VolumeFacts{255, kCasePreservedNames, true});
  fs.addFile(u"F:\\x\\one\\Same.txt");
  fs.addFile(u"F:\\x\\two\\same.txt");
  fs.addFile(u"F:\\x\\two\\con.TXT");
  fs.addFile(u"F:\\x\\two\\CON.txt");
  const auto notes = ListedNotes(fs, u"F:\\x");
  EXPECT_FALSE(notes.contains("same.txt"));
  EXPECT_EQ(notes.at("CON.txt"),
            "Name is reserved for a device.  Name is the same as \"con.TXT\" to Windows, which shows one of them.");
}

TEST(ForeignNames, TheRepairMakesEachRefusedCharacterAndStrayByteAnUnderscore) {
  FakeFileSystem fs;
  const VolumeFacts facts{255, kCasePreservedNames, true};
  fs.addVolume(u"F:\\", facts);
  const struct {
    const char16_t* name;
    const char16_t* newName;
  } cases[] = {
      {u"q<x>", u"q_x_"},
      {u"a:b\"c|d?e*", u"a_b_c_d_e_"},
      {u"bad\xDCE9\xDCE8.txt", u"bad__.txt"},
      {u"tab\there?", u"tabhere_"},  // cleaned as before, then made a name Windows takes
      {u"end?. ", u"end_"},          // and openable
      {u"CON:x.txt", u"CON_x.txt"},
      {u"pair\xD83D\xDCF7:", u"pair\xD83D\xDCF7_"},  // a surrogate pair stays
      {u"a\xDC5C"
       u"b\xD800\xDC5C?",
       u"a_b\xD800\xDC5C_"},    // a backslash inside the name; U+1005C stays
      {u"Photo.jpg", nullptr},  // not listed: nothing to plan
  };
  for (const auto& c : cases) fs.addFile(WideString(u"F:\\x\\") + c.name);
  ResultTable table;
  QuietScan quiet;
  ScanFolder(fs, u"F:\\x", ScanOptions{}, table, quiet);
  const std::vector<PlannedFix> plans = PlanFix(fs, table, facts, FixOptions{});
  std::map<WideString, WideString> planned;
  for (std::size_t row = 0; row < table.size(); ++row) planned[WideString(table.row(row).name())] = plans[row].newName;
  std::map<WideString, WideString> expected;
  for (const auto& c : cases) {
    if (c.newName) expected[c.name] = c.newName;
  }
  EXPECT_EQ(planned, expected);
}

TEST(ForeignNames, TheLaterTwinIsPlannedANumberNoNameOfItsFolderHasInAnyCase) {
  FakeFileSystem fs;
  const VolumeFacts facts{255, kCasePreservedNames, true};
  fs.addVolume(u"F:\\", facts);
  for (const char16_t* name : {u"Photo.jpg", u"PHOTO (2).JPG", u"notes", u"NOTES", u".profile", u".PROFILE"}) {
    fs.addFile(WideString(u"F:\\x\\") + name);
  }
  fs.addFile(u"F:\\x\\photo.jpg").lastWrite = MakeFileTime(1975, 1, 1);  // its times repaired too
  ResultTable table;
  QuietScan quiet;
  ScanFolder(fs, u"F:\\x", ScanOptions{}, table, quiet);
  const std::vector<PlannedFix> plans = PlanFix(fs, table, facts, FixOptions{});
  std::map<WideString, std::pair<WideString, std::string>> planned;
  for (std::size_t row = 0; row < table.size(); ++row) {
    planned[WideString(table.row(row).name())] = {plans[row].newName, plans[row].action};
  }
  EXPECT_EQ(planned, (std::map<WideString, std::pair<WideString, std::string>>{
                         {u"photo.jpg", {u"photo (3).jpg", "rebuild times and rename"}},
                         {u"NOTES", {u"NOTES (2)", "rename"}},
                         {u".PROFILE", {u".PROFILE (2)", "rename"}},
                     }));
}

// The fix re-dates an entry before it renames it: the marks of a name another system made are
// still there for the rename, and the row leaves once both are done.
TEST(ForeignNames, AnOldEntryIsReDatedAndRenamedInOneFix) {
  FakeFileSystem fs;
  const VolumeFacts facts{255, kCasePreservedNames, true};
  fs.addVolume(u"F:\\", facts);
  for (const char16_t* name : {u"what?", u"bad\xDCE9"}) {
    fs.addFile(WideString(u"F:\\x\\") + name).lastWrite = MakeFileTime(1975, 1, 1);
  }
  ResultTable table;
  QuietScan quiet;
  ScanFolder(fs, u"F:\\x", ScanOptions{}, table, quiet);
  ASSERT_EQ(table.size(), 2u);
  testing::FakeSystemMessages messages;
  FixSelectedRows(FixServices{fs, messages}, table, {0, 1}, facts, FixOptions{});
  for (std::size_t row = 0; row < table.size(); ++row) {
    ADD_FAILURE() << "stays: " << table.text(row, Column::Filename, fs) << ": " << table.text(row, Column::Notes, fs);
  }
  for (const char16_t* name : {u"what_", u"bad_"}) {
    const FakeFileSystem::Entry* entry = fs.find(WideString(u"F:\\x\\") + name);
    ASSERT_NE(entry, nullptr) << ToUtf8(name);
    EXPECT_NE(entry->lastWrite, MakeFileTime(1975, 1, 1)) << ToUtf8(name);
  }
}

// A twin's rename comes after its times are re-dated (the fake folds case, so the rename itself is
// the POSIX console's test's): the row is still the twin's then.
TEST(ForeignNames, AReDatedRowKeepsTheMarksOfItsName) {
  FakeFileSystem fs;
  const VolumeFacts facts{255, kCasePreservedNames, true};
  fs.addVolume(u"F:\\", facts);
  fs.addFile(u"F:\\x\\Photo.jpg");
  fs.addFile(u"F:\\x\\photo.jpg").lastWrite = MakeFileTime(1975, 1, 1);
  ResultTable table;
  QuietScan quiet;
  ScanFolder(fs, u"F:\\x", ScanOptions{}, table, quiet);
  ASSERT_EQ(table.size(), 1u);
  const std::uint16_t marks = table.row(0).marks();
  ASSERT_TRUE(table.row(0).has(ResultRow::kCaseTwin));
  const FileTime now = MakeFileTime(2020, 1, 1);
  table.entryRedated(0, now, now, now,
                     ResultRow::kModifiedValid | ResultRow::kCreatedValid | ResultRow::kLastAccessValid);
  EXPECT_EQ(table.row(0).marks(), marks | ResultRow::kModifiedValid);
  EXPECT_EQ(ChooseRowRepair(fs, table.row(0), false, facts), NameRepairKind::CaseTwin);
}

// Each name meets every earlier name of its folder, however many (the table that keeps them grows
// several times here), and none of the folder before.
TEST(ForeignNames, ANameMeetsEveryEarlierNameOfItsFolderAndNoOther) {
  FakeFileSystem fs;
  ForeignNames names(fs, true);
  WideString twin;
  const auto numbered = [](int i) {
    WideString name = u"photo_";
    for (const char digit : std::to_string(i)) name += static_cast<char16_t>(digit);
    return name + u".jpg";
  };
  names.folderStarted();
  for (int i = 0; i < 1000; ++i) {
    ASSERT_EQ(names.judge(numbered(i), twin), 0) << i;
    ASSERT_TRUE(twin.empty());
  }
  const struct {
    const char16_t* name;
    const char16_t* twin;  // nothing for a name the folder does not have yet
  } later[] = {
      {u"PHOTO_0.JPG", u"photo_0.jpg"},
      {u"Photo_999.jpg", u"photo_999.jpg"},
      {u"photo_1000.jpg", nullptr},
      {u"PHOTO_1000.jpg", u"photo_1000.jpg"},
      {u"pHOTO_0.jpg", u"photo_0.jpg"},            // the first of the names, not a later twin
      {u"ph\u00F6to_0.jpg", nullptr},              // a name beyond ASCII, folded by the system
      {u"PH\u00F6TO_0.JPG", u"ph\u00F6to_0.jpg"},  // (the fake leaves "\u00F6" as it is)
      {u"photo_0.jpg.", nullptr},
  };
  for (const auto& c : later) {
    const std::uint16_t marks = names.judge(c.name, twin);
    EXPECT_EQ(marks, c.twin ? ResultRow::kCaseTwin : 0) << ToUtf8(c.name);
    EXPECT_EQ(twin, c.twin ? WideString(c.twin) : WideString()) << ToUtf8(c.name);
  }
  names.folderStarted();
  EXPECT_EQ(names.judge(u"PHOTO_0.JPG", twin), 0);
  EXPECT_EQ(names.judge(u"photo_0.jpg", twin), ResultRow::kCaseTwin);
  EXPECT_EQ(twin, u"PHOTO_0.JPG");
}

TEST(ForeignNames, NamesWindowsMadeAreJudgedAsBefore) {
  FakeFileSystem fs;
  fs.addVolume(u"C:\\", VolumeFacts{255, kCasePreservedNames});
  for (const char16_t* name : kNames) fs.addFile(WideString(u"C:\\x\\") + name);
  EXPECT_TRUE(ListedNotes(fs, u"C:\\x").empty());
}

}  // namespace
}  // namespace kestrin
