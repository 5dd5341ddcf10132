/*
 * Watches raw X11 events through a native event filter for presses of the left button, both core
 * and XInput 2 ones, and matches each press to the top-level widget whose native window it names.
 * When a modal window is up and that widget is neither the modal window nor one of its transients,
 * the press point is scaled to logical pixels and posted to the widget as WM_BLOCKED_PRESS. The
 * filter only observes: it returns false for every event, so Qt's own handling goes on unchanged.
 */
#include "platform/BlockedPress.h"

#include "platform/Window.h"

#include <QAbstractNativeEventFilter>
#include <QApplication>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <xcb/xcb.h>

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform {

namespace {

// Fields of an event as the native filter gets it, in the client's byte order.
template <class T>
T Field(const std::uint8_t* event, std::size_t offset)
{
    // Copying with memcpy lets fields be read at offsets that are not aligned for T.
    T v;
    std::memcpy(&v, event + offset, sizeof v);
    return v;
}

constexpr std::uint16_t kXiButtonPress = 4;

class BlockedPressFilter : public QAbstractNativeEventFilter {
public:
    explicit BlockedPressFilter(int xinputOpcode) : m_nXinput(xinputOpcode) {}

    bool nativeEventFilter(const QByteArray& type, void* message, qintptr*) override
    {
        if (type != "xcb_generic_event_t" || message == nullptr)
            return false;
        const auto* e = static_cast<const std::uint8_t*>(message);
        // The high bit of the response type marks an event sent by another client; masking it
        // treats such events like the server's own.
        const int kind = e[0] & 0x7F;
        // e[1] is the button detail of the core event, and only button 1 is reported.
        if (kind == XCB_BUTTON_PRESS && e[1] == 1) {
            // Core press: the window at 12, its point at 24 and 26.
            Report(Field<std::uint32_t>(e, 12), Field<std::int16_t>(e, 24), Field<std::int16_t>(e, 26));
        } else if (kind == XCB_GE_GENERIC && m_nXinput >= 0 && e[1] == m_nXinput
                   && Field<std::uint16_t>(e, 8) == kXiButtonPress && Field<std::uint32_t>(e, 16) == 1) {
            // XInput 2 press: the window at 24; the point (16.16 fixed) after
            // the four bytes the library inserts at 32 (the full sequence).
            Report(Field<std::uint32_t>(e, 24), Field<std::int32_t>(e, 44) / 65536.0,
                   Field<std::int32_t>(e, 48) / 65536.0);
        }
        return false; // Qt goes on with it as before
    }

private:
    static void Report(std::uint32_t nativeWindow, double x, double y)
    {
        // With no modal window nothing is blocked, so the search is skipped.
        QWindow* modal = QGuiApplication::modalWindow();
        if (!modal)
            return;
        for (QWidget* top : QApplication::topLevelWidgets()) {
            QWindow* w = top->windowHandle();
            // Widgets without a native window yet cannot match the event's window id.
            if (!w || !w->handle() || w->winId() != nativeWindow)
                continue;
            if (w == modal || modal->isAncestorOf(w, QWindow::IncludeTransients))
                return; // not blocked: Qt delivers it
            auto* widget = dynamic_cast<Window*>(top);
            if (!widget)
                return;
            // The event point is in device pixels, and dividing by the ratio gives the widget's
            // logical point: x 301 at ratio 2 becomes lround(150.5) = 151.
            const double ratio = w->devicePixelRatio() > 0 ? w->devicePixelRatio() : 1.0;
            const auto px = std::uint16_t(std::lround(x / ratio)), py = std::uint16_t(std::lround(y / ratio));
            // Posted, not sent, so the widget handles it later, after Qt has dropped the press.
            widget->PostMessage(WM_BLOCKED_PRESS, 0, LPARAM(MAKELONG(px, py)));
            return;
        }
    }

    int m_nXinput;
};

int XinputOpcode()
{
    auto* x11 = qGuiApp ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    xcb_connection_t* connection = x11 ? x11->connection() : nullptr;
    if (!connection)
        return -1;
    static const char kName[] = "XInputExtension";
    xcb_query_extension_reply_t* reply =
        xcb_query_extension_reply(connection, xcb_query_extension(connection, sizeof kName - 1, kName), nullptr);
    // -1 when the extension is absent or the query failed, which turns off the XInput branch of
    // the filter.
    const int opcode = reply && reply->present ? reply->major_opcode : -1;
    std::free(reply);
    return opcode;
}

} // namespace

void WatchBlockedPresses()
{
    static bool watching = false;
    // Only the xcb platform delivers xcb_generic_event_t events, so on other platforms nothing is
    // installed.
    if (watching || !qGuiApp || QGuiApplication::platformName() != QLatin1String("xcb"))
        return;
    watching = true;
    // Being function-local and static, the filter outlives every event Qt hands it, and its opcode
    // is queried only on the first call that passes the checks.
    static BlockedPressFilter filter(XinputOpcode());
    qGuiApp->installNativeEventFilter(&filter);
}

} // namespace platform
