#pragma once
// PostCall: runs a function later on the UI thread, from any thread, in turn
// with the messages posted to the same window; dropped if the window is
// deleted first. Like PostMessage, it tells the thread sanitizer of the
// hand-off, which Qt's queue hides from it.
#include <functional>

namespace platform {

class Window;

void PostCall(Window& target, std::function<void()> fn);

} // namespace platform
