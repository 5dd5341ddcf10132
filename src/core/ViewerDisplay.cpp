// CViewerDlg and its display window: the layout and channel commands with the
// re-send of the shown channels, full screen, Save with its snapshot savers,
// what the display's tile handling reads of the PTZ state, and the floating
// windows the main window owns (the bookmark bar, the progress window's Stop).
//
// Everything here runs on the UI thread, except SetLayout, which the local
// playback engine may call from its worker: it queues its work.
#include "core/ViewerDlg.h"

#include "core/FaultReports.h"
#include "core/NotifyContent.h"
#include "media/TimeHelpers.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "platform/Paths.h"
#include "ui/FileNameDlg.h"
#include "ui/MessageDlg.h"
#include "video/DisplayDlg.h"
#include "video/SaveImageThread.h"

#include <QPointer>

#include <utility>

namespace {

// The file name a Save asks for keeps at most this many characters.
constexpr int kSaveNameChars = 100;
// Event-log record of a Save.
constexpr int kSaveLogCategory = 8, kSaveLogCode = 2;
// "The snapshot %1 already exists. Replace it?"
constexpr unsigned kSnapshotReplaceText = 40381;

} // namespace

// ---------------------------------------------------------------------------
// Layout and channel commands

void CViewerDlg::ResendShownChannels()
{
    CDisplayDlg* display = m_pDisplayDlg;
    CNetClient* client = m_pNetClient;
    if (!display || !client)
        return;
    const std::uint32_t shown = display->GetShownChannelMask();
    if (client->IsLive())
        client->SendLiveRequest(shown);
    else if (client->IsRemotePlay())
        client->SendPlayViewChannels(shown);
}

void CViewerDlg::AfterShownChannelsChanged()
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display)
        return;
    const std::uint32_t shown = display->GetShownChannelMask();
    CNetClient* client = m_pNetClient;
    const int playState = client ? client->m_nPlayState.load() : 0;
    if (client && client->IsRemotePlay() && (playState == LOCAL_CMD_STEP_BACK || playState == LOCAL_CMD_STEP_FORWARD)
        && shown != m_nShownMask.load()) {
        // A stepping remote playback renews the pictures of the channels now
        // visible; the connection records the mask as it does so.
        client->m_bShownChanged = true;
        return;
    }
    CLocalPlayThread* engine = m_pLocalPlay;
    if (!engine || engine->m_nMode.load() != LOCAL_CMD_PAUSE)
        return;
    if (shown != m_nShownMask.load()) {
        // The paused picture of the channels now visible is shown anew.
        engine->m_bResync = 1;
        m_nShownMask = shown;
    }
}

void CViewerDlg::SetLayout(int mode)
{
    RunOnUiThread([this, mode] {
        CDisplayDlg* display = m_pDisplayDlg;
        if (!display || IsPtzDomeMenuOpen())
            return;
        display->ClearDoubleClickReturn();
        display->SetShownMask(0);
        const bool selected = display->SelectLayout(mode);
        display->SetKeepPage(false);
        SetLayoutButtons(mode);
        ResendShownChannels();
        // In the one-tile layout the button of the channel shown lights up.
        SetChannelButtons(mode == 0 && selected ? display->GetChannelAt(display->GetPage()) : -1);
        AfterShownChannelsChanged();
    });
}

void CViewerDlg::ShowChannel(int channel, bool keep)
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display || IsPtzDomeMenuOpen())
        return;
    if (!keep)
        display->ClearDoubleClickReturn();
    if (display->ShowSingleChannel(channel))
        SetChannelButtons(channel);
    ResendShownChannels();
    AfterShownChannelsChanged();
}

void CViewerDlg::SetChannelButtons(int channel)
{
    RunOnUiThread([this, channel] {
        for (int i = 0; i < 16; ++i)
            m_btnChannel[i].SetState(i == channel ? 1 : 0);
    });
}

// ---------------------------------------------------------------------------
// Full screen

void CViewerDlg::OnFullScreen()
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display || display->IsFullScreen())
        return;
    // The monitor whose work area holds the middle of the main window; the
    // first when none does.
    const QPoint centre = ClientToScreen(QPoint(kWidth / 2, kHeight / 2));
    const std::vector<platform::MonitorInfo> monitors = display->GetMonitors();
    int index = 0;
    for (std::size_t i = 0; i < monitors.size(); ++i)
        if (monitors[i].work.PtInRect(centre)) {
            index = int(i);
            break;
        }
    display->SetKeepPage(false);
    display->EnterFullScreen(index);
}

void CViewerDlg::OnFullScreenLeft()
{
    ShowWindow(platform::SW_SHOW);
    raise();
    activateWindow();
}

// ---------------------------------------------------------------------------
// Save

void CViewerDlg::OnSave()
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display || display->GetDisplayMode() == DISPLAY_IDLE)
        return;
    m_bSnapshotFailureTold = false;
    if (!display->SaveShownChannels())
        return; // no name after all: nothing saved, nothing logged
    SetTimer(TIMER_SAVE_SWEEP, 1000);
    m_btnSave.Enable(false);
    WriteEventLog(kSaveLogCategory, kSaveLogCode, nullptr, nullptr);
}

bool CViewerDlg::AskSnapshotName(std::string* name, const std::vector<int>& channels)
{
    // Where the savers put the pictures.
    std::string saved = platform::MapPath(QString::fromStdString(m_settings.Location)).toStdString();
    if (!saved.empty() && saved.back() != '/')
        saved += '/';
    saved += "Saved/";
    QString offered;
    for (bool declined = false;; declined = true) {
        CFileNameDlg dlg(this, m_settings.Opacity[OPACITY_CONNECT], "File Name");
        dlg.m_strFileName = offered;
        dlg.DoModal();
        // Whatever the answer; Escape leaves the text empty. A character made
        // of two UTF-16 units is never cut in half.
        QString text = dlg.m_strFileName.left(kSaveNameChars);
        if (!text.isEmpty() && text.back().isHighSurrogate())
            text.chop(1);
        *name = text.toStdString();
        // No name where the earlier pictures were kept: the operator wants
        // nothing written (the first prompt's empty name is a time name).
        if (declined && name->empty())
            return false;
        if (!SnapshotNameInUse(saved, *name, channels, m_settings.SaveFormat))
            return true;
        const ReplaceAnswer answer =
            AskToReplace(this, FillText(LoadResString(kSnapshotReplaceText), {*name}), ReplaceOf::Snapshot);
        if (answer != ReplaceAnswer::No)
            return answer == ReplaceAnswer::Yes;
        offered = text;
    }
}

CViewerDlg::ReplaceAnswer CViewerDlg::AskToReplace(QWidget* parent, const std::string& question, ReplaceOf what)
{
    // Held by a guard: the window it is shown over may go while it shows.
    QPointer<CMessageDlg> dlg = new CMessageDlg(parent ? parent : this, m_settings.Opacity[OPACITY_MESSAGE]);
    SetYesNoQuestion(*dlg, QString::fromStdString(question));
    // In the one place of the notices, so none lands on top of it.
    const bool holds = m_pMessageDlg == nullptr;
    if (holds) {
        m_pMessageDlg = dlg;
        m_nShownCategory = what == ReplaceOf::Snapshot ? kShownSnapshotQuestion : kShownReplaceQuestion;
    }
    m_bQuestionWithdrawn = false;
    const int result = RunNoticeDialog(*dlg);
    if (holds) {
        m_pMessageDlg = nullptr;
        m_nShownCategory = -1;
    }
    delete dlg.data();
    // What the question held back is shown now, in its turn.
    for (const HeldNotice& n : std::exchange(m_heldNotices, {}))
        PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(n.sender), MakeNotify(n.category, n.code));
    if (m_bQuestionWithdrawn)
        return ReplaceAnswer::Withdrawn;
    return result == platform::IDOK ? ReplaceAnswer::Yes : ReplaceAnswer::No;
}

void CViewerDlg::StartSnapshotSaver(SavedPicture&& picture, const std::string& name)
{
    const int channel = picture.channel;
    if (channel < 0 || channel >= 16)
        return;
    if (CSaveImageThread*& old = m_pSaveThreads[channel]) {
        // A saver of an earlier Save still holds the slot: it finishes first.
        old->DestroyWindow();
        delete old;
        old = nullptr;
    }
    CSaveImageThread::Source source;
    source.location = platform::MapPath(QString::fromStdString(m_settings.Location)).toStdString();
    source.pictureIsYuv = picture.yuv;
    if (CDisplayDlg* display = m_pDisplayDlg) {
        int points = 0, weight = 0;
        char face[32] = {};
        display->GetFontInfo(&points, &weight, face);
        platform::Font model;
        model.CreatePointFont(points, weight, QString::fromUtf8(face));
        source.modelFont = model.QtFont();
    }
    m_pSaveThreads[channel] = new CSaveImageThread(
        this, channel, picture.width, picture.height, FormatSnapshotCaption(picture.time, m_settings.DateFormat),
        picture.picture.data(), picture.picture.size(), m_settings.SaveFormat, name, std::move(source));
}

void CViewerDlg::OnSaveSweep()
{
    bool running = false;
    std::vector<std::string> failure;
    for (CSaveImageThread*& saver : m_pSaveThreads) {
        if (saver && saver->IsDone()) {
            if (!saver->Succeeded() && failure.empty())
                failure = SnapshotFailureLines(saver->GetFolder(), saver->GetSysError(),
                                               [](unsigned id) { return LoadResString(id); });
            saver->DestroyWindow();
            delete saver;
            saver = nullptr;
        }
        running = running || saver != nullptr;
    }
    if (!running) {
        KillTimer(TIMER_SAVE_SWEEP);
        m_btnSave.Enable(true);
    }
    // The savers of one Save fail alike (one folder): told once.
    if (!failure.empty() && !m_bSnapshotFailureTold) {
        m_bSnapshotFailureTold = true;
        ShowMessageLines(failure);
    }
}

void CViewerDlg::StopSavers()
{
    KillTimer(TIMER_SAVE_SWEEP);
    for (CSaveImageThread*& saver : m_pSaveThreads) {
        if (!saver)
            continue;
        saver->DestroyWindow();
        delete saver;
        saver = nullptr;
    }
}

// ---------------------------------------------------------------------------
// What the display's tile handling reads of the connection's PTZ state

bool CViewerDlg::IsPtzPanelOpen()
{
    CNetClient* client = m_pNetClient;
    return client && client->GetWindowSlot(SLOT_PTZ_PANEL) != nullptr;
}

int CViewerDlg::GetPtzState()
{
    CNetClient* client = m_pNetClient;
    return client ? client->m_nPtzState.load() : 0;
}

int CViewerDlg::GetPtzChannel()
{
    CNetClient* client = m_pNetClient;
    return client ? client->m_nPtzChannel.load() : -1;
}

void CViewerDlg::SelectPtzChannel(int channel)
{
    if (CNetClient* client = m_pNetClient) {
        client->m_nPtzChannel = channel;
        client->SelectPtzChannel();
    }
}

void CViewerDlg::ResetPtzState()
{
    if (CNetClient* client = m_pNetClient)
        client->m_nPtzState = 0;
}

// ---------------------------------------------------------------------------
// The progress window's Stop and the bookmark bar

void CViewerDlg::StopTransfer()
{
    if (CNetClient* client = m_pNetClient)
        client->StopTransfer();
}

void CViewerDlg::OnBookmarkBar(int active)
{
    // The old bar's window goes; the bar then deletes itself and clears the
    // pointer (OnBookmarkBarGone), so it is never deleted while it stands.
    if (m_pBookmarkBar)
        m_pBookmarkBar->DestroyWindow();
    m_pBookmarkBar = new CBookmarkBarDlg(this, m_settings.Opacity[OPACITY_BOOKMARK_PTZ]);
    m_pBookmarkBar->m_bActive = active;
    m_pBookmarkBar->Create(nullptr);
}

bool CViewerDlg::RunLocalPlaybackCommand(int command)
{
    CLocalPlayThread* engine = m_pLocalPlay;
    if (!engine)
        return false;
    engine->PlaybackCommand(command);
    return true;
}

QPoint CViewerDlg::BookmarkBarOrigin() { return ClientToScreen(QPoint(0, 0)); }

void CViewerDlg::OnBookmarkBarGone(CBookmarkBarDlg* bar)
{
    if (m_pBookmarkBar == bar)
        m_pBookmarkBar = nullptr;
}

void CViewerDlg::SetBookmarkButtons(int reverseState, int forwardState)
{
    RunOnUiThread([this, reverseState, forwardState] {
        if (m_pBookmarkBar)
            m_pBookmarkBar->SetHalfSpeedButtons(reverseState, forwardState);
    });
}

void CViewerDlg::CloseBookmarkBar()
{
    RunOnUiThread([this] {
        if (m_pBookmarkBar)
            m_pBookmarkBar->DestroyWindow();
    });
}
