// The main window as designed, in pixels at 96 dpi: what a person sees right after the start.
#pragma once

#include <windows.h>
// After windows.h, which it needs.
#include <commctrl.h>

#include "app/ControlIds.h"

namespace kestrin::e2e {

enum Anchor : unsigned { kLeft = 1, kTop = 2, kRight = 4, kBottom = 8 };

struct DesignedControl {
  int id;
  const char* name;
  int left, top, width, height;  // in the client area of its parent
  unsigned anchors;
  const wchar_t* text;
  bool enabled;
  bool visible;
};

inline constexpr POINT kDesignedPosition{292, 214};
inline constexpr SIZE kDesignedClient{675, 477};
inline constexpr int kDesignedDpi = 96;

inline constexpr wchar_t kWarningText[] =
    L"Folders with invalid dates or names are fixed as files are; Delete Selected Files deletes files, never folders.";

// The controls placed directly on the window, and the busy panel's label and Cancel button.
inline constexpr DesignedControl kDesign[] = {
    {ids::kFolderLabel, "folderLabel", 12, 12, 30, 13, kLeft | kTop, L"F&older", true, true},
    {ids::kFolderDatesWarning, "folderDatesWarning", 15, 416, 376, 33, kLeft | kRight | kBottom, kWarningText, true,
     false},
    {ids::kFolderBox, "folderBox", 48, 8, 504, 21, kLeft | kTop | kRight, L"", true, true},
    {ids::kBrowseButton, "browseButton", 550, 8, 22, 22, kTop | kRight, L"\u00b7\u00b7\u00b7", true, true},
    {ids::kSearchButton, "searchButton", 579, 8, 81, 37, kTop | kRight, L"Begin &Search", true, true},
    {ids::kSubfoldersBox, "subfoldersBox", 48, 32, 109, 17, kLeft | kTop, L"Search Su&bfolders", true, true},
    {ids::kUnicodeBox, "unicodeBox", 172, 33, 185, 17, kLeft | kTop, L"Flag &Unicode Filenames as Invalid", true, true},
    {ids::kLastAccessBox, "lastAccessBox", 367, 33, 138, 17, kLeft | kTop, L"Check Last &Access Date", true, true},
    {ids::kResultList, "resultList", 12, 56, 648, 353, kLeft | kTop | kRight | kBottom, nullptr, true, true},
    {ids::kDeleteButton, "deleteButton", 397, 419, 125, 29, kRight | kBottom, L"Delete Selected Files", false, true},
    {ids::kFixButton, "fixButton", 533, 419, 125, 29, kRight | kBottom, L"&Fix Selected Files", false, true},
    {ids::kRowCountLabel, "rowCountLabel", 12, 458, 160, 13, kLeft | kBottom, L"", true, true},
    {ids::kOutcomeLabel, "outcomeLabel", 180, 458, 480, 13, kLeft | kRight | kBottom, L"", true, true},
    {ids::kBusyPanel, "busyPanel", 32, 196, 537, 41, kLeft | kTop, L"", true, false},
    {ids::kBusyLabel, "busyLabel", 16, 14, 425, 13, kLeft | kTop, L"lbFolder", true, true},
    {ids::kCancelButton, "cancelButton", 449, 8, 80, 25, kLeft | kTop, L"Cancel", true, true},
};

// The fourteen controls placed directly on the window (all but the busy panel's two).
inline constexpr int kDirectChildCount = 14;

struct DesignedColumn {
  const wchar_t* title;
  int width;
  int format;
};

inline constexpr DesignedColumn kColumns[] = {
    {L"Filename", 175, LVCFMT_LEFT},   {L"Subfolder", 75, LVCFMT_LEFT},    {L"Size", 65, LVCFMT_RIGHT},
    {L"Modified", 80, LVCFMT_LEFT},    {L"Created", 80, LVCFMT_LEFT},      {L"Last Access", 80, LVCFMT_LEFT},
    {L"Attributes", 65, LVCFMT_RIGHT}, {L"DOS Filename", 80, LVCFMT_LEFT}, {L"Notes", 120, LVCFMT_LEFT},
};
// The columns the tests read by place.
inline constexpr int kFilenameColumn = 0;
inline constexpr int kDosFilenameColumn = 7;
inline constexpr int kNotesColumn = 8;

inline constexpr COLORREF kBusyPanelColour = RGB(239, 231, 207);
inline constexpr LONG kDesignedFontHeight = -11;

// A designed length on a screen of `dpi` pixels per inch.
inline double Scaled(int designed, int dpi) { return designed * static_cast<double>(dpi) / kDesignedDpi; }

}  // namespace kestrin::e2e
