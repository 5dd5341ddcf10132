#pragma once
// Presses on a window that a modal dialog blocks. Qt drops them before any
// event exists, so such a window never learns that the operator tried it (a
// button of the main window pressed while a modal dialog runs). On the X11
// platform a native event filter sees the press of the left button first and
// posts WM_BLOCKED_PRESS to the platform window it was meant for (l:
// MAKELONG(x, y), the point in that window); Qt then drops it as before. On
// other platforms nothing is posted.
//
// UI thread.
#include "platform/Message.h"

namespace platform {

constexpr unsigned WM_BLOCKED_PRESS = WM_APP + 0x1A0;

// Starts watching, once the application object exists; a second call does nothing.
void WatchBlockedPresses();

} // namespace platform
