// kelm-viewer: the client program. Qt runs at absolute pixels (the windows are
// laid out pixel by pixel), the resource library is opened from the program's
// folder, and the application object runs the main window.
#include "core/ViewerApp.h"
#include "core/ViewerWindows.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "search/RemoteSearchOpen.h"
#include "setup/RemoteSetupOpen.h"

#include <QApplication>
#include <QFont>

int main(int argc, char** argv)
{
    platform::PrepareQtEnvironment();
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Bold"), QStringLiteral("Liberation Sans"));
    QApplication::setQuitOnLastWindowClosed(false);

    platform::Resources::Instance().Open(platform::Resources::DefaultPath());

    // The windows of other folders that the main window's commands open.
    RegisteredViewerWindows().remoteSearch = MakeRemoteSearchWindow;
    RegisteredViewerWindows().remoteSetup = MakeRemoteSetupWindow;
    RegisteredViewerWindows().localSearch = MakeLocalSearchWindow;

    CViewerApp viewer;
    viewer.InitInstance();
    return 0;
}
