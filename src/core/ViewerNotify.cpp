// The main window's notices: WM_VIEWER_NOTIFY from the connection's threads,
// the sub-windows and the main window's own commands, shown in the program's
// message dialog one at a time, and the actions on the operator's answer.
// Runs on the UI thread only; every other thread posts.
//
// A notice that arrives while a dialog shows is dropped, not queued; a lost
// connection is still cleaned up first. What each notice shows is decided in
// NotifyContent.cpp.
#include "core/ViewerDlg.h"

#include "core/FaultReports.h"
#include "core/NotifyContent.h"
#include "local/LocalIndexScan.h"
#include "net/NetClient.h"
#include "platform/Resources.h"
#include "ui/MessageDlg.h"
#include "ui/PasswordDlg.h"

#include <QApplication>
#include <QFontMetrics>
#include <QPointer>

#include <memory>

std::string CViewerDlg::LoadResStringSpaced(unsigned id)
{
    return " " + LoadResString(id);
}

platform::LRESULT CViewerDlg::OnViewerNotify(platform::WPARAM w, platform::LPARAM l)
{
    const auto value = static_cast<std::uint32_t>(l);
    DispatchNotify(reinterpret_cast<platform::MessageTarget*>(w), int(value >> 16), int(value & 0xFFFF));
    return 0;
}

int CViewerDlg::MeasureNoticeLine(const std::string& text, double factor) const
{
    const int extent = QFontMetrics(font()).horizontalAdvance(QString::fromUtf8(text.c_str()));
    return int(extent * factor);
}

QWidget* CViewerDlg::NoticeParent(platform::MessageTarget* sender)
{
    // The sender may be gone by the time its notice is handled: it is only
    // compared with the windows that exist, never followed. A sender that is
    // not on screen (the firmware dialog before it runs) cannot hold the
    // dialog: it centres over the main window then.
    if (sender && sender != static_cast<platform::MessageTarget*>(this))
        for (QWidget* w : QApplication::allWidgets())
            if (dynamic_cast<platform::MessageTarget*>(w) == sender)
                return w->isVisible() ? w : this;
    return this;
}

void CViewerDlg::PostNoPermission()
{
    PostNotice(NOTIFY_NO_PERMISSION, 0);
}

int CViewerDlg::RunNoticeDialog(CMessageDlg& dlg)
{
    return m_env.messageDialog ? m_env.messageDialog(dlg) : dlg.DoModal();
}

int CViewerDlg::RunRebootPrompt(QPointer<CMessageDlg> dlg)
{
    CNetClient* client = m_pNetClient;
    if (!client->HasAccountRight(ACCOUNT_RIGHT_REBOOT)) {
        PostNoPermission();
        return platform::IDCANCEL;
    }
    int result = platform::IDCANCEL;
    switch (AskLoginPassword(ACCOUNT_RIGHT_REBOOT)) {
    case PromptAnswer::Right:
        if (dlg)
            result = RunNoticeDialog(*dlg); // the confirmation
        break;
    case PromptAnswer::NoRight:
        PostNoPermission();
        break;
    default:
        break; // a wrong password closes the prompt without a word
    }
    setEnabled(true);
    return result;
}

void CViewerDlg::DispatchNotify(platform::MessageTarget* sender, int category, int code)
{
    const double factor = NotifyWidthFactor(m_env.languageId != 0 ? m_env.languageId : UserLanguageId());
    // Read before the connection goes: the firmware dialog it ends was waiting
    // for the recorder to write an image.
    const bool lost = category == NOTIFY_DISCONNECTED || category == NOTIFY_BYE;
    const CFwUpgradeDlg* firmware = FirmwareDialog();
    if (lost && firmware && firmware->IsImageWithRecorder() && !m_bUpgradeOutcomeSaid)
        m_bUpgradeOutcomeOpen = true;
    if (lost && m_pNetClient && m_pNetClient->m_bDbUpdateSent)
        m_bSetupOutcomeOpen = true; // the setup record sent has had no answer
    // A backup the lost connection ends says so in its own box ("The
    // connection ended during the backup."): one event, one box.
    CNetClient* lostClient = category == NOTIFY_DISCONNECTED ? m_pNetClient.Get() : nullptr;
    const bool backupTells = lostClient && lostClient->m_bTransfer && lostClient->GetMediaSlot(SLOT_BACKUP);
    if (category == NOTIFY_DISCONNECTED)
        DoDisconnect(); // whatever follows: a dead connection never stays
    if (backupTells && !m_bUpgradeOutcomeOpen && !m_bSetupOutcomeOpen)
        return;
    if (m_pMessageDlg && !m_bStopping && YieldPassingNotice(sender, category, code))
        return;
    // No downloaded recordings because their folder cannot be read: that is
    // what the operator is told.
    if (category == NOTIFY_NO_LOCAL_DATA && code == 0 && !m_pMessageDlg && !m_bStopping) {
        const std::string folder = LocalDownloadFolder();
        if (const int error = FolderReadError(folder); error != 0) {
            ShowMessageLines(UnreadableDownloadFolderLines(folder, error, [](unsigned id) { return LoadResString(id); }));
            return;
        }
    }
    if (m_pMessageDlg || m_bStopping) {
        // A refused update whose notice is not shown will not be sent again.
        if (category == NOTIFY_SETUP_UPDATE_REFUSED)
            WipeSetupDb();
        return; // one dialog at a time, and none once the program is ending
    }

    CNetClient* client = m_pNetClient;
    NotifyContext context;
    if (client) {
        context.connected = true;
        context.loggedIn = client->m_bLoggedIn;
        context.resumePending = client->IsSearchResumeValid();
        context.neededSize = client->m_dwNeededSize;
        context.availableSize = client->m_dwAvailableSize;
        context.diskFreeMB = client->m_nDiskFreeMB;
        if (auto* search = dynamic_cast<RemoteSearchWindow*>(client->GetWindowSlot(SLOT_SEARCH))) {
            context.searchWindow = true;
            context.spareMB = search->m_nSpareMB;
        }
        std::lock_guard<std::mutex> lock(client->m_answerLock);
        context.logAnswer = client->m_lastLogAnswer;
    }
    context.firmwareWriting = lost && m_bUpgradeOutcomeOpen;
    context.setupUnconfirmed = lost && m_bSetupOutcomeOpen;
    context.version = m_wVersion;
    context.quietSeconds = (QuietLimitMs() + 999) / 1000;
    context.readLimitSeconds = (ReadLimitMs() + 999) / 1000;
    context.recorderAddress = m_strRecorderAddress;
    const NotifyContent content =
        BuildNotifyContent(category, code, context, [](unsigned id) { return LoadResString(id); });
    if (content.clearSizes && client) {
        client->m_dwNeededSize = 0;
        client->m_dwAvailableSize = 0;
        client->m_nDiskFreeMB = -1;
    }
    if (!content.shown)
        return;
    if (context.firmwareWriting) {
        // Said now, and once: the close that follows a farewell says no more
        // of it (the firmware window waits for the recorder until then).
        m_bUpgradeOutcomeOpen = false;
        m_bUpgradeOutcomeSaid = true;
    }
    if (context.setupUnconfirmed) {
        // Said once: the close that follows a farewell says no more of it.
        m_bSetupOutcomeOpen = false;
        if (client)
            client->m_bDbUpdateSent = false;
    }

    // The sender owns the dialog while it shows, and may go meanwhile: the
    // dialog is then gone with it, which the guard tells.
    QPointer<CMessageDlg> dlg = new CMessageDlg(NoticeParent(sender), m_settings.Opacity[OPACITY_MESSAGE]);
    m_pMessageDlg = dlg;
    m_nShownCategory = category;
    dlg->m_nLineCount = int(std::min<std::size_t>(content.lines.size(), CMessageDlg::kMaxLines));
    dlg->m_nButtonMode = content.buttonMode;
    for (int i = 0; i < dlg->m_nLineCount; ++i) {
        const NotifyLine& line = content.lines[std::size_t(i)];
        dlg->SetLine(i, QString::fromUtf8(line.text.c_str()));
        dlg->m_nLineWidths[i] = MeasureNoticeLine(line.text, line.fixedFactor ? 1.2 : factor);
    }

    const int result =
        content.action == NotifyAction::RebootWithPassword ? RunRebootPrompt(dlg) : RunNoticeDialog(*dlg);
    // Gone before acting: an action that opens a window (the remote search,
    // the firmware dialog) must not keep later notices from showing.
    m_pMessageDlg = nullptr;
    m_nShownCategory = -1;
    delete dlg.data();
    ActOnNotice(content.action, result);
}

void CViewerDlg::ShowPlainMessage(const QString& text)
{
    ShowMessageLines({text.toStdString()});
}

void CViewerDlg::ShowMessageLines(const std::vector<std::string>& lines, bool fitLines)
{
    if (m_bStopping || lines.empty())
        return;
    // Held like a notice's dialog, so a lost connection reported meanwhile is
    // cleaned up without a second dialog over this one.
    const bool holds = m_pMessageDlg == nullptr;
    QPointer<CMessageDlg> dlg = new CMessageDlg(this, m_settings.Opacity[OPACITY_MESSAGE]);
    if (holds)
        m_pMessageDlg = dlg;
    dlg->m_nLineCount = int(std::min<std::size_t>(lines.size(), CMessageDlg::kMaxLines));
    dlg->m_nButtonMode = 1;
    dlg->m_bFitLines = fitLines;
    // Whole: a line too wide for the dialog is wrapped there.
    for (int i = 0; i < dlg->m_nLineCount; ++i) {
        dlg->SetLine(i, QString::fromStdString(lines[std::size_t(i)]));
        dlg->m_nLineWidths[i] = MeasureNoticeLine(dlg->m_szLines[i], 1.2);
    }
    RunNoticeDialog(*dlg);
    if (holds)
        m_pMessageDlg = nullptr;
    delete dlg.data();
}

void CViewerDlg::ActOnNotice(NotifyAction action, int result)
{
    const bool ok = result == platform::IDOK;
    CNetClient* client = m_pNetClient;
    const bool loggedIn = client && client->m_bLoggedIn;
    switch (action) {
    case NotifyAction::ReopenSearch:
        if (ok) {
            OnCommand(IDC_RSEARCH, platform::BN_CLICKED); // reopens the page the playback came from
        } else if (client) {
            client->ForgetSearchResume();
        }
        break;
    case NotifyAction::ResendSetup:
        if (ok && loggedIn)
            client->SendSetupDb();
        else
            WipeSetupDb(); // the refused record is not offered again
        break;
    case NotifyAction::RebootWithRight:
        if (ok && loggedIn) {
            if (client->HasAccountRight(ACCOUNT_RIGHT_REBOOT))
                client->RebootDvr();
            else
                PostNoPermission();
        }
        break;
    case NotifyAction::RunFirmware:
    case NotifyAction::ReleaseFirmware:
        // The dialog of the notice: the FirmUp command's, else the one in slot 18.
        if (!m_pFirmwareDlg && client)
            m_pFirmwareDlg = dynamic_cast<platform::Dialog*>(client->GetWindowSlot(SLOT_FIRMWARE));
        if (action == NotifyAction::RunFirmware && ok && loggedIn && !client->m_bDbBusy && m_pFirmwareDlg)
            m_pFirmwareDlg->DoModal();
        // The dialog goes whether or not its connection is still there.
        ReleaseFirmwareDialog();
        break;
    case NotifyAction::InitDb:
        if (ok && loggedIn)
            client->InitDvrDb();
        break;
    case NotifyAction::RebootWithPassword:
        if (ok && loggedIn)
            client->RebootDvr();
        break;
    case NotifyAction::None:
        break;
    }
}

void CViewerDlg::ClosePasswordPrompt()
{
    RunOnUiThread([this] {
        if (m_pPasswordDlg)
            m_pPasswordDlg->PostMessage(platform::WM_CLOSE);
    });
}
