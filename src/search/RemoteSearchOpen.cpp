#include "search/RemoteSearchOpen.h"

#include "core/ViewerDlg.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"
#include "video/DisplayDlg.h"

std::unique_ptr<platform::Dialog> MakeRemoteSearchWindow(CViewerDlg& mainWnd, NetSocketPtr socket,
                                                         unsigned char opacity)
{
    CViewerDlg* main = &mainWnd;
    RemoteSearchEnv env;
    env.mainWnd = main;
    // Asked each time: the connection may go while the window runs.
    env.client = [main] { return main->m_pNetClient.Get(); };
    env.displayMode = [main] { return main->m_pDisplayDlg ? int(main->m_pDisplayDlg->GetDisplayMode()) : 0; };
    env.socket = std::move(socket);
    env.promptOpacity = main->m_settings.Opacity[OPACITY_CONNECT];
    env.logHost = MakeMainWindowLogHost(main);
    return std::make_unique<CRemoteSearchDlg>(main, std::move(env), opacity);
}
