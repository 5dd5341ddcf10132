/*
 * Builds what the remote search window needs from the main window and creates the window over it.
 * One host object adapts the main window to both page interfaces, LogPageHost and
 * SearchMainWindow, by forwarding each call. The environment's lambdas read the connection and the
 * display mode afresh on each call. Fields it leaves unset (send, runPrompt, diskSpace,
 * runFileNamePrompt, makeBackupWriter) fall back to the window's own defaults.
 */
#include "search/RemoteSearchOpen.h"

#include "core/ViewerDlg.h"
#include "search/LogPageHost.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"
#include "video/DisplayDlg.h"

namespace {

// The main window as the search window's pages reach it: the log and
// information pages through LogPageHost, the others through SearchMainWindow.
class MainWindowSearchHost final : public LogPageHost, public SearchMainWindow {
public:
    // Holds only a reference, so the main window must outlive every copy of the shared host.
    explicit MainWindowSearchHost(CViewerDlg& mainWnd) : m_main(mainWnd) {}

    // ---- LogPageHost
    int DateFormat() override { return m_main.GetDateFormat(); }
    bool IsLocalPlayRunning() override { return m_main.IsLocalPlayRunning(); }
    std::unique_ptr<platform::PrintTarget> OpenPrinter() override { return m_main.OpenLogPrinter(); }
    void OnPlayRequested() override { m_main.InvalidatePlaybackClock(); }
    void GrabFrameForMotionGrid(CMotionGridCtrl* grid, int channel) override
    {
        m_main.GrabFrameForMotionGrid(grid, channel);
    }

    // ---- SearchMainWindow
    int GetDateFormat() override { return m_main.GetDateFormat(); }
    void InvalidatePlaybackClock() override { m_main.InvalidatePlaybackClock(); }
    platform::MessageTarget* NoticeTarget() override { return m_main.NoticeTarget(); }
    std::string LocalDownloadFolder() const override { return m_main.LocalDownloadFolder(); }
    void ReportBackupEnd(const BackupOutcome& outcome) override { m_main.ReportBackupEnd(outcome); }
    bool AskToReplace(QWidget* parent, const std::string& question) override
    {
        // Any answer other than Yes counts as a refusal.
        return m_main.AskToReplace(parent, question) == CViewerDlg::ReplaceAnswer::Yes;
    }
    void TellFailure(const std::vector<std::string>& lines) override { m_main.ShowMessageLines(lines); }

private:
    CViewerDlg& m_main;
};

} // namespace

RemoteSearchEnv MainWindowSearchEnv(CViewerDlg& mainWnd, NetSocketPtr socket)
{
    CViewerDlg* main = &mainWnd;
    // The same host object serves as both mainWnd and logHost, so the two interfaces share one
    // lifetime.
    auto host = std::make_shared<MainWindowSearchHost>(mainWnd);
    RemoteSearchEnv env;
    env.mainWnd = host;
    // Asked each time: the connection may go while the window runs.
    env.client = [main] { return main->m_pNetClient.Get(); };
    // No display window reads as mode 0, never 2, so no remote playback counts as running.
    env.displayMode = [main] { return main->m_pDisplayDlg ? int(main->m_pDisplayDlg->GetDisplayMode()) : 0; };
    env.socket = std::move(socket);
    // The prompt takes the Opacity setting of the connect prompt.
    env.promptOpacity = main->m_settings.Opacity[OPACITY_CONNECT];
    env.logHost = host;
    return env;
}

std::unique_ptr<platform::Dialog> MakeRemoteSearchWindow(CViewerDlg& mainWnd, NetSocketPtr socket,
                                                         unsigned char opacity)
{
    // `opacity` becomes the window's alpha, while `socket` is moved into the environment for its
    // requests.
    return std::make_unique<CRemoteSearchDlg>(&mainWnd, MainWindowSearchEnv(mainWnd, std::move(socket)), opacity);
}
