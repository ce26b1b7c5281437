// Reads objects that belong to the program under test alone. On Windows a menu handle or a font
// handle of another process can be read directly; Wine keeps them per process, so the driver loads
// a small probe library into the program, whose thread there runs its reading routines on request.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

#include "probe/ProbeChannel.h"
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
  // `library`: the probe library's path; loaded into `process` at the first request, which throws
  // when the probe does not start there within the patience.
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
  // Hands the request record to the probe and copies its answer back; throws when none comes in time.
  void Run(ProbeRoutine routine, void* request, size_t size);
  void Connect();
  // Waits until the probe has answered request number `asked`; false when the patience ran out.
  bool AwaitAnswer(uint32_t asked);

  HANDLE process_;
  std::wstring library_;
  ProbeChannel channel_;
};

}  // namespace kestrin::e2e
