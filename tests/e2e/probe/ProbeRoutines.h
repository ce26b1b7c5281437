// The reading routines of the probe library, run inside the program under test. Each fills the
// outputs of the request record it is given; any thread of the program may run them.
#pragma once

#include "probe/ProbeRequests.h"

namespace kestrin::e2e {

void ProbeMenu(MenuProbeRequest& request);
void ProbeFont(FontProbeRequest& request);
void ProbeIcon(IconProbeRequest& request);
void ProbeCursor(CursorProbeRequest& request);
// Does on the program's side what the shell does when something is dropped on a window.
void ProbeDrop(DropProbeRequest& request);

}  // namespace kestrin::e2e
