// Reads objects that belong to the program under test alone. On Windows a menu handle or a font
// handle of another process can be read directly; Wine keeps them per process, so the driver loads
// a small probe library into the program and runs its reading routines on a thread there.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "probe/ProbeRequests.h"

namespace kestrin::e2e {

struct ProbedMenuItem {
  UINT id;
  std::wstring text;
  UINT state;
  bool enabled() const { return (state & (MFS_DISABLED | MFS_GRAYED)) == 0; }
};

struct ProbedFont {
  std::wstring face;
  LONG height;
  LONG weight;
};

class InProcessProbe {
 public:
  // `library`: the probe library's path; loaded into `process` at the first request.
  InProcessProbe(HANDLE process, std::wstring library);
  InProcessProbe(const InProcessProbe&) = delete;
  InProcessProbe& operator=(const InProcessProbe&) = delete;
  ~InProcessProbe();

  // The items of a menu of the program; throws when `menu` is no menu there.
  std::vector<ProbedMenuItem> MenuItems(HMENU menu);
  // Drops `path` on the window as Explorer's drag and drop does; throws when it cannot be posted.
  void DropPath(HWND window, const std::wstring& path);
  // The font the window draws with; throws when it has none.
  ProbedFont FontOf(HWND window);
  // Which standard icon an icon control shows.
  StandardIcon IconOf(HWND iconControl);
  // Which standard cursor a top-level window of the program shows over its client area.
  StandardCursor CursorOf(HWND window);

 private:
  void Run(const char* routine, void* request, size_t size);
  void LoadIntoProcess();

  HANDLE process_;
  std::wstring library_;
  HMODULE localModule_ = nullptr;
  HMODULE remoteModule_ = nullptr;
};

}  // namespace kestrin::e2e
