// The records that the test driver hands to the probe library loaded into the program under test.
// Both sides are built by the same compiler for the same architecture, so the layouts agree.
#pragma once

#include <windows.h>

#include <cstdint>

namespace kestrin::e2e {

inline constexpr uint32_t kMaxProbedItems = 16;
inline constexpr uint32_t kMaxItemText = 128;

// ProbeMenu: the items of a menu by position.
struct MenuProbeRequest {
  HMENU menu;                                    // in
  int32_t itemCount;                             // out: -1 when the menu is no menu
  uint32_t ids[kMaxProbedItems];                 // out
  uint32_t states[kMaxProbedItems];              // out: MFS_* flags
  wchar_t texts[kMaxProbedItems][kMaxItemText];  // out
};

// ProbeFont: the font that a window draws its text with (WM_GETFONT).
struct FontProbeRequest {
  HWND window;      // in
  int32_t hasFont;  // out: 0 when the window answers WM_GETFONT with no font
  LOGFONTW font;    // out
};

// ProbeIcon: which of the system's standard icons an icon control shows.
enum class StandardIcon : int32_t { kNone, kOther, kError, kInformation, kWarning, kQuestion };

struct IconProbeRequest {
  HWND control;       // in: a static control with the SS_ICON style
  StandardIcon icon;  // out
};

// ProbeCursor: which of the system's standard cursors a window shows when the pointer is over it.
enum class StandardCursor : int32_t { kNone, kOther, kArrow, kHourglass };

struct CursorProbeRequest {
  HWND window;            // in: a top-level window
  StandardCursor cursor;  // out: kNone when the window did not answer
};

// ProbeDrop: a file or folder dropped on a window, as the shell drops what is dragged from Explorer:
// a WM_DROPFILES with a drop handle made in the program.
struct DropProbeRequest {
  HWND window;             // in
  wchar_t path[MAX_PATH];  // in
  int32_t posted;          // out: 0 when the message could not be posted
};

}  // namespace kestrin::e2e
