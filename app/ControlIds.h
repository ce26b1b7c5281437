// The control identifiers of the main window, shared with the tests that drive it from outside.
#pragma once

namespace kestrin::ids {

inline constexpr int kFolderLabel = 101;
inline constexpr int kFolderDatesWarning = 102;
inline constexpr int kFolderBox = 103;
inline constexpr int kBrowseButton = 104;
inline constexpr int kSearchButton = 105;
inline constexpr int kSubfoldersBox = 106;
inline constexpr int kUnicodeBox = 107;
inline constexpr int kLastAccessBox = 108;
inline constexpr int kResultList = 109;
inline constexpr int kDeleteButton = 110;
inline constexpr int kFixButton = 111;
inline constexpr int kBusyPanel = 112;
inline constexpr int kBusyLabel = 113;
inline constexpr int kCancelButton = 114;
inline constexpr int kRowCountLabel = 115;
inline constexpr int kOutcomeLabel = 116;

// Items of the list's popup menu.
inline constexpr int kFindInExplorerItem = 201;
inline constexpr int kPropertiesItem = 202;
inline constexpr int kCopyItem = 203;
inline constexpr int kSaveReportItem = 204;
inline constexpr int kUndoLastFixItem = 205;
inline constexpr int kUndoFromJournalItem = 206;

// The main window's class name.
inline constexpr wchar_t kMainWindowClass[] = L"KestrinMainWindow";

}  // namespace kestrin::ids
