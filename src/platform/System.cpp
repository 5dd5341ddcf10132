/*
 * Prepares the Qt environment before start-up and answers system facts: the OS version class from
 * an atomic a test may set (0 otherwise), the program version from build-time macros, and at most
 * four screens from Qt.
 */
#include "platform/System.h"

#include <QGuiApplication>
#include <QScreen>
#include <atomic>
#include <cstdlib>

namespace platform {

namespace {
std::atomic<int> g_osClass{-1};
}

void PrepareQtEnvironment()
{
    // The final 0 makes setenv keep any value already in the environment.
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 0);
    setenv("QT_SCALE_FACTOR", "1", 0);
    // xcb is chosen only when an X display exists and no platform was set.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 0);
}

int GetOSVersionClass()
{
    int injected = g_osClass.load();
    return injected >= 0 ? injected : 0;
}

void SetOSVersionClassForTests(int cls) { g_osClass.store(cls < 0 ? -1 : cls); }

std::array<std::uint16_t, 4> GetProgramVersion()
{
    return {std::uint16_t(KELM_VERSION_MAJOR), std::uint16_t(KELM_VERSION_MINOR), std::uint16_t(KELM_VERSION_PATCH), 0};
}

std::vector<MonitorInfo> EnumMonitors()
{
    std::vector<MonitorInfo> out;
    if (!QGuiApplication::instance())
        return out;
    QScreen* primary = QGuiApplication::primaryScreen();
    for (QScreen* s : QGuiApplication::screens()) {
        // Screens past the fourth are left out.
        if (out.size() == 4)
            break;
        out.push_back(MonitorInfo{Rect::FromQRect(s->geometry()), Rect::FromQRect(s->availableGeometry()), s == primary});
    }
    return out;
}

} // namespace platform
