// The rule of names that Windows' ordinary path handling opens as themselves, and the openable
// form a repair gives a name.
#include <gtest/gtest.h>

#include "lib/OpenableName.h"
#include "tests/fakes/FakeFileSystem.h"

namespace kestrin {
namespace {

using testing::W;

TEST(OpenableName, WhichNamesOpenAsThemselvesAndWhatTheOthersBecome) {
  struct Case {
    const char* name;  // UTF-8
    bool endsWithBlankOrDot;
    bool deviceBase;
    const char* openable;  // UTF-8; empty: nothing is left
  };
  const Case cases[] = {
      // Trailing blanks and dots, as a plain path drops them.
      {"abc.", true, false, "abc"},
      {"My File ", true, false, "My File"},
      {"trail. . ", true, false, "trail"},
      {"a.b. ", true, false, "a.b"},
      {" lead", false, false, " lead"},
      // Device bases, with and without an extension, in any case.
      {"CON", false, true, "CON_"},
      {"nul", false, true, "nul_"},
      {"CON.txt", false, true, "CON_.txt"},
      {"AUX.txt", false, true, "AUX_.txt"},
      {"Lpt9.tar.gz", false, true, "Lpt9_.tar.gz"},
      {"pRn.", true, true, "pRn_"},
      {"com0", false, true, "com0_"},
      {"COM9.log", false, true, "COM9_.log"},
      {"LPT1", false, true, "LPT1_"},
      {"COM¹.txt", false, true, "COM¹_.txt"},  // the superscripts one to three are reserved too
      {"lpt³", false, true, "lpt³_"},
      {"COM¹", false, true, "COM¹_"},
      {"CON .txt", false, true, "CON_ .txt"},  // the base's trailing blanks are not part of it
      {"nul. .", true, true, "nul_"},
      {"CON..txt", false, true, "CON_..txt"},
      // Sound look-alikes.
      {".hidden", false, false, ".hidden"},
      {"CONSOLE.txt", false, false, "CONSOLE.txt"},
      {"con2.txt", false, false, "con2.txt"},
      {"COM10.txt", false, false, "COM10.txt"},
      {"xCON.txt", false, false, "xCON.txt"},
      {"aux_.txt", false, false, "aux_.txt"},
      {"COMx", false, false, "COMx"},
      {"COM⁴.txt", false, false, "COM⁴.txt"},
      {"LPT", false, false, "LPT"},
      {"CO N", false, false, "CO N"},
      {"ｃon", false, false, "ｃon"},                    // a full-width letter is no ASCII letter
      {"AUX\u00A0.txt", false, false, "AUX\u00A0.txt"},  // the no-break space is no blank: the character rule's
      // Nothing left.
      {"...", true, false, ""},
      {" . ", true, false, ""},
  };
  for (const Case& c : cases) {
    const WideString name = W(c.name);
    EXPECT_EQ(EndsWithBlankOrDot(name), c.endsWithBlankOrDot) << c.name;
    EXPECT_EQ(HasDeviceBase(name), c.deviceBase) << c.name;
    EXPECT_EQ(OpensAsItself(name), !c.endsWithBlankOrDot && !c.deviceBase) << c.name;
    const WideString openable = OpenableName(name);
    EXPECT_TRUE(openable == W(c.openable)) << c.name;
    // What a repair gives opens as itself, or is nothing at all.
    EXPECT_TRUE(openable.empty() || OpensAsItself(openable)) << c.name;
  }
}

TEST(OpenableName, TheDotEntriesAreNotJudged) {
  EXPECT_FALSE(EndsWithBlankOrDot(u"."));
  EXPECT_FALSE(EndsWithBlankOrDot(u".."));
  EXPECT_FALSE(EndsWithBlankOrDot(u""));
}

TEST(OpenableName, ThePlainPathThatReachesAnEntryAndNoOther) {
  struct Case {
    const char* folder;     // UTF-8, "\\" at its end
    const char* name;       // UTF-8
    const char* shortName;  // UTF-8; empty: the volume keeps none
    const char* reached;    // UTF-8; nullptr: no plain path reaches the entry
  };
  const Case cases[] = {
      {"C:\\Photos\\", "ok.jpg", "", "C:\\Photos\\ok.jpg"},
      {"C:\\Photos\\", "nb\u00a0space.txt", "NBSPAC~1.TXT", "C:\\Photos\\nb\u00a0space.txt"},
      {"\\\\nas\\share\\", "ok.jpg", "", "\\\\nas\\share\\ok.jpg"},
      // A plain path to "report." names "report", one to "nul.txt" the device: the short name,
      // unique in its folder, reaches the entry itself.
      {"C:\\Photos\\", "report.", "REPORT~1", "C:\\Photos\\REPORT~1"},
      {"C:\\Photos\\", "My File ", "MYFILE~1", "C:\\Photos\\MYFILE~1"},
      {"C:\\Photos\\", "nul.txt", "NUL~1.TXT", "C:\\Photos\\NUL~1.TXT"},
      {"C:\\Photos\\", "report.", "", nullptr},
      {"C:\\Photos\\", "CON", "CON", nullptr},
      // A folder on the way that a plain path does not reach: nothing does, whatever the entry's name.
      {"C:\\Photos\\trip.\\", "ok.jpg", "", nullptr},
      {"C:\\Photos\\aux\\2006\\", "ok.jpg", "", nullptr},
      {"C:\\Photos\\aux\\", "report.", "REPORT~1", nullptr},
  };
  for (const Case& c : cases) {
    const std::optional<WideString> reached = PlainPathReaching(W(c.folder), W(c.name), W(c.shortName));
    if (c.reached == nullptr) {
      EXPECT_FALSE(reached) << c.folder << c.name;
    } else {
      EXPECT_EQ(reached, std::optional<WideString>(W(c.reached))) << c.folder << c.name;
    }
  }
}

}  // namespace
}  // namespace kestrin
