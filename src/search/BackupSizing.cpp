/*
 * Runs the size-and-start line shared by the backup pages, and the host that connects the backup
 * starter to the remote search window. BackupSizing makes the host and starter in Setup and drives
 * two buttons and a label. Edited resets them, Calculate sends a size request, ShowBackupSize
 * applies the starter's verdict, and StartBackup disables both buttons once a backup begins.
 * SearchWindowBackupHost answers the starter from the window's client, its environment hooks and
 * the main window: login state, disk room at the save location, the file name, replacing or
 * removing an earlier backup, and installing the backup writer.
 */
#include "search/BackupSizing.h"

#include "core/DiskSpace.h"
#include "core/FaultReports.h"
#include "core/MediaAdapters.h"
#include "core/NotifyContent.h"
#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "platform/Resources.h"
#include "search/RemoteSearchDlg.h"
#include "search/SearchPageEnv.h"
#include "ui/FileNameDlg.h"
#include "ui/ImageButton.h"
#include "ui/SkinLabel.h"
#include "video/BackupFileWriter.h"

#include <algorithm>
#include <climits>
#include <filesystem>
#include <unistd.h>

using namespace platform;

namespace {

constexpr unsigned kButtonBitmap = 2258, kFieldBody = 1700;
constexpr unsigned kCalculateText = 5582, kBackupText = 5585;
constexpr COLORREF kFieldColour = 0x783C3C;
constexpr unsigned kReplaceQuestion = 40380; // "%1": the backup's name

// The save location that holds the Download folder (as the main window's
// download folder is found, so the local search finds the backups).
std::string SaveLocation(const SearchMainWindow& main)
{
    std::string folder = main.LocalDownloadFolder();
    const std::string download = "Download/";
    // /data/Download/ becomes /data/; a folder without that ending is returned as is.
    if (folder.size() >= download.size() && folder.compare(folder.size() - download.size(), download.size(), download) == 0)
        folder.erase(folder.size() - download.size());
    return folder;
}

// The nearest folder of `path` that exists may be written to.
bool Writable(const std::string& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    // An empty path means the working directory, and a relative one is resolved against it.
    fs::path p = fs::absolute(fs::path(path.empty() ? "." : path), ec);
    if (ec)
        return false;
    // Climbs to the nearest existing ancestor: for /a/b/c with only /a present, /a is tested; a
    // missing root fails.
    while (!fs::exists(p, ec)) {
        if (!p.has_parent_path() || p.parent_path() == p)
            return false;
        p = p.parent_path();
    }
    return ::access(p.c_str(), W_OK) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// The host

bool SearchWindowBackupHost::IsConnected()
{
    CNetClient* client = m_window.Client();
    // Logged in is read from the client's atomic flag; no client means not connected.
    return client && client->m_bLoggedIn.load();
}

bool SearchWindowBackupHost::SendRequest(int id, const TimeRangeRequest& request)
{
    const auto payload = request.Build();
    return m_window.SendRequest(id, payload.data(), int(payload.size()));
}

void SearchWindowBackupHost::SetBusy(bool busy) { m_window.SetBusy(busy); }

void SearchWindowBackupHost::ClosePickers() { m_window.ClosePickers(); }

bool SearchWindowBackupHost::GetDiskSpaceMB(int* freeMB, int* totalMB)
{
    // A disk-space hook, when set, answers in place of the save location's drive.
    if (m_window.Env().diskSpace)
        return m_window.Env().diskSpace(freeMB, totalMB);
    const SearchMainWindow* main = m_window.Env().mainWnd.get();
    if (!main)
        return false;
    // A location the program cannot write to has no room for a backup.
    const std::string location = SaveLocation(*main);
    // The free and total sizes come from the location's own drive, only once it proved writable.
    return Writable(location) && ::GetDiskSpaceMB(location, freeMB, totalMB);
}

bool SearchWindowBackupHost::IsTransferRunning()
{
    CNetClient* client = m_window.Client();
    return client && client->m_bTransfer.load();
}

void SearchWindowBackupHost::ReportDiskShortage(std::uint32_t neededMB, std::uint32_t availableMB, int spareMB,
                                                int freeMB)
{
    // The sizes are in place before the notice that shows them is posted.
    if (CNetClient* client = m_window.Client()) {
        client->m_dwNeededSize = neededMB;
        client->m_dwAvailableSize = availableMB;
        // A negative free size is kept as 0, e.g. -5 becomes 0.
        client->m_nDiskFreeMB = std::max(freeMB, 0);
    }
    // Without a client only the spare size is kept, and the notice is still posted.
    m_window.m_nSpareMB = spareMB;
    PostMainWindowNotice(m_window, NOTIFY_DISK_SPACE, 0);
}

std::string SearchWindowBackupHost::AskFileName(const std::string& offered)
{
    // The prompts' opacity, as the archive password prompt's.
    CFileNameDlg prompt(&m_window, m_window.Env().promptOpacity, "File Name");
    // The prompt opens holding the offered name; a prompt hook, when set, runs it instead of
    // DoModal.
    prompt.m_strFileName = QString::fromStdString(offered);
    // Whichever way the prompt closes, what it holds is the name.
    if (m_window.Env().runFileNamePrompt)
        m_window.Env().runFileNamePrompt(prompt);
    else
        prompt.DoModal();
    return prompt.m_strFileName.toStdString();
}

bool SearchWindowBackupHost::BackupNameInUse(const std::string& baseName)
{
    const SearchMainWindow* main = m_window.Env().mainWnd.get();
    // Without a main window no name counts as in use.
    return main && CBackupFileWriter::NameInUse(SaveLocation(*main), baseName);
}

bool SearchWindowBackupHost::AskReplace(const std::string& baseName)
{
    const std::shared_ptr<SearchMainWindow> main = m_window.Env().mainWnd;
    if (!main)
        return true; // nothing kept to ask about
    const std::string question =
        FillText(platform::Resources::Instance().LoadString(kReplaceQuestion).toStdString(), {baseName});
    // The main window asks over this window and its answer is returned as is.
    return main->AskToReplace(&m_window, question);
}

bool SearchWindowBackupHost::RemoveBackup(const std::string& baseName)
{
    const std::shared_ptr<SearchMainWindow> main = m_window.Env().mainWnd;
    if (!main)
        return true; // nothing kept to remove
    const BackupRemoval removal = CBackupFileWriter::RemoveSets(SaveLocation(*main), baseName);
    if (removal.done)
        return true;
    // A failed removal is reported as lines built from the result, each resource id loaded as
    // text, and false is returned.
    main->TellFailure(BackupRemovalLines(
        removal, [](unsigned id) { return platform::Resources::Instance().LoadString(id).toStdString(); }));
    return false;
}

void SearchWindowBackupHost::StartWriter(const BackupSize& size, const std::string& baseName)
{
    CNetClient* client = m_window.Client();
    if (!client || client->GetMediaSlot(SLOT_BACKUP))
        return; // a writer in place stays
    // Clamped before narrowing: 3000000000 KB becomes 2147483647.
    const std::int32_t totalKB = std::int32_t(std::min<std::uint32_t>(size.sizeKB, INT32_MAX));
    std::shared_ptr<MediaConsumer> writer;
    // A writer hook, when set, takes the place of the file writer; with neither hook nor main
    // window no writer is made.
    if (m_window.Env().makeBackupWriter) {
        writer = m_window.Env().makeBackupWriter(totalKB, baseName);
    } else if (const std::shared_ptr<SearchMainWindow> main = m_window.Env().mainWnd) {
        // The main window outlives every writer (it stops the transfer before it
        // goes); its host here is kept with the writer, which outlives this window.
        CBackupFileWriter::Options options;
        options.onEnd = [main](const BackupOutcome& outcome) { main->ReportBackupEnd(outcome); };
        // The file writer reports to the main window's notice target and writes under the same
        // save location as the name checks.
        writer = MakeBackupWriterConsumer(std::make_unique<CBackupFileWriter>(
            main->NoticeTarget(), totalKB, baseName, SaveLocation(*main), std::move(options)));
    }
    if (writer)
        client->SetMediaSlot(SLOT_BACKUP, std::move(writer));
}

void SearchWindowBackupHost::BeginTransfer()
{
    if (CNetClient* client = m_window.Client())
        client->BeginTransfer();
}

// ---------------------------------------------------------------------------
// The bottom line

void BackupSizing::Setup(CRemoteSearchDlg* window, bool calculateEnabled)
{
    // Without a window no host or starter is made, so Calculate, ShowBackupSize and StartBackup do
    // nothing, while the controls are still set up.
    if (window) {
        m_host = std::make_unique<SearchWindowBackupHost>(*window);
        m_starter = std::make_unique<BackupStarter>(*m_host);
    }
    SetupFrameTextButton(m_btnCalculate, kButtonBitmap, kCalculateText);
    // These places match both page templates' places for the same controls.
    m_btnCalculate.MoveWindow(2, 396, 97, 22);
    SetupFrameTextButton(m_btnBackup, kButtonBitmap, kBackupText);
    m_btnBackup.MoveWindow(304, 396, 97, 22);
    m_lblSize.SetBitmap(0, kFieldBody);
    m_lblSize.SetStyle(kFieldColour, kFieldColour, 0, false, true, 9, QStringLiteral("Arial Bold"));
    m_lblSize.MoveWindow(103, 400, 97, 14);
    Edited(calculateEnabled);
}

void BackupSizing::Edited(bool calculateEnabled)
{
    // Every edit clears the shown size and turns Backup off, so Backup waits for a size of the new
    // stretch.
    m_lblSize.SetText(QString());
    m_btnCalculate.Enable(calculateEnabled);
    m_btnBackup.Enable(false);
}

bool BackupSizing::Calculate(const TimeRangeRequest& request)
{
    if (!m_starter || !m_starter->Calculate(request))
        return false;
    // Calculate stays off until an answer arrives; ShowBackupSize sets it by the verdict.
    m_btnCalculate.Enable(false);
    return true;
}

void BackupSizing::ShowBackupSize(std::uint32_t sizeKB)
{
    if (!m_starter)
        return;
    const BackupSizeVerdict v = m_starter->ShowBackupSize(sizeKB);
    // A size that does not fit leaves the field empty; the verdict alone sets both buttons.
    m_lblSize.SetText(v.fits ? QString::fromStdString(v.size.Text()) : QString());
    m_btnCalculate.Enable(v.enableCalculate);
    m_btnBackup.Enable(v.enableBackup);
}

bool BackupSizing::StartBackup(const TimeRangeRequest& request)
{
    // A refused start, a call-off among them, leaves both buttons as they were.
    if (!m_starter || !m_starter->StartBackup(request))
        return false;
    // Started once: a second press would send the stretch again.
    m_btnCalculate.Enable(false);
    m_btnBackup.Enable(false);
    return true;
}
