// CViewerDlg as the program's workers see it: the DecoderHost of the channel
// decoders, the DisplayHost of the display window and the NetClientHost of the
// connection. These run on worker threads as well as the UI thread: they read
// plain values or atomics and queue anything that touches a widget.
#include "core/ViewerDlg.h"

#include "core/MediaAdapters.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "video/ChannelDecoder.h"
#include "video/DisplayDlg.h"

#include <cstring>

// ---------------------------------------------------------------------------
// DecoderHost

// The local CameraName setting of the channel (empty when not set).
std::string CViewerDlg::GetCameraName(int channel)
{
    if (channel < 0 || channel >= kCameraNameCount)
        return std::string();
    std::lock_guard<std::mutex> lock(m_settingsLock);
    const char* text = m_settings.CameraNameText[channel];
    return std::string(text, strnlen(text, kCameraNameTextSize));
}

int CViewerDlg::GetDeinterlace(int channel)
{
    if (channel < 0 || channel >= kDeinterlaceCount)
        return 0;
    std::lock_guard<std::mutex> lock(m_settingsLock);
    return m_settings.Deinterlace[channel];
}

int CViewerDlg::GetAudioMarkAll(int mode, int channel)
{
    if (mode == 1 || mode == 2) {
        CNetClient* client = m_pNetClient;
        if (!client)
            return -1;
        const int mask = client->GetAudioMask();
        if (channel < 0 || channel > 15 || !(mask & (1 << channel)))
            return 0;
        return channel == m_nAudioChannel ? 2 : 1;
    }
    if (mode == 3) {
        if (!m_pLocalPlay)
            return -1;
        const LocalPlayItem* item = m_playlist.Current();
        if (!item || item->bAudio != 1 || channel < 0 || channel > 15
            || !(std::uint32_t(item->nAudioMask.load()) & (1u << channel)))
            return 0;
        return channel == m_nAudioChannel ? 2 : 1;
    }
    return -1;
}

void CViewerDlg::ReportDecoderInitError()
{
    if (m_bDecoderErrorShown.exchange(true))
        return;
    RunOnUiThread([this] { ShowPlainMessage(QString::fromLatin1(CChannelDecoder::kInitErrorText)); });
}

void CViewerDlg::GetDecoderSnapshot(int channel, DisplayMode mode, DecoderSnapshot& out)
{
    // The connection matters to live view and remote playback only: a local
    // playback's decoders never read it, so the connection may go while they run.
    CNetClient* client = mode == DISPLAY_LOCAL_PLAY ? nullptr : m_pNetClient.Get();
    out.hasConnection = client != nullptr;
    if (client) {
        out.live = client->IsLive();
        out.videoLoss = channel >= 0 && channel < 16 && ((client->GetChannelFlagMask() >> channel) & 1);
        out.covertHidden = client->IsCovertHidden(channel);
        out.cameraTitle = client->GetCameraTitle(channel);
        out.audioMask = client->GetAudioMask();
    } else {
        out.live = out.videoLoss = out.covertHidden = false;
        out.cameraTitle.clear();
        out.audioMask = 0;
    }
    out.playState = client ? client->m_nPlayState.load() : 0;
    out.playSpeed = client ? client->m_nPlaySpeed.load() : 0;
    // A remote playback's pictures take the time of its playback clock.
    CClockDisplay* clock = mode == DISPLAY_REMOTE_PLAY ? m_pLocalClock.Get() : nullptr;
    const std::int64_t clockTime = clock ? clock->m_nTime.load() : 0;
    out.playbackClockTime = clockTime > 0 && clockTime <= 0xFFFFFFFF ? std::uint32_t(clockTime) : 0;
    CLocalPlayThread* local = m_pLocalPlay;
    out.hasLocalPlayback = local != nullptr;
    out.localPlayMode = local ? local->m_nMode.load() : 0;
    out.localPlaySpeed = local ? local->m_nSpeed.load() : 0;
    out.localPlayClockTime = local ? local->GetClockTime() : 0;
    // Under the settings lock, as the local setup's OK rewrites the names.
    out.cameraName = GetCameraName(channel);
    out.deinterlace = GetDeinterlace(channel);
    out.audioMark = GetAudioMarkAll(mode, channel);
}

DecoderDisplay* CViewerDlg::GetDecoderDisplay() { return m_pDisplayDlg; }

// ---------------------------------------------------------------------------
// DisplayHost

void CViewerDlg::SetLayoutButtons(int mode)
{
    static const int kModes[9] = {0, 1, 2, 3, 5, 6, 7, 13, 14};
    RunOnUiThread([this, mode] {
        for (int i = 0; i < 9; ++i)
            m_btnLayout[i].SetState(0);
        for (int i = 0; i < 9; ++i)
            if (kModes[i] == mode)
                m_btnLayout[i].SetState(1);
    });
}

DisplayLinkState CViewerDlg::GetLinkState()
{
    DisplayLinkState s;
    CNetClient* client = m_pNetClient;
    if (client) {
        s.connected = true;
        s.live = client->IsLive();
        s.playback = client->IsRemotePlay();
        s.subOther = client->IsSubOther();
        s.videoLossMask = client->GetChannelFlagMask();
    }
    return s;
}

// ---------------------------------------------------------------------------
// NetClientHost

NetDisplay* CViewerDlg::GetNetDisplay() { return m_pDisplayDlg ? m_pDisplayNetView.get() : nullptr; }

void CViewerDlg::Disconnect()
{
    // The connect thread calls this when the connect fails: only queue it.
    RunOnUiThread([this] { DoDisconnect(); });
}

void CViewerDlg::SetButtonState(int id, int state)
{
    RunOnUiThread([this, id, state] {
        if (CImageButton* b = Button(id))
            b->SetState(state);
    });
}

void CViewerDlg::EnableButton(int id, bool enable)
{
    RunOnUiThread([this, id, enable] {
        if (CImageButton* b = Button(id))
            b->Enable(enable);
    });
}

void CViewerDlg::SetLoginTimer(unsigned ms)
{
    // Only for a connection that still waits for its login answer: a late
    // arming (of a connection already answered, or gone) times nothing.
    RunOnUiThread([this, ms] {
        if (m_pNetClient && !m_pNetClient->m_bLoggedIn.load())
            SetTimer(TIMER_LOGIN_TIMEOUT, ms);
    });
}

void CViewerDlg::KillLoginTimer()
{
    // The recorder answered the login: the connection is no longer being tried.
    RunOnUiThread([this] {
        KillTimer(TIMER_LOGIN_TIMEOUT);
        SetConnecting(false);
    });
}

void CViewerDlg::ShowFatalMessage(const char* text)
{
    QString copy = QString::fromUtf8(text ? text : "");
    RunOnUiThread([this, copy] { ShowPlainMessage(copy); });
}

std::shared_ptr<MediaConsumer> CViewerDlg::CreateChannelDecoder(int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    return MakeChannelDecoderConsumer(std::make_unique<CChannelDecoder>(static_cast<DecoderHost*>(this), channel));
}
