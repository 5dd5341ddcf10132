// CViewerDlg's commands: every button of the main window and the private
// messages other objects post to it end here. Each handler decides from the
// connection, the display window and the local playback engine whether its
// command applies, checks the logged-in account's rights, and then sends a
// request, opens a window or hands the command on.
//
// The layout, channel, full-screen and Save commands live with the display
// (ViewerDisplay.cpp), PTZ in ViewerPtz.cpp, firmware in ViewerFirmware.cpp,
// the local setup in ViewerLocalSetup.cpp, notices in the dispatcher.
//
// UI thread only. Every window run modally here runs a nested event loop in
// which the connection may end: what was read of it before is read again
// afterwards.
#include "core/ViewerDlg.h"

#include "core/FaultReports.h"
#include "core/PlaybackButtons.h"
#include "local/LocalPlayThread.h"
#include "net/NetClient.h"
#include "platform/Paths.h"
#include "ui/ImageSlider.h"
#include "ui/ImageViewDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/PreviewFileDlg.h"
#include "ui/ProgressDlg.h"
#include "video/BackupFileWriter.h"
#include "video/DisplayDlg.h"
#include "video/SaveImageThread.h"

#include <string.h>

namespace {

// The Load command's file dialog.
const char* const kLoadFilter = "JPEG files(*.jpg), BMP files(*.bmp), TIFF files(*.tif)|*.jpg;*.bmp;*.tif||";
const char* const kLoadDefaultExt = "Image";

// The layout buttons' modes, 320 to 328.
constexpr int kButtonLayouts[9] = {0, 1, 2, 3, 5, 6, 7, 13, 14};

// Sub-products that ask for the password before the remote setup.
constexpr int kSubProductAsksSetupPassword = 5;

// A maker of the environment, else the program's registered one.
template <class Maker>
const Maker& MakerOf(const Maker& own, const Maker& registered)
{
    return own ? own : registered;
}

} // namespace

// ---------------------------------------------------------------------------
// Routing

void CViewerDlg::OnCommand(int id, int code)
{
    if (code != platform::BN_CLICKED)
        return;
    if (id >= IDC_CH1 && id < IDC_CH1 + 16) {
        ShowChannel(id - IDC_CH1, false);
        return;
    }
    if (id >= IDC_LAYOUT1 && id <= IDC_LAYOUT16) {
        SetLayout(kButtonLayouts[id - IDC_LAYOUT1]);
        return;
    }
    if (PlaybackCommandOfButton(id) != 0) {
        OnPlaybackButton(id);
        return;
    }
    switch (id) {
    case IDC_FULL: OnFullScreen(); break;
    case IDC_RECORD: OnRecord(); break;
    case 345: OnStopPlayback(); break;
    case IDC_PAN: OnPan(); break;
    case IDC_ZOOM: OnZoom(); break;
    case IDC_CONNECT: OnConnect(); break;
    case IDC_RSEARCH: OnRemoteSearch(); break;
    case IDC_RSETUP: OnRemoteSetup(); break;
    case IDC_LSEARCH: OnLocalSearch(); break;
    case IDC_LSETUP: OnLocalSetup(); break;
    case IDC_QUIT: OnQuit(); break;
    case IDC_SOUND: OnSound(); break;
    case IDC_VERINFO: OnVersionInfo(); break;
    case IDC_LIVE: OnLive(); break;
    case IDC_OSD: OnOsd(); break;
    case IDC_ARRANGE: OnArrange(); break;
    case IDC_SAVE: OnSave(); break;
    case IDC_LOAD: OnLoadImage(); break;
    case IDC_FIRMUP: OnFirmware(); break;
    case IDC_MIN: OnMinimize(); break;
    case IDC_AUDIO: OnAudio(); break;
    case IDC_REBOOT: OnReboot(); break;
    default: break; // SelAudio and Mike are hidden and do nothing
    }
}

bool CViewerDlg::OnCommandMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l, platform::LRESULT* result)
{
    *result = 0;
    switch (msg) {
    case WM_SETUP_DB_READY:
        OnSetupDbReady();
        return true;
    case WM_IMAGESLIDER_BEGIN:
    case WM_IMAGESLIDER_CHANGE:
    case WM_IMAGESLIDER_END:
        // w: the slider's id, l: its position.
        if (int(w) == IDC_SLIDER_SEEK)
            OnLocalSeekSlider(msg, int(l));
        else if (int(w) == IDC_SLIDER_VOLUME && msg != WM_IMAGESLIDER_BEGIN)
            OnVolume(int(l));
        return true;
    case WM_AUDIO_LISTEN_ACK:
    case WM_AUDIO_LISTEN_NACK:
        return true;
    case WM_PLAYBACK_STARTED:
        OnPlaybackStarted();
        return true;
    case WM_STOP_PLAYBACK:
        OnStopPlayback();
        return true;
    case WM_TRANSFER_BEGIN:
        OnTransferBegin(int(w));
        return true;
    case WM_TRANSFER_PROGRESS:
        OnTransferProgress(int(w));
        return true;
    case WM_TRANSFER_END:
        OnTransferEnd();
        return true;
    case WM_SNAPSHOT_DONE:
        OnSaveSweep(); // a saver that failed is told at once
        return true;
    default:
        return false;
    }
}

void CViewerDlg::PostNotice(int category, int code)
{
    PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(static_cast<platform::MessageTarget*>(this)),
                MakeNotify(category, code));
}

// ---------------------------------------------------------------------------
// Playback

void CViewerDlg::OnPlaybackButton(int id)
{
    const int command = PlaybackCommandOfButton(id);
    CDisplayDlg* display = m_pDisplayDlg;
    if (command == 0 || !display)
        return;
    if (display->GetDisplayMode() == DISPLAY_REMOTE_PLAY) {
        CNetClient* client = m_pNetClient;
        if (!client || !client->m_bRemotePlay)
            return;
        RemotePlayButtonState state;
        state.paused = client->m_bStepping;
        state.playState = client->m_nPlayState;
        state.ver12 = client->m_bVer12;
        if (RemotePlayCommandApplies(command, state))
            client->PlaybackCommand(command);
        return;
    }
    OnLocalPlayButton(id);
}

void CViewerDlg::OnStopPlayback()
{
    CDisplayDlg* display = m_pDisplayDlg;
    const int mode = display ? int(display->GetDisplayMode()) : int(DISPLAY_IDLE);
    if (mode == DISPLAY_REMOTE_PLAY) {
        CNetClient* client = m_pNetClient;
        if (!client || !client->m_bRemotePlay)
            return;
        client->StopPlayback();
        // Stopped by the operator: no search page reopens on this playback.
        client->EndSearchResume();
        return;
    }
    // Local playback (also one whose worker has ended on its own).
    OnLocalPlayButton(345);
}

void CViewerDlg::OnPlaybackStarted()
{
    // The remote playback's clock shares the place and the object of the
    // local playback's: only one playback runs at a time.
    if (m_pNetClient && !m_pLocalClock)
        CreatePlaybackClock();
}

// ---------------------------------------------------------------------------
// Commands guarded by a password

CViewerDlg::PromptAnswer CViewerDlg::AskLoginPassword(int right)
{
    auto prompt = std::make_unique<CPasswordDlg>(this, m_settings.Opacity[OPACITY_CONNECT]);
    m_pPasswordDlg = prompt.get();
    const int answer = m_env.passwordDialog ? m_env.passwordDialog(*prompt) : prompt->DoModal();
    std::string typed = prompt->m_strPassword.toStdString();
    prompt->m_strPassword.fill(QChar(0));
    prompt->m_strPassword.clear();
    m_pPasswordDlg = nullptr;
    prompt.reset();

    // The prompt ran an event loop: the connection may have ended meanwhile.
    PromptAnswer result = PromptAnswer::Cancelled;
    CNetClient* client = m_pNetClient;
    if (answer == platform::IDOK && client && client->m_bLoggedIn) {
        if (!client->HasAccountRight(right))
            result = PromptAnswer::NoRight;
        else
            result = client->CheckPassword(typed) ? PromptAnswer::Right : PromptAnswer::Wrong;
    }
    explicit_bzero(typed.data(), typed.size());
    return result;
}

void CViewerDlg::OnRecord()
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLoggedIn)
        return;
    if (!client->m_bRecording) {
        client->RecordOn(); // starting needs no right
        return;
    }
    if (!client->HasAccountRight(ACCOUNT_RIGHT_RECORD)) {
        PostNoPermission();
        return;
    }
    switch (AskLoginPassword(ACCOUNT_RIGHT_RECORD)) {
    case PromptAnswer::Right:
        m_pNetClient->RecordOff();
        break;
    case PromptAnswer::NoRight:
        PostNoPermission();
        break;
    default:
        break; // a wrong password says nothing
    }
}

void CViewerDlg::OnRemoteSetup()
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLoggedIn)
        return;
    if (!client->HasAccountRight(ACCOUNT_RIGHT_SETUP)) {
        PostNoPermission();
        return;
    }
    if (client->m_hello.sub_product_num_major != kSubProductAsksSetupPassword && !client->m_bSubProduct6) {
        client->RequestSetupDb();
        return;
    }
    switch (AskLoginPassword(ACCOUNT_RIGHT_SETUP)) {
    case PromptAnswer::Right:
        m_pNetClient->RequestSetupDb();
        break;
    case PromptAnswer::NoRight:
        PostNoPermission();
        break;
    default:
        break;
    }
}

// ---------------------------------------------------------------------------
// Windows of other folders

int CViewerDlg::RunSlotWindow(std::unique_ptr<platform::Dialog> window, int slot)
{
    CNetClient* client = m_pNetClient;
    if (client && slot >= 0)
        client->SetWindowSlot(slot, window.get());
    const int result = window->DoModal();
    // The connection may have gone (and with it the slot) while the window
    // ran; the window goes in any case.
    client = m_pNetClient;
    if (client && slot >= 0 && client->GetWindowSlot(slot) == window.get())
        client->SetWindowSlot(slot, nullptr);
    window.reset();
    return result;
}

void CViewerDlg::OnRemoteSearch()
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLoggedIn)
        return;
    const bool search = client->HasAccountRight(ACCOUNT_RIGHT_SEARCH);
    const bool backup = client->HasAccountRight(ACCOUNT_RIGHT_BACKUP);
    if (!search && !backup) {
        PostNoPermission();
        return;
    }
    // With the backup right alone the window is all backup, and one runs.
    if (!search && client->m_bTransfer)
        return;
    if (client->GetWindowSlot(SLOT_SEARCH) || client->m_bDbBusy)
        return;
    const auto& maker = MakerOf(m_env.windows.remoteSearch, RegisteredViewerWindows().remoteSearch);
    if (!maker)
        return;
    if (std::unique_ptr<platform::Dialog> window =
            maker(*this, client->GetSocketPtr(), m_settings.Opacity[OPACITY_REMOTE_SEARCH]))
        RunSlotWindow(std::move(window), SLOT_SEARCH);
}

void CViewerDlg::OnSetupDbReady()
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLoggedIn || client->GetWindowSlot(SLOT_SETUP))
        return;
    const auto& maker = MakerOf(m_env.windows.remoteSetup, RegisteredViewerWindows().remoteSetup);
    std::unique_ptr<platform::Dialog> window =
        maker ? maker(*this, &m_setupDb, m_settings.Opacity[OPACITY_REMOTE_SETUP]) : nullptr;
    // Without a window the record goes unedited: the request is over.
    const bool ran = window != nullptr;
    const int result = window ? RunSlotWindow(std::move(window), SLOT_SETUP) : platform::IDCANCEL;
    client = m_pNetClient;
    const bool send = result == platform::IDOK && client && client->m_bLoggedIn;
    // An edited copy that is not sent goes (it holds passwords), before the
    // request is over and a new record may come.
    if (ran && !send)
        WipeSetupDb();
    if (!client)
        return;
    if (send)
        client->SendSetupDb();
    else
        client->m_bDbBusy = false;
}

void CViewerDlg::OnLocalSearch()
{
    if (m_pNetClient && m_pNetClient->m_bDbBusy)
        return;
    m_btnLSearch.SetState(1);
    const auto& maker = MakerOf(m_env.windows.localSearch, RegisteredViewerWindows().localSearch);
    if (std::unique_ptr<platform::Dialog> window =
            maker ? maker(*this, m_settings.Opacity[OPACITY_LOCAL_SEARCH]) : nullptr) {
        m_pLocalSearchDlg = window.get();
        RunSlotWindow(std::move(window), -1);
        m_pLocalSearchDlg = nullptr;
    }
    m_btnLSearch.SetState(0);
}

// ---------------------------------------------------------------------------
// Live view, audio, the display's face

void CViewerDlg::OnLive()
{
    CNetClient* client = m_pNetClient;
    if (m_pLocalPlay || !client || client->m_bRemotePlay)
        return;
    if (client->m_bLive)
        client->StopLive();
    else
        client->StartLive();
}

void CViewerDlg::OnAudio()
{
    CNetClient* client = m_pNetClient;
    if (!client || !(client->m_bLive || client->m_bRemotePlay))
        return;
    if (client->m_bAudioOn)
        client->AudioOff();
    else
        client->AudioOn();
}

void CViewerDlg::OnOsd()
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display)
        return;
    int mode = 0;
    display->GetOverlayMode(&mode);
    display->SetOverlayMode((mode + 1) % 3);
    display->Invalidate(false);
}

void CViewerDlg::OnArrange()
{
    CDisplayDlg* display = m_pDisplayDlg;
    if (!display)
        return;
    display->ResetPositions();
    ResendShownChannels();
    int mode = 0;
    std::uint16_t pageMask = 0;
    display->GetLayout(&mode, &pageMask);
    if (mode == 0)
        SetChannelButtons(display->GetChannelAt(display->GetPage()));
}

// ---------------------------------------------------------------------------
// Notices on demand

void CViewerDlg::OnVersionInfo()
{
    PostNotice(NOTIFY_VERSION, 0);
}

void CViewerDlg::OnReboot()
{
    // The notice asks for the right and the password.
    if (m_pNetClient)
        PostNotice(NOTIFY_REBOOT, 0);
}

// ---------------------------------------------------------------------------
// Saved pictures

void CViewerDlg::OnLoadImage()
{
    if (m_pNetClient && m_pNetClient->m_bDbBusy)
        return;
    auto open = std::make_unique<CPreviewFileDlg>(true, QString::fromLatin1(kLoadDefaultExt), QString(),
                                                  QString::fromLatin1(kLoadFilter), this);
    open->setDirectory(platform::MapPath(QString::fromStdString(m_settings.Location) + QStringLiteral("\\Saved\\")));
    m_pOpenDlg = open.get();
    if (open->DoModal() == platform::IDOK) {
        auto viewer = std::make_unique<CImageViewDlg>(this);
        viewer->m_strPath = open->GetPathName();
        m_pImageViewDlg = viewer.get();
        viewer->DoModal();
        m_pImageViewDlg = nullptr;
    }
    m_pOpenDlg = nullptr;
}

// ---------------------------------------------------------------------------
// Transfer progress

void CViewerDlg::OnTransferBegin(int totalKB)
{
    CNetClient* client = m_pNetClient;
    if (!client)
        return;
    OnTransferEnd(); // a window still standing from an earlier transfer
    m_pProgressDlg = new CProgressDlg(this, this);
    client->SetWindowSlot(SLOT_PROGRESS, m_pProgressDlg);
    m_pProgressDlg->Create(this);
    m_pProgressDlg->ShowWindow(platform::SW_SHOW);
    m_pProgressDlg->m_progress.SetRange(0, totalKB, true);
    m_pProgressDlg->m_progress.SetPos(0);
}

void CViewerDlg::OnTransferProgress(int doneKB)
{
    if (m_pNetClient && m_pProgressDlg)
        m_pProgressDlg->m_progress.SetPos(doneKB);
}

void CViewerDlg::ReportBackupEnd(const BackupOutcome& outcome)
{
    // From the writer's thread; the copy travels to the UI thread.
    RunOnUiThread([this, outcome] { OnBackupEnd(outcome); });
}

void CViewerDlg::OnBackupEnd(const BackupOutcome& outcome)
{
    if (outcome.error != BACKUP_OK) {
        // The writer has given up: the recorder stops sending, as at a Stop,
        // and the progress window goes now, not as after a good backup. A
        // stop under way (the recorder's end, which took the writer out of
        // its slot and waits for it) is not asked for twice.
        if (CNetClient* client = m_pNetClient; client && client->m_bTransfer && client->GetMediaSlot(SLOT_BACKUP))
            client->StopTransfer(StreamEnd::Stopped);
        OnTransferEnd();
    }
    ShowMessageLines(BackupEndLines(outcome, [](unsigned id) { return LoadResString(id); }));
}

void CViewerDlg::OnTransferEnd()
{
    // The window goes whether or not its connection still stands.
    CProgressDlg* window = m_pProgressDlg;
    if (!window)
        return;
    m_pProgressDlg = nullptr;
    if (CNetClient* client = m_pNetClient; client && client->GetWindowSlot(SLOT_PROGRESS) == window)
        client->SetWindowSlot(SLOT_PROGRESS, nullptr);
    window->DestroyWindow();
    delete window;
}
