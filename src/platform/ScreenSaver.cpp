/*
 * Keeps the screen saver off through the freedesktop ScreenSaver D-Bus interface. The cookie and
 * an inhibited flag are held in file-level state, so each inhibit is paired with at most one
 * release.
 */
#include "platform/ScreenSaver.h"

#include <QDBusConnection>
#include <QDBusInterface>
#include <QDBusReply>

namespace platform {

namespace {
std::uint32_t g_cookie = 0;
bool g_inhibited = false;
}

void ScreenSaver::SetActive(bool active)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!active) {
        if (g_inhibited)
            return;
        // The flag is set before the bus checks, so a missing bus makes repeated inhibits no-ops
        // and a later release just clears the flag.
        g_inhibited = true; // the request was made; the release pairs with it
        if (!bus.isConnected())
            return;
        QDBusInterface iface("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                             "org.freedesktop.ScreenSaver", bus);
        if (!iface.isValid())
            return;
        QDBusReply<std::uint32_t> reply = iface.call("Inhibit", "kelm-viewer", "Watching live video");
        if (reply.isValid())
            g_cookie = reply.value();
        return;
    }
    if (!g_inhibited)
        return;
    g_inhibited = false;
    // A cookie of 0 means the Inhibit call gave no valid reply, so there is nothing to release.
    if (g_cookie == 0 || !bus.isConnected())
        return;
    QDBusInterface iface("org.freedesktop.ScreenSaver", "/org/freedesktop/ScreenSaver",
                         "org.freedesktop.ScreenSaver", bus);
    if (iface.isValid())
        iface.call("UnInhibit", g_cookie);
    g_cookie = 0;
}

bool ScreenSaver::IsInhibited() { return g_inhibited; }

} // namespace platform
