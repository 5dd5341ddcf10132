// kelm-viewer: the client program. Qt runs at absolute pixels (the windows are
// laid out pixel by pixel), the resource library is opened from the program's
// folder, and the application object runs the main window.
#include "core/ViewerApp.h"
#include "platform/Resources.h"

#include <QApplication>
#include <QFont>

#include <cstdlib>

int main(int argc, char** argv)
{
    setenv("QT_ENABLE_HIGHDPI_SCALING", "0", 1);
    setenv("QT_SCALE_FACTOR", "1", 1);
    // Window dragging and the cut-away shape need X11 semantics; Wayland
    // sessions run the program through XWayland.
    if (!std::getenv("QT_QPA_PLATFORM") && std::getenv("DISPLAY"))
        setenv("QT_QPA_PLATFORM", "xcb", 1);
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Bold"), QStringLiteral("Liberation Sans"));
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Resources::Instance().Open(platform::Resources::DefaultPath());

    CViewerApp viewer;
    viewer.InitInstance();
    return 0;
}
