#include "search/LogPageHost.h"

#include "core/ViewerDlg.h"
#include "search/RemoteSearchDlg.h"

namespace {

class MainWindowLogHost final : public LogPageHost {
public:
    explicit MainWindowLogHost(CViewerDlg* mainWnd) : m_pMain(mainWnd) {}
    int DateFormat() override { return m_pMain->GetDateFormat(); }
    bool IsLocalPlayRunning() override { return m_pMain->IsLocalPlayRunning(); }
    std::unique_ptr<platform::PrintTarget> OpenPrinter() override { return m_pMain->OpenLogPrinter(); }
    void OnPlayRequested() override { m_pMain->InvalidatePlaybackClock(); }
    void GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel) override
    {
        m_pMain->GrabFrameForMotionGrid(grid, channel);
    }

private:
    CViewerDlg* m_pMain;
};

} // namespace

std::shared_ptr<LogPageHost> MakeMainWindowLogHost(CViewerDlg* mainWnd)
{
    if (!mainWnd)
        return nullptr;
    return std::make_shared<MainWindowLogHost>(mainWnd);
}

LogPageHost& LogHostOf(const CRemoteSearchDlg* window)
{
    static LogPageHost plain;
    if (window && window->Env().logHost)
        return *window->Env().logHost;
    return plain;
}
