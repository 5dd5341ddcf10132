// The local search window as the main window's Local Search command (363,
// and at start-up in portable mode) makes it, and what the window and its
// pages see of the program (LocalSearchHost).
#include "core/ViewerDlg.h"

#include "local/LocalSearchDlg.h"
#include "media/EventLog.h"
#include "net/NetClient.h"
#include "platform/Paths.h"
#include "platform/Print.h"

namespace {

// Where the playback clock is drawn, below the video area.
const platform::Rect kPlaybackClockRect{250, 630, 677, 644};

} // namespace

std::unique_ptr<platform::Dialog> MakeLocalSearchWindow(CViewerDlg& main, unsigned char opacity)
{
    return std::make_unique<CLocalSearchDlg>(&main, opacity, &main);
}

std::string CViewerDlg::EventLogFile()
{
    std::string location;
    {
        std::lock_guard<std::mutex> lock(m_locationLock);
        location = m_location;
    }
    return EventLogPath(platform::MapPath(QString::fromStdString(location)).toStdString());
}

LocalConnectionState CViewerDlg::GetConnectionState()
{
    LocalConnectionState s;
    if (CNetClient* client = m_pNetClient) {
        s.exists = true;
        s.loggedIn = client->m_bLoggedIn;
        s.remotePlay = client->m_bRemotePlay;
        s.liveRequested = client->m_bLiveRequested;
        s.playRequested = client->m_bPlayRequested;
    }
    return s;
}

std::time_t CViewerDlg::CurrentTime()
{
    return m_env.localSearchClock ? m_env.localSearchClock() : std::time(nullptr);
}

void CViewerDlg::InvalidatePlaybackClock() { update(kPlaybackClockRect.ToQRect()); }

std::unique_ptr<platform::PrintTarget> CViewerDlg::OpenLogPrinter()
{
    return m_env.logPrinter ? m_env.logPrinter() : platform::OpenDefaultPrinter();
}
