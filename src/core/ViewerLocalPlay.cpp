// CViewerDlg and local playback: what the engine sees of the main window
// (LocalPlayHost), the start of a playback from a local page's request, and
// the main window's playback buttons, position slider and layout while a
// local playback runs.
//
// The LocalPlayHost calls come from the engine's worker thread as well as
// the UI thread: they read plain values or atomics and queue whatever
// touches a widget to the UI thread, never waiting for it.
#include "core/ViewerDlg.h"

#include "core/FaultReports.h"
#include "core/MediaAdapters.h"
#include "core/PlaybackButtons.h"
#include "local/LocalCatalogue.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "platform/Paths.h"
#include "platform/PostCall.h"
#include "ui/ClockDisplay.h"
#include "ui/ImageSlider.h"
#include "video/AudioPlayThread.h"
#include "video/ChannelDecoder.h"
#include "video/DisplayDlg.h"

#include <QDir>

namespace {

// Where the playback clock is drawn, below the video area.
const platform::Rect kClockRect{250, 630, 677, 644};

} // namespace

// ---------------------------------------------------------------------------
// Starting a local playback

std::string CViewerDlg::LocalDownloadFolder() const
{
    std::string base;
    if (m_bPortable) {
        base = (m_env.currentFolder.isEmpty() ? QDir::currentPath() : m_env.currentFolder).toStdString();
    } else {
        std::lock_guard<std::mutex> lock(m_locationLock);
        base = platform::MapPath(QString::fromStdString(m_location)).toStdString();
    }
    if (!base.empty() && base.back() != '/')
        base += '/';
    return base + "Download/";
}

bool CViewerDlg::StartLocalPlay(std::uint32_t start, std::uint32_t end, bool range, platform::WPARAM sender,
                                const std::string& chosenSet)
{
    // The pages stop a running playback before they ask; a second request
    // must not leave the first engine behind.
    StopLocalPlayback();
    const std::string folder = LocalDownloadFolder();
    LocalCatalogue catalogue(folder);
    const bool found = catalogue.Request(start, end, range);
    // A chosen set that gives nothing to play is told as what is wrong with
    // it, never played past; so is a request that finds nothing where a set
    // that would have given something is damaged or cannot be read.
    std::string damagedSet;
    SetCheck check;
    if (!chosenSet.empty() && !catalogue.Gave(chosenSet)) {
        check = ExamineDownloadSet(chosenSet, SetCheckDepth::Entries);
        damagedSet = chosenSet;
    } else if (!found) {
        catalogue.FindDamagedSet(&damagedSet, &check);
    }
    const auto load = [](unsigned id) { return LoadResString(id); };
    if (check.Damaged()) {
        catalogue.Playlist().Free();
        ShowMessageLater(DamagedRecordingLines(ReplaceExtension3(damagedSet, "vid"), check, load));
        return false;
    }
    if (!found) {
        if (const int error = catalogue.FolderError(); error != 0)
            ShowMessageLater(UnreadableDownloadFolderLines(folder, error, load));
        else
            PostMessage(WM_VIEWER_NOTIFY, sender, MakeNotify(NOTIFY_NO_DATA, 0));
        return false;
    }
    m_playlist.TakeFrom(catalogue.Playlist());
    if (CNetClient* client = m_pNetClient; client && client->m_bLoggedIn && client->m_bLive)
        client->StopLive();
    auto* engine = new CLocalPlayThread(this, m_env.localPlayClock);
    m_pLocalPlay = engine;
    engine->Start();
    engine->PlaybackCommand(LOCAL_CMD_FORWARD);
    return true;
}

void CViewerDlg::ShowMessageLater(const std::vector<std::string>& lines)
{
    platform::PostCall(*this, [this, lines] { ShowMessageLines(lines); });
}

void CViewerDlg::ReportDamagedRecording(const std::string& vidPath, const SetCheck& check)
{
    // From the playback worker's set checker, which never waits for the UI thread.
    RunOnUiThread([this, vidPath, check] {
        ShowMessageLines(DamagedRecordingLines(vidPath, check, [](unsigned id) { return LoadResString(id); }));
    });
}

// ---------------------------------------------------------------------------
// The main window's controls while a local playback runs

void CViewerDlg::OnLocalPlayButton(int id)
{
    CLocalPlayThread* engine = m_pLocalPlay;
    if (!engine)
        return;
    // Stop also ends a playback whose worker has ended on its own.
    if (id == CLocalPlayThread::IDC_STOP) {
        ClearLocalResumeState();
        StopLocalPlayback();
        return;
    }
    if (!m_pDisplayDlg || m_pDisplayDlg->GetDisplayMode() != DISPLAY_LOCAL_PLAY)
        return;
    const int command = PlaybackCommandOfButton(id);
    if (LocalPlayCommandApplies(command, engine->m_nMode.load()))
        engine->PlaybackCommand(command);
}

void CViewerDlg::OnLocalSeekSlider(unsigned msg, int pos)
{
    CLocalPlayThread* engine = m_pLocalPlay;
    if (!engine)
        return;
    switch (msg) {
    case WM_IMAGESLIDER_BEGIN:
        engine->m_nSeekState = LOCAL_SEEK_PRESSED;
        break;
    case WM_IMAGESLIDER_CHANGE:
        engine->m_nSeekState = LOCAL_SEEK_MOVED;
        break;
    case WM_IMAGESLIDER_END:
        engine->m_tSeekTarget = static_cast<std::uint32_t>(std::int64_t(engine->m_tSpanStart.load()) + (pos < 0 ? 0 : pos));
        engine->m_nSeekState = LOCAL_SEEK_REQUESTED;
        // While paused, one step shows the picture found.
        if (engine->m_nMode.load() == LOCAL_CMD_PAUSE)
            engine->PlaybackCommand(engine->m_nSpeed.load() == CLocalPlayThread::kSpeedPausedForward
                                        ? LOCAL_CMD_STEP_FORWARD
                                        : LOCAL_CMD_STEP_BACK);
        break;
    default:
        break;
    }
}

int CViewerDlg::GetSpeedState(int displayMode)
{
    if (displayMode == DISPLAY_REMOTE_PLAY) {
        CNetClient* client = m_pNetClient;
        return client && client->IsRemotePlay() ? client->GetPlaySpeedShown() : 0;
    }
    CLocalPlayThread* engine = m_pLocalPlay;
    return displayMode == DISPLAY_LOCAL_PLAY && engine ? engine->GetSpeedState() : 0;
}

// ---------------------------------------------------------------------------
// LocalPlayHost

LocalPlayDisplay* CViewerDlg::GetLocalDisplay()
{
    return m_pDisplayDlg ? m_pDisplayLocalView.get() : nullptr;
}

std::shared_ptr<MediaConsumer> CViewerDlg::CreateLocalDecoder(int channel)
{
    if (channel < 0 || channel > 15)
        return nullptr;
    return MakeChannelDecoderConsumer(std::make_unique<CChannelDecoder>(static_cast<DecoderHost*>(this), channel));
}

std::shared_ptr<MediaConsumer> CViewerDlg::CreateLocalAudioPlayer(int audioBuf)
{
    return MakeAudioPlayerConsumer(std::make_unique<CAudioPlayThread>(static_cast<AudioHost*>(this), audioBuf));
}

bool CViewerDlg::IsWatermarkCheckOn()
{
    return m_bWatermarkCheck.load();
}

int CViewerDlg::GetLocalAudioBuf()
{
    std::lock_guard<std::mutex> lock(m_audioLock);
    return m_nAudioBuf[AUDIOBUF_LOCAL_PLAY];
}

void CViewerDlg::SetSliderRange(int minimum, int maximum)
{
    RunOnUiThread([this, minimum, maximum] { m_sliderSeek.SetRange(minimum, maximum, false); });
}

void CViewerDlg::SetSliderPos(int pos)
{
    // The worker moves the slider with every picture: one queued update at
    // a time, carrying the latest position.
    m_nSeekSliderPos = pos;
    if (m_bSeekSliderQueued.exchange(true))
        return;
    RunOnUiThread([this] {
        m_bSeekSliderQueued = false;
        m_sliderSeek.SetPos(m_nSeekSliderPos.load());
    });
}

void CViewerDlg::ShowSlider(bool show)
{
    RunOnUiThread([this, show] { m_sliderSeek.setVisible(show); });
}

void CViewerDlg::OpenBookmarkBar()
{
    PostMessage(WM_BOOKMARK_BAR, 1, 0);
}

void CViewerDlg::CreatePlaybackClock()
{
    DestroyPlaybackClock();
    m_pLocalClock = new CClockDisplay(static_cast<ClockHost*>(this), CLOCK_PLAYBACK);
    update(kClockRect.ToQRect());
}

void CViewerDlg::SetPlaybackClockTime(std::uint32_t time)
{
    std::lock_guard<std::mutex> lock(m_playClockLock);
    if (CClockDisplay* clock = m_pLocalClock)
        clock->m_nTime = std::int64_t(time);
}

void CViewerDlg::DestroyPlaybackClock()
{
    CClockDisplay* clock = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_playClockLock);
        clock = m_pLocalClock;
        m_pLocalClock = nullptr;
    }
    if (clock) {
        clock->DestroyWindow();
        delete clock;
    }
    update(kClockRect.ToQRect());
}
