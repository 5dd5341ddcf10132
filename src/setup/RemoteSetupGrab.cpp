// The pictures under the setup window's grid editors: the main window's
// frame grab, as the program that opened the window hands it over.
#include "setup/RemoteSetupDlg.h"

void CRemoteSetupDlg::GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel)
{
    if (m_env.grabMotion)
        m_env.grabMotion(grid, channel);
}

void CRemoteSetupDlg::GrabFrameForMaskGrid(CMaskGridCtrl* grid, int channel)
{
    if (m_env.grabMask)
        m_env.grabMask(grid, channel);
}
