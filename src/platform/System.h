#pragma once
// System facts the program asks for: the OS version class, its own version,
// the monitors.
#include "platform/Types.h"

#include <array>
#include <cstdint>
#include <vector>

namespace platform {

// Call first in main, before the QApplication exists: windows are laid out in
// absolute pixels (no high-DPI scaling), and on a Wayland session with X
// available the program runs on X11, where it may place its own windows
// (dragging, snapping). Settings already in the environment are kept.
void PrepareQtEnvironment();

// The OS version class the start-up check reads: 3 or more means the system is
// refused. Linux always passes (class 0); tests inject a refusal.
int GetOSVersionClass();
void SetOSVersionClassForTests(int cls); // negative restores the real answer

// The program's own file version as four 16-bit parts (major, minor, patch, 0).
std::array<std::uint16_t, 4> GetProgramVersion();

struct MonitorInfo {
    Rect monitor;   // whole screen, virtual-desktop coordinates
    Rect work;      // available area
    bool primary = false;
};
// The first four screens (Qt's order, the primary one flagged).
std::vector<MonitorInfo> EnumMonitors();

} // namespace platform
