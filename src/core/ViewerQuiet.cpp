// The main window's watch over live pictures while the connection is open: a
// channel that stops sending says so on its tile, and when every channel has
// stopped the operator is told once that the recorder has gone quiet (the
// connection's read limit still ends a recorder that sends nothing at all).
// UI thread only. The connection counts the pictures per channel on its
// receive thread without a lock; this timer only reads the counts.
#include "core/ViewerDlg.h"

#include "net/NetClient.h"
#include "ui/MessageDlg.h"
#include "video/DisplayDlg.h"

#include <algorithm>

int CViewerDlg::ReadLimitMs() const
{
    if (CNetClient* client = m_pNetClient)
        return client->Timeouts().nReadMs;
    return m_env.readTimeoutMs > 0 ? m_env.readTimeoutMs : NetTimeouts().nReadMs;
}

void CViewerDlg::StartQuietCheck()
{
    const int limit = QuietLimitMs();
    m_quietWatch = LiveQuietWatch(std::chrono::milliseconds(limit));
    if (m_pDisplayDlg)
        m_pDisplayDlg->SetQuietSeconds((limit + 999) / 1000);
    // A tenth of the limit: the tile says so at most that much late.
    SetTimer(TIMER_QUIET_CHECK, std::clamp(limit / 10, 10, 1000));
}

void CViewerDlg::StopQuietCheck()
{
    KillTimer(TIMER_QUIET_CHECK);
    m_quietWatch.Reset();
    if (m_pDisplayDlg)
        for (int c = 0; c < LiveQuietWatch::kChannels; ++c)
            m_pDisplayDlg->SetChannelQuiet(c, false);
}

void CViewerDlg::OnQuietCheck()
{
    CNetClient* client = m_pNetClient;
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display)
        return;
    LiveQuietWatch::Input in;
    in.live = client && client->IsReceiving() && client->IsLive() && display->GetDisplayMode() == DISPLAY_LIVE;
    if (in.live) {
        // Expected: the channels the recorder said it sends (the active
        // ones) that are shown, neither lost nor hidden.
        std::uint16_t active = 0;
        display->GetActiveMask(&active);
        std::uint16_t expected = active & display->GetShownChannelMask() & ~client->GetChannelFlagMask();
        for (int c = 0; c < LiveQuietWatch::kChannels; ++c)
            if (display->IsChannelHidden(c))
                expected = std::uint16_t(expected & ~(1u << c));
        in.expected = expected;
        in.epoch = std::uint32_t(client->m_nLiveCounter.load());
        in.arrivals = client->GetLiveArrivals();
    }
    const LiveQuietWatch::Result r = m_quietWatch.Check(LiveQuietWatch::Clock::now(), in);
    for (int c = 0; c < LiveQuietWatch::kChannels; ++c)
        display->SetChannelQuiet(c, (r.quiet >> c) & 1);
    if (r.tellRecorder)
        PostNotice(NOTIFY_RECORDER_QUIET, 0);
}

bool CViewerDlg::YieldPassingNotice(platform::MessageTarget* sender, int category, int code)
{
    const auto passing = [](int c) { return c == NOTIFY_RECORDER_QUIET || c == NOTIFY_QUIT_REFUSED; };
    // The Replace question asks about a backup that a lost connection will
    // not let start: it goes unanswered. A snapshot needs no connection: its
    // question stays, and the end waits for the answer.
    const bool question = m_nShownCategory == kShownReplaceQuestion;
    const bool ended = category == NOTIFY_DISCONNECTED || category == NOTIFY_BYE;
    if (m_pMessageDlg && m_nShownCategory == kShownSnapshotQuestion && ended) {
        m_heldNotices.push_back({sender, category, code});
        return true;
    }
    if (!m_pMessageDlg || (question ? !ended : !passing(m_nShownCategory) || passing(category)))
        return false;
    if (question)
        m_bQuestionWithdrawn = true;
    // What follows a quiet spell or a refused Quit (the connection's end, a
    // farewell) matters more: it is shown once the passing notice is gone.
    m_pMessageDlg->EndDialog(platform::IDCANCEL);
    PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(sender), MakeNotify(category, code));
    return true;
}
