// Error texts from the system's own message table and network providers.
#include <gtest/gtest.h>
#include <windows.h>
#include <winnetwk.h>

#include <string>

#include "bindings/win32/Win32FileSystem.h"
#include "bindings/win32/Win32SystemMessages.h"
#include "lib/ErrorText.h"
#include "scan/ResultTable.h"

namespace kestrin {
namespace {

// The system's message for `code` asked for directly, then made one line the plain way: the
// closing full stop and line break cut off, each run of control characters made one blank.
std::string DirectMessage(DWORD code) {
  char buffer[256] = {};
  // IGNORE_INSERTS leaves placeholders such as %1 in the text, as no arguments are given for them.
  // A failed call returns length 0, which makes the result an empty string.
  DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, buffer,
                                sizeof buffer, nullptr);
  std::string raw(buffer, length);
  while (!raw.empty() && (static_cast<unsigned char>(raw.back()) <= 32 || raw.back() == '.')) raw.pop_back();
  std::string line;
  bool inBreak = false;
  for (char c : raw) {
    const bool control = static_cast<unsigned char>(c) < 32;
    if (!control) line += c;
    // Only the first control character of a run adds a blank, so "a\r\nb" becomes "a b".
    if (control && !inBreak) line += ' ';
    inBreak = control;
  }
  return line;
}

// The expected text is built from the running system's own message, so the test holds in any
// system language.
TEST(ErrorTextWin32, GivesTheSystemsOwnMessageWithTheCode) {
  Win32SystemMessages system;
  struct Case {
    DWORD code;
    const char* suffix;
  };
  for (const Case& c : {Case{2, " (0x00000002)"}, Case{5, " (0x00000005)"}, Case{32, " (0x00000020)"}}) {
    const std::string message = DirectMessage(c.code);
    // Without a message the comparison below would have nothing to compare with, so the test stops
    // here.
    ASSERT_FALSE(message.empty()) << "the system has no message for " << c.code;
    const std::string text = ErrorText(static_cast<std::int32_t>(c.code), system);
    EXPECT_EQ(text, message + c.suffix);
    EXPECT_EQ(text.find_first_of("\r\n\t"), std::string::npos) << text;
  }
  // The sign of a code does not matter: -5 reads as 5.
  EXPECT_EQ(ErrorText(-5, system), ErrorText(5, system));
  // A code without a system message still gives its number in both forms; 32768 is 0x8000.
  EXPECT_EQ(ErrorText(32768, system), "Unknown Error 32768 (0x00008000)");
}

// Whether a network provider has an error to report depends on the machine, so the test asks first
// and then checks the form that fits the answer. Both forms end in the code 1208, which is 0x4B8.
TEST(ErrorTextWin32, ExtendedErrorTakesTheProvidersAnswerOrTheSystemText) {
  Win32SystemMessages system;
  NetworkErrorAnswer answer;
  const std::uint32_t result = system.lastNetworkError(answer);
  const std::string text = ErrorText(ERROR_EXTENDED_ERROR, system);
  if (result == NO_ERROR) {
    EXPECT_TRUE(text.starts_with("Extended Error " + std::to_string(answer.code) + ": ")) << text;
    EXPECT_TRUE(text.ends_with("] (0x000004B8)")) << text;
  } else {
    // No provider has an error to report (Wine has no providers at all).
    EXPECT_EQ(text, DirectMessage(ERROR_EXTENDED_ERROR) + " (0x000004B8)");
  }
}

// The row is built by hand for a file that does not exist, so the error comes from a real failed
// open and no scan is needed.
TEST(ErrorTextWin32, FailedDeleteIsNotedInTheRow) {
  Win32FileSystem fs;
  Win32SystemMessages system;
  wchar_t temp[MAX_PATH];
  ASSERT_GT(GetTempPathW(MAX_PATH, temp), 0u);
  std::u16string folder;
  // wchar_t and char16_t are both 16 bits wide on Windows but are distinct types, so the path is
  // copied unit by unit.
  for (const wchar_t* p = temp; *p; ++p) folder += static_cast<char16_t>(*p);

  ResultTable table;
  table.reset(folder, VolumeFacts{255, kCasePreservedNames});
  const std::uint32_t sub = table.addFolder({u"", ""});
  FindData data;
  data.name = u"kestrin-no-such-file.txt";
  table.add(ResultRow(sub, data, ResultRow::kBadChars));
  // Read before the error is added, because the last check expects these notes unchanged in front
  // of it.
  const std::string scanNotes = table.text(0, Column::Notes, fs);

  const Opened<OpenedEntry> opened = fs.openEntry(table.exactPath(0), EntryAccess::Change);
  ASSERT_FALSE(opened);
  const std::uint32_t error = opened.error;
  // The code must be 2, file not found, since the expected note below is built from that number.
  ASSERT_EQ(error, 2u);
  table.extendNotes(0, ErrorText(static_cast<std::int32_t>(error), system), fs);
  // The error follows the earlier notes after two blanks and does not replace them.
  EXPECT_EQ(table.text(0, Column::Notes, fs), scanNotes + "  " + DirectMessage(2) + " (0x00000002)");
}

}  // namespace
}  // namespace kestrin
