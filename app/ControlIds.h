// The control identifiers of the main window, shared with the tests that drive it from outside.
#pragma once

namespace kestrin::ids {

inline constexpr int kLabel1 = 101;
inline constexpr int kLbFolderWarning = 102;
inline constexpr int kTbFolder = 103;
inline constexpr int kButton1 = 104;
inline constexpr int kBtnScan = 105;
inline constexpr int kCkbSubdir = 106;
inline constexpr int kCkbUnicode = 107;
inline constexpr int kCkbLastAccess = 108;
inline constexpr int kLvFiles = 109;
inline constexpr int kBtnDelete = 110;
inline constexpr int kBtnFix = 111;
inline constexpr int kPnlWait = 112;
inline constexpr int kLbFolder = 113;
inline constexpr int kBtnCancel = 114;

// Items of the list's popup menu.
inline constexpr int kOpeninExplorer1 = 201;
inline constexpr int kProperties1 = 202;
inline constexpr int kCopy1 = 203;
inline constexpr int kSaveReport1 = 204;
inline constexpr int kUndoLastFix1 = 205;

// The main window's class name.
inline constexpr wchar_t kMainWindowClass[] = L"TfrmKestrin";

}  // namespace kestrin::ids
