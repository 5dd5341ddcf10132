#pragma once
// Keeps the screen saver and monitor power-down off while the program runs:
// asks the desktop's screen-saver service on the session bus for an inhibit
// cookie and gives it back on Enable(true). Without a session bus (a bare X
// server, the offscreen platform) nothing happens.
#include <cstdint>

namespace platform {

class ScreenSaver {
public:
    // active = false inhibits, true releases the inhibition.
    static void SetActive(bool active);
    static bool IsInhibited();
};

} // namespace platform
