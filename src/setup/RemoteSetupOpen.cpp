/*
 * Builds the remote setup window over the main window's record. Every hook in its environment is a
 * lambda or pointer that holds the main window's address, so the main window must outlive the
 * returned dialog.
 */
#include "setup/RemoteSetupOpen.h"

#include "core/ViewerDlg.h"
#include "setup/RemoteSetupDlg.h"

namespace {

RemoteSetupEnv MainWindowSetupEnv(CViewerDlg& mainWnd)
{
    CViewerDlg* main = &mainWnd;
    RemoteSetupEnv env;
    // Asked each time: the connection may go while the window runs.
    env.client = [main] { return main->m_pNetClient.Get(); };
    env.grabMotion = [main](CMotionGridCtrl* grid, int channel) { main->GrabFrameForMotionGrid(grid, channel); };
    env.grabMask = [main](CMaskGridCtrl* grid, int channel) { main->GrabFrameForMaskGrid(grid, channel); };
    // The settings pointer is read once, when the window is made; only the connection is looked up
    // again on each call.
    env.settings = main->Store();
    env.mainWindow = main;
    return env;
}

} // namespace

std::unique_ptr<platform::Dialog> MakeRemoteSetupWindow(CViewerDlg& mainWnd, SetupDbRecord* record,
                                                        unsigned char opacity)
{
    return std::make_unique<CRemoteSetupDlg>(&mainWnd, record, opacity, MainWindowSetupEnv(mainWnd));
}
