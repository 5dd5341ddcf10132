// The pictures under the setup window's grid editors: the main window's
// frame grab, or the one the window was given.
#include "setup/RemoteSetupDlg.h"

#include "core/ViewerDlg.h"

void CRemoteSetupDlg::GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel)
{
    if (m_env.grabMotion)
        m_env.grabMotion(grid, channel);
    else if (m_pMainDlg)
        m_pMainDlg->GrabFrameForMotionGrid(grid, channel);
}

void CRemoteSetupDlg::GrabFrameForMaskGrid(CMaskGridCtrl* grid, int channel)
{
    if (m_env.grabMask)
        m_env.grabMask(grid, channel);
    else if (m_pMainDlg)
        m_pMainDlg->GrabFrameForMaskGrid(grid, channel);
}
