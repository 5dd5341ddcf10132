#pragma once
// The main window logged in to the recorder emulator, with the remote search
// window at hand, for backups as the operator makes them: the Backup tab, a
// page, Calculate, Backup with a name typed into the file-name prompt.
#include "ViewerRig.h"

#include "net/Protocol.h"
#include "search/BackupEventDlg.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SideMenus.h"
#include "ui/FileNameDlg.h"

#include <QApplication>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <vector>

namespace viewertest {

inline void Click(platform::Window& w, int id)
{
    w.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
}

// The file-name prompt that is about to open gets `name` and OK; any other
// modal window is closed, so a wrong turn fails instead of waiting.
inline void WhenPromptOpens(const QString& name, bool* seen)
{
    QTimer::singleShot(0, [name, seen] {
        QWidget* modal = QApplication::activeModalWidget();
        if (auto* prompt = qobject_cast<CFileNameDlg*>(modal)) {
            *seen = true;
            prompt->FileNameEdit().SetWindowText(name);
            Click(*prompt, platform::IDOK);
            return;
        }
        ADD_FAILURE() << "another window is open: " << (modal ? modal->metaObject()->className() : "none");
        if (modal)
            modal->close();
    });
}

// A recorder of four channels whose clock reads `now`, keeping every backup
// record it sends; its frames arrive in several fragments.
inline emu::EmulatorConfig BackupRecorder(std::uint32_t now)
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.archiveNow = now;
    c.keepBackupRecords = true;
    c.fragmentSize = 1000;
    return c;
}

inline CSideMenu* BackupMenu(CRemoteSearchDlg& w)
{
    return static_cast<CSideMenu*>(w.SlotWindow(PageSlot::BackupMenu));
}

struct BackupRig : ViewerRig {
    explicit BackupRig(emu::EmulatorConfig config) : ViewerRig(config)
    {
        env.windows.remoteSearch = MakeRemoteSearchWindow;
    }

    // The backup pages see `freeMB` free on the download drive (before StartLive).
    void SetDiskFree(int freeMB)
    {
        env.windows.remoteSearch = [freeMB](CViewerDlg& main, NetSocketPtr socket, unsigned char opacity) {
            RemoteSearchEnv search = MainWindowSearchEnv(main, std::move(socket));
            search.diskSpace = [freeMB](int* free, int* total) {
                *free = freeMB;
                *total = 500000;
                return true;
            };
            return std::unique_ptr<platform::Dialog>(std::make_unique<CRemoteSearchDlg>(&main, std::move(search), opacity));
        };
    }

    // Runs the Remote Search command; `operate` gets the window once it runs
    // and returns true when it started a backup (the window then closes by
    // itself), false when the window is to be closed.
    void RunSearchWindow(std::function<bool(CRemoteSearchDlg&)> operate)
    {
        CNetClient* client = Client();
        QTimer::singleShot(0, [client, operate] {
            auto* w = dynamic_cast<CRemoteSearchDlg*>(client->GetWindowSlot(SLOT_SEARCH));
            if (!w) {
                ADD_FAILURE() << "no search window";
                return;
            }
            if (!operate(*w))
                w->OnCloseButton();
        });
        viewer->OnRemoteSearch();
    }

    // The Backup tab's event list page of the window, with an event selected:
    // the shortest event, or the longest (*chosen). Null when there is none.
    static CBackupEventDlg* SelectEvent(CRemoteSearchDlg& w, bool longest, EventListItem* chosen)
    {
        w.OnBackupTab();
        if (!PumpUntil([&] { return !w.IsBusy() && BackupMenu(w); }))
            return nullptr;
        BackupMenu(w)->OnButton(CBackupMenuDlg::BTN_EVENT);
        if (!PumpUntil([&] { return w.Page(PageSlot::BackupEvent) != nullptr; }))
            return nullptr;
        auto* page = dynamic_cast<CBackupEventDlg*>(w.Page(PageSlot::BackupEvent));
        int row = -1;
        for (int i = 0; i < page->List().GetItemCount(); ++i) {
            const EventListItem* item = page->Events().Find(page->Kind(), i);
            const auto span = [](const EventListItem& e) { return e.end - e.start; };
            if (item && (row < 0 || (longest ? span(*item) > span(*chosen) : span(*item) < span(*chosen)))) {
                row = i;
                *chosen = *item;
            }
        }
        if (row < 0)
            return nullptr;
        page->List().SetItemState(row, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                  platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
        return page;
    }

    // Backs up an event of the Backup tab's event list under `name` (empty:
    // named by the time): the shortest event, or the longest. True when the
    // download began; *chosen is the event.
    bool BackUpEvent(const QString& name, bool longest, EventListItem* chosen)
    {
        bool prompted = false;
        return PressBackupOnEvent(longest, chosen, [&] { WhenPromptOpens(name, &prompted); }) && prompted;
    }

    // Backs up an event as BackUpEvent does, with the file-name prompts
    // answered in turn by `prompts`. True when the download began.
    bool BackUpEventAnswering(bool longest, const PromptAnswers& prompts, EventListItem* chosen)
    {
        return PressBackupOnEvent(longest, chosen, [] {}) && !prompts.Offered().empty();
    }

    // Selects the event, calculates its size and presses Backup, with
    // `beforeBackup` run just before the press. True when Backup was pressed.
    bool PressBackupOnEvent(bool longest, EventListItem* chosen, const std::function<void()>& beforeBackup)
    {
        bool backedUp = false;
        RunSearchWindow([&](CRemoteSearchDlg& w) {
            CBackupEventDlg* page = SelectEvent(w, longest, chosen);
            if (!page)
                return false;
            page->OnCalculate();
            if (!PumpUntil([&] { return page->BackupButton().IsButtonEnabled(); }))
                return false;
            beforeBackup();
            page->OnBackup();
            backedUp = true;
            CNetClient* client = Client();
            if (!client || client->GetMediaSlot(SLOT_BACKUP))
                return true; // the window closes itself, or went with the connection
            // Called off: the window stays, and is closed as the operator would.
            QPointer<CRemoteSearchDlg> window(&w);
            PumpUntil([] { return false; }, 200);
            searchStayedOpen = window && Client() == client && client->GetWindowSlot(SLOT_SEARCH) == &w;
            return !window;
        });
        return backedUp;
    }
    // After a Backup that started nothing: whether the search window stayed.
    bool searchStayedOpen = false;

    // The download has ended: the writer gone, the progress window closed,
    // TRANS_OFF_REQ sent once for it (`downloads` in all, this one the last).
    ::testing::AssertionResult WaitDownloadEnd(int downloads = 1)
    {
        CNetClient* client = Client();
        if (!PumpUntil([&] {
                return !client->m_bTransfer.load() && !client->GetMediaSlot(SLOT_BACKUP) && !viewer->ProgressWindow() &&
                       emulator.CountReceived(TRANS_OFF_REQ) == downloads;
            }))
            return ::testing::AssertionFailure() << "the download did not end";
        return ::testing::AssertionSuccess();
    }

    std::vector<std::uint8_t> LastPayload(int id) const
    {
        const auto all = Payloads(id);
        return all.empty() ? std::vector<std::uint8_t>() : all.back();
    }

    QString DownloadFolder() const { return QString::fromStdString(viewer->LocalDownloadFolder()); }
};

} // namespace viewertest
