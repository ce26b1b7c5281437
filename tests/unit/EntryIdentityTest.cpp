// The commands act only on the entry a row lists, and a row leaves the list only when what it was
// listed for is repaired: entries replaced after the scan, links, names that are not one name, the
// fixed mark for each outcome, and the scan's own check of the folders it reads.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "lib/ErrorText.h"
#include "repair/Deletion.h"
#include "repair/FixCommand.h"
#include "scan/FailureText.h"
#include "scan/FolderScan.h"
#include "tests/fakes/FakeFileSystem.h"
#include "tests/fakes/FakeSystemMessages.h"

namespace kestrin {
namespace {

using testing::FakeFileSystem;
using testing::FakeSystemMessages;
using testing::MakeFileTime;
using testing::W;
using Op = FakeFileSystem::Op;
using Entry = FakeFileSystem::Entry;
using Indices = std::vector<std::size_t>;

const FileTime kValid = MakeFileTime(2008, 1, 1, 12);
const FileTime k1978 = MakeFileTime(1978, 5, 1);

// A volume C:\ with the folder C:\Data, scanned, then fixed or deleted.
struct IdentityWorld {
  IdentityWorld() {
    fs.addVolume(u"C:\\");
    fs.addFolder(u"C:\\Data");
    messages.setMessage(err::kInvalidName, "The filename, directory name, or volume label syntax is incorrect.\r\n");
    messages.setMessage(err::kAccessDenied, "Access is denied.\r\n");
    messages.setMessage(err::kSharingViolation, "The process cannot access the file.\r\n");
  }

  Entry& file(const std::string& relative, FileTime lastWrite = k1978) {
    Entry& entry = fs.addFile(u"C:\\Data\\" + W(relative), 14);
    entry.lastWrite = lastWrite;
    entry.creation = kValid;
    return entry;
  }
  Entry& folder(const std::string& relative, FileTime lastWrite = kValid) {
    Entry& entry = fs.addFolder(u"C:\\Data\\" + W(relative));
    entry.lastWrite = lastWrite;
    entry.creation = kValid;
    return entry;
  }
  Entry* at(const std::string& relative) { return fs.find(u"C:\\Data\\" + W(relative)); }
  // Takes the entry out of its folder, as another program deleting it would.
  void remove(const std::string& relative) { fs.remove(u"C:\\Data\\" + W(relative)); }

  void scan(bool subfolders = true, bool flagUnicode = false) {
    ScanObserver quiet;
    ASSERT_EQ(ScanFolder(fs, u"C:\\Data", ScanOptions{subfolders, flagUnicode, true}, table, quiet),
              ScanOutcome::ProblemsListed);
    unicode = flagUnicode;
  }
  Indices fixAll() {
    VolumeFacts facts;
    EXPECT_TRUE(fs.volumeInformation(u"C:\\", facts));
    return FixSelectedRows(FixServices{fs, messages}, table, all(), facts, FixOptions{unicode, true});
  }
  Indices deleteAll() { return DeleteSelectedEntries(table, all(), fs, messages); }
  Indices all() const {
    Indices rows(table.size());
    for (std::size_t i = 0; i < rows.size(); ++i) rows[i] = i;
    return rows;
  }
  std::string cell(std::size_t row, Column column) { return table.text(row, column, fs); }
  std::string failure(std::uint32_t code) { return FailureText(code, messages); }

  FakeFileSystem fs;
  FakeSystemMessages messages;
  ResultTable table;
  bool unicode = false;
};

// What a scan names as not read.
struct NotReadRecorder : ScanObserver {
  void folderNotRead(const WideString& path, std::uint32_t error) override { notRead.push_back({path, error}); }
  std::vector<std::pair<WideString, std::uint32_t>> notRead;
};

// After the scan another program puts a different entry under the listed name. Neither command
// touches it: the row stays, and its Notes say why.
TEST(EntryIdentity, AnEntryReplacedAfterTheScanIsLeftAloneByEveryCommand) {
  struct Case {
    const char* what;
    bool listedFolder;
    bool replacementFolder;
  };
  const Case cases[] = {
      {"a file replaced by a folder", false, true},
      {"a file replaced by another file", false, false},
      {"a folder replaced by another folder", true, true},
  };
  const std::string name = "odd\xC2\xA0name";  // a no-break space: the name repair applies
  for (const bool deleting : {false, true}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (deleting ? ", deleted" : ", fixed"));
      IdentityWorld w;
      if (c.listedFolder) {
        w.folder(name, k1978);
      } else {
        w.file(name);
      }
      w.scan(false);
      ASSERT_EQ(w.table.size(), 1u);
      const std::string notesBefore = w.cell(0, Column::Notes);

      w.remove(name);
      Entry& replacement = c.replacementFolder ? w.folder(name, k1978) : w.file(name);
      const std::uint64_t id = replacement.id;

      EXPECT_EQ(deleting ? w.deleteAll() : w.fixAll(), Indices{});
      ASSERT_EQ(w.table.size(), 1u);
      EXPECT_EQ(w.cell(0, Column::Filename), "odd\xA0name");
      EXPECT_EQ(w.cell(0, Column::Notes), notesBefore + "  " + w.failure(err::kNotTheListedEntry));
      Entry* now = w.at(name);
      ASSERT_TRUE(now) << "neither renamed nor deleted";
      EXPECT_EQ(now->id, id);
      EXPECT_EQ(now->lastWrite, k1978) << "its times were not written";
      EXPECT_EQ(w.fs.openHandles(), 0);
    }
  }
}

// A file system hands a freed file ID to the next new entry: a file deleted after the scan and
// made anew under its name has the listed ID. What the scan read of it tells: its size, last
// write and creation, each alone.
TEST(EntryIdentity, ANewFileWithTheListedIdIsLeftAloneByEveryCommand) {
  const struct {
    const char* what;
    std::function<void(Entry&)> change;
  } cases[] = {
      {"another size", [](Entry& e) { e.sizeLow = 15; }},
      {"another last write", [](Entry& e) { e.lastWrite = MakeFileTime(1978, 5, 1, 0, 0, 2); }},
      {"another creation", [](Entry& e) { e.creation = MakeFileTime(2008, 1, 1, 12, 0, 0, 1); }},
  };
  const std::string name = "odd\xC2\xA0name";
  for (const bool deleting : {false, true}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + (deleting ? ", deleted" : ", fixed"));
      IdentityWorld w;
      const std::uint64_t id = w.file(name).id;
      w.scan(false);
      const std::string notesBefore = w.cell(0, Column::Notes);
      w.remove(name);
      Entry& replacement = w.file(name);
      replacement.id = id;
      c.change(replacement);
      const FileTime lastWrite = replacement.lastWrite, creation = replacement.creation;

      EXPECT_EQ(deleting ? w.deleteAll() : w.fixAll(), Indices{});
      ASSERT_EQ(w.table.size(), 1u);
      EXPECT_EQ(w.cell(0, Column::Notes), notesBefore + "  " + w.failure(err::kNotTheListedEntry));
      ASSERT_TRUE(w.at(name)) << "neither renamed nor deleted";
      EXPECT_EQ(w.at(name)->lastWrite, lastWrite) << "its times were not written";
      EXPECT_EQ(w.at(name)->creation, creation);
    }
  }
  // The same file, as the scan read it, is fixed.
  IdentityWorld w;
  w.file(name);
  w.scan(false);
  EXPECT_EQ(w.fixAll(), Indices{0});
}

// A name no path may hold (a control character, refused with 123 by every path) is reached by the
// file ID the scan listed, confirmed as any other, cleaned and re-dated through that handle; a
// new entry that took the ID is left alone, and one that is gone is noted.
TEST(EntryIdentity, ANameNoPathMayHoldIsReachedByItsIdAndConfirmed) {
  const std::string name = "tab\tname.txt";
  {
    IdentityWorld w;
    w.fs.setRefusesControlCharacters(true);
    w.file(name);
    w.scan();
    EXPECT_EQ(w.fixAll(), Indices{0});
    ASSERT_TRUE(w.at("tabname.txt"));
    EXPECT_EQ(w.at("tabname.txt")->lastWrite, kValid);
  }
  for (const bool sameId : {true, false}) {
    SCOPED_TRACE(sameId ? "a new file with the listed ID" : "a new file with an ID of its own");
    IdentityWorld w;
    w.fs.setRefusesControlCharacters(true);
    const std::uint64_t id = w.file(name).id;
    w.scan();
    w.remove(name);
    Entry& replacement = w.file(name);
    replacement.sizeLow = 3;
    if (sameId) replacement.id = id;
    EXPECT_EQ(w.fixAll(), Indices{});
    EXPECT_EQ(w.cell(0, Column::Notes).find(w.failure(err::kNotTheListedEntry)) != std::string::npos, sameId)
        << w.cell(0, Column::Notes);
    ASSERT_TRUE(w.at(name)) << "left alone";
    EXPECT_EQ(w.at(name)->lastWrite, k1978);
  }
}

// A row that stays after its times were written (its rename failed) shows them, and the next fix
// confirms the entry by them.
TEST(EntryIdentity, ARowWhoseTimesWereWrittenIsConfirmedByThemAtTheNextFix) {
  IdentityWorld w;
  const std::string name = "odd\xC2\xA0name";
  w.file(name);
  w.file("oddname", kValid);  // takes the cleaned name: the rename fails
  w.scan(false);
  ASSERT_EQ(w.table.size(), 1u);
  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(w.at(name)->lastWrite, kValid);
  EXPECT_EQ(w.cell(0, Column::Modified), w.cell(0, Column::Created)) << "the row shows the times written";
  w.remove("oddname");
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_TRUE(w.at("oddname"));
}

// Each act goes through the handle the listed file was confirmed by: the times go to the listed
// file, and a replacement made after the open, before the rename (the listed file deleted and a new
// one made under its name), is neither renamed nor replaced.
TEST(EntryIdentity, AnEntryReplacedBetweenItsOpenAndItsRenameIsNotRenamed) {
  IdentityWorld w;
  const std::string name = "tab\tname.txt";
  Entry* listed = &w.file(name);
  w.scan();
  std::uint64_t replacementId = 0;
  // The first open is the listed file's, for its times and its rename; the next (its folder's, for
  // the folder's times, before the rename's record) comes before the rename.
  w.fs.beforeNextOpen([&] {
    w.fs.beforeNextOpen([&] {
      ASSERT_TRUE(w.fs.remove(u"C:\\Data\\" + W(name)));
      replacementId = w.file(name).id;
    });
  });
  EXPECT_EQ(w.fixAll(), Indices{});
  ASSERT_NE(replacementId, 0u);
  EXPECT_EQ(listed->lastWrite, kValid) << "the listed file got its times";
  // Before the rename its final path is asked again: a deleted file has none.
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + w.failure(err::kNotConfirmed));
  ASSERT_TRUE(w.at(name));
  EXPECT_EQ(w.at(name)->id, replacementId);
  EXPECT_EQ(w.at(name)->lastWrite, k1978);
  EXPECT_FALSE(w.at("tabname.txt"));
}

// A link listed in the scanned folder whose target lies outside it. Where the platform opens the
// link itself, the link's own times and name are repaired and the target is untouched; where the
// open reaches the target (Wine lists such a link as its target, with the target's ID), the link is
// refused and nothing changes.
TEST(EntryIdentity, ALinkIsRepairedAsItselfOrRefusedButItsTargetIsNeverTouched) {
  for (const bool opensAsTarget : {false, true}) {
    SCOPED_TRACE(opensAsTarget ? "the open reaches the target" : "the link opens as itself");
    IdentityWorld w;
    Entry& target = w.fs.addFile(u"C:\\Outside\\target.txt", 3);
    target.lastWrite = target.creation = target.lastAccess = k1978;
    Entry& link = w.fs.addFileLink(W("C:\\Data\\link\xC2\xA0"), u"C:\\Outside\\target.txt");
    link.lastWrite = MakeFileTime(2099, 1, 1);
    link.creation = kValid;
    if (opensAsTarget) {
      w.fs.setLinksOpenAsTargets(true);
      link.attributes = attr::kArchive;
      link.id = target.id;
    }
    w.scan();
    ASSERT_EQ(w.table.size(), 1u);

    if (opensAsTarget) {
      EXPECT_EQ(w.fixAll(), Indices{});
      EXPECT_EQ(w.deleteAll(), Indices{});
      const std::string refusal = w.failure(err::kLinkNotReached);
      // Refused by the fix and by the deletion; the same refusal is noted once.
      EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + refusal);
      EXPECT_EQ(link.lastWrite, MakeFileTime(2099, 1, 1));
      EXPECT_EQ(w.fs.find(W("C:\\Data\\link\xC2\xA0")), &link);
    } else {
      EXPECT_EQ(w.fixAll(), Indices{0});
      EXPECT_EQ(link.lastWrite, kValid) << "the link's own times, from its valid creation";
      EXPECT_EQ(w.fs.find(u"C:\\Data\\link"), &link);
    }
    EXPECT_EQ(target.lastWrite, k1978);
    EXPECT_EQ(target.creation, k1978);
    EXPECT_EQ(w.fs.find(u"C:\\Outside\\target.txt"), &target);
    EXPECT_EQ(w.fs.find(u"C:\\Data")->children.size(), 1u) << "nothing moved into the scanned folder";
  }
}

// A name holding a backslash would address an entry of a subfolder, one the user may have left
// out: it is listed, and every command refuses it.
TEST(EntryIdentity, ANameHoldingASeparatorIsListedAndRefusedByEveryCommand) {
  IdentityWorld w;
  Entry& odd = w.file("placeholder1");
  odd.name = W("sub\\deep\xC2\xA0.txt");
  Entry& slash = w.file("placeholder2", kValid);
  slash.name = u"a/b.txt";
  Entry& deep = w.file("sub\\deep\xC2\xA0.txt");
  w.scan(false);
  ASSERT_EQ(w.table.size(), 2u);
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + kSeveralNamesNote);
  EXPECT_EQ(w.cell(1, Column::Notes), kSeveralNamesNote);

  EXPECT_EQ(w.fixAll(), Indices{});
  EXPECT_EQ(w.deleteAll(), Indices{});
  const std::string refusal = w.failure(err::kInvalidName);
  // The fix's times and its name repair, then the deletion, each refused on its own; the same
  // refusal is noted once on a row.
  EXPECT_EQ(w.cell(0, Column::Notes), std::string(kBadCharsNote) + "  " + kSeveralNamesNote + "  " + refusal);
  EXPECT_EQ(w.cell(1, Column::Notes), std::string(kSeveralNamesNote) + "  " + refusal);
  EXPECT_EQ(deep.lastWrite, k1978);
  EXPECT_EQ(w.fs.find(W("C:\\Data\\sub\\deep\xC2\xA0.txt")), &deep);
  EXPECT_EQ(odd.lastWrite, k1978);
  EXPECT_EQ(w.fs.find(u"C:\\Data")->children.size(), 3u);
}

// A folder whose name holds a separator is listed but not read: nothing joins its name into a path.
TEST(EntryIdentity, AFolderNamedWithASeparatorIsNotRead) {
  IdentityWorld w;
  NotReadRecorder recorder;
  Entry& odd = w.folder("placeholder");
  odd.name = u"x\\y";
  w.file("x\\y\\inside.txt");
  ASSERT_EQ(ScanFolder(w.fs, u"C:\\Data", ScanOptions{}, w.table, recorder), ScanOutcome::ProblemsListed);
  ASSERT_EQ(w.table.size(), 2u) << "the real folder x\\y is read once, as itself";
  EXPECT_EQ(w.table.exactPath(0), u"C:\\Data\\x\\y");
  EXPECT_EQ(w.table.exactPath(1), u"C:\\Data\\x\\y\\inside.txt");
  ASSERT_EQ(recorder.notRead.size(), 1u);
  EXPECT_EQ(recorder.notRead[0].first, u"C:\\Data\\x\\y\\");
  EXPECT_EQ(recorder.notRead[0].second, err::kInvalidName);
}

// Two folders that the platform shows under one name (Wine does so for Linux names that are not
// UTF-8): opening the name reaches the first both times. The second is not read as the first
// again, and is named as a folder that could not be read: whether the folder's own listing shows
// who it is ("." first, with its ID) or the handle has to be asked.
TEST(EntryIdentity, AFolderThatIsNotTheOneListedIsNotReadAndIsNamed) {
  struct Case {
    const char* listing;
    bool dotEntries;
    std::optional<std::uint64_t> dotEntryId;
  };
  const Case kCases[] = {
      {"\".\" with the folder's ID", true, std::nullopt},
      {"no \".\"", false, std::nullopt},
      {"\".\" with another ID", true, 9999},
  };
  for (const Case& c : kCases) {
    SCOPED_TRACE(c.listing);
    IdentityWorld w;
    w.fs.setDotEntries(c.dotEntries);
    w.fs.setDotEntryId(c.dotEntryId);
    NotReadRecorder recorder;
    w.file("d\xEF\xBF\xBD\\first.txt");
    w.file("other\\hidden.txt");
    w.at("other")->name = W("d\xEF\xBF\xBD");
    ASSERT_EQ(ScanFolder(w.fs, u"C:\\Data", ScanOptions{}, w.table, recorder), ScanOutcome::ProblemsListed);
    ASSERT_EQ(w.table.size(), 1u) << "the first folder is read once";
    EXPECT_EQ(w.table.exactPath(0), W("C:\\Data\\d\xEF\xBF\xBD\\first.txt"));
    ASSERT_EQ(recorder.notRead.size(), 1u);
    EXPECT_EQ(recorder.notRead[0].first, W("C:\\Data\\d\xEF\xBF\xBD\\"));
    EXPECT_EQ(recorder.notRead[0].second, err::kNotTheListedEntry);
  }
}

// The fixed mark: a row leaves the list only when everything it was listed for is repaired.
TEST(EntryIdentity, ARowLeavesOnlyWhenWhatItWasListedForIsRepaired) {
  struct Case {
    const char* what;
    bool isFolder;
    bool badTimes;
    bool badName;
    bool timesFail;
    bool renameFail;
    bool fixed;
  };
  const Case cases[] = {
      {"file, times written", false, true, false, false, false, true},
      {"file, times not written", false, true, false, true, false, false},
      {"file, times written and renamed", false, true, true, false, false, true},
      {"file, times not written, renamed", false, true, true, true, false, false},
      {"file, times written, not renamed", false, true, true, false, true, false},
      {"file, neither", false, true, true, true, true, false},
      {"file with valid times, renamed", false, false, true, false, false, true},
      {"file with valid times, not renamed", false, false, true, false, true, false},
      {"folder listed for its dates, renamed", true, true, true, false, false, true},
      {"folder listed for its dates alone", true, true, false, false, false, true},
      {"folder listed for its dates, times not written", true, true, false, true, false, false},
      {"folder listed for its name, renamed", true, false, true, false, false, true},
      {"folder listed for its name, not renamed", true, false, true, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IdentityWorld w;
    const std::string name = c.badName ? "e\xC2\xA0" : "e";
    const FileTime stamp = c.badTimes ? k1978 : kValid;
    Entry& entry = c.isFolder ? w.folder(name, stamp) : w.file(name, stamp);
    const WideString path = u"C:\\Data\\" + W(name);
    if (c.timesFail) w.fs.failOn(Op::SetTimes, path, err::kSharingViolation);
    if (c.renameFail) w.fs.failOn(Op::Move, path, err::kAccessDenied);
    w.scan(false);
    ASSERT_EQ(w.table.size(), 1u);

    EXPECT_EQ(w.fixAll(), c.fixed ? Indices{0} : Indices{});
    const bool renamed = c.badName && !c.renameFail;
    EXPECT_EQ(entry.name, renamed ? u"e" : W(name));
    EXPECT_EQ(entry.lastWrite, c.badTimes && !c.timesFail ? kValid : stamp);
    if (c.fixed) continue;
    // A row that stays shows the entry's name now and keeps every failure in its Notes.
    EXPECT_EQ(w.cell(0, Column::Filename), renamed || !c.badName ? "e" : "e\xA0");
    const std::string notes = w.cell(0, Column::Notes);
    EXPECT_EQ(notes.find(w.failure(err::kSharingViolation)) != std::string::npos, c.timesFail);
    EXPECT_EQ(notes.find(w.failure(err::kAccessDenied)) != std::string::npos, c.renameFail);
    EXPECT_EQ(notes.find(kBadCharsNote) != std::string::npos, c.badName);
  }
}

// A name outside the code page is cleaned on its exact name when the Unicode option is off; with
// the option on it goes to its short name, as before.
TEST(EntryIdentity, ANameOutsideTheCodePageIsCleanedOnItsExactName) {
  {
    IdentityWorld w;
    Entry& omega = w.file("\xCE\xA9\xC2\xA0.txt");
    w.scan();
    ASSERT_EQ(w.cell(0, Column::Filename), "?\xA0.txt");
    EXPECT_EQ(w.fixAll(), Indices{0});
    EXPECT_EQ(omega.name, W("\xCE\xA9.txt"));
    EXPECT_EQ(omega.lastWrite, kValid);
  }
  IdentityWorld w;
  Entry& shortNamed = w.file("\xCE\xA9\xC2\xA0.txt");
  shortNamed.shortName = u"0A~1.TXT";
  w.scan(true, true);
  EXPECT_EQ(w.fixAll(), Indices{0});
  EXPECT_EQ(shortNamed.name, u"0A~1.TXT");
}

TEST(FailureText, OurRefusalsInOurWordsAndSystemCodesAsTheSystemGivesThem) {
  FakeSystemMessages messages;
  messages.setMessage(5, "Access is denied.\r\n");
  EXPECT_EQ(FailureText(err::kNotTheListedEntry, messages), std::string(kNotTheListedEntryText) + " (0x20000001)");
  EXPECT_EQ(FailureText(err::kLinkNotReached, messages), std::string(kLinkNotReachedText) + " (0x20000002)");
  EXPECT_EQ(FailureText(5, messages), ErrorText(5, messages));
}

TEST(ScanEndMessage, IsCleanOnlyWhenEveryFolderWasRead) {
  EXPECT_EQ(NothingListedMessage(0), "No problems were detected!");
  EXPECT_EQ(NothingListedMessage(1),
            "No problems were detected in the folders that could be read; 1 folder could not be read.");
  EXPECT_EQ(NothingListedMessage(3),
            "No problems were detected in the folders that could be read; 3 folders could not be read.");
  EXPECT_EQ(RowsListedNotReadMessage(1),
            "1 folder could not be read. The list shows only the problems found in the folders that could be read.");
  EXPECT_EQ(RowsListedNotReadMessage(3),
            "3 folders could not be read. The list shows only the problems found in the folders that could be read.");
}

}  // namespace
}  // namespace kestrin
