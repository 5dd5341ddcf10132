// kelm-gallery-scene: walks the program through every window and page, as an
// operator would open them, and saves a picture of the screen of each into
// the folder given by --shots (DIR/<window>-<page>.png). It runs the program's
// own main window, connect dialog, address book and the windows its buttons
// open, against a recorder on loopback (--port N: the emulator as
// scripts/screenshot starts it, whose channel 2 has no PTZ and whose backups
// are paced); buttons are pressed as clicks on them, fields filled as the
// operator types them. The remote setup pages that recorder does not offer
// come last, on emulators of other recorders that the scene starts itself
// (GallerySetupWalk.h). It writes "done" into the folder at the end and quits.
//   kelm-gallery-scene --port N --shots DIR [--only connect]
// --only connect takes the connect dialog alone (for a run at another scale).
//
// Each step acts, then waits until what it opened stands (or 15 s), lets the
// windows paint and captures the whole screen with `import -window root`, so
// the pictures show what the X server shows (holes, windows above windows).
// A step that opens a modal window acts last: the next steps run inside its
// event loop, as the operator's clicks would.
#include "core/ViewerDlg.h"
#include "local/LocalCalendarDlg.h"
#include "local/LocalDateTimeDlg.h"
#include "local/LocalSearchDlg.h"
#include "local/LocalSearchMenus.h"
#include "net/NetClient.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "search/BackupDateTimeDlg.h"
#include "search/EventListPage.h"
#include "search/LogDetailDlg.h"
#include "search/LogListPage.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchCalendarDlg.h"
#include "search/SideMenus.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/RemoteSetupOpen.h"
#include "setup/SetupMenuDlg.h"
#include "setup/SetupPage.h"
#include "tools/ConnectDlg.h"
#include "tools/ConnectListDlg.h"
#include "tools/DomeMenuDlg.h"
#include "tools/FwUpgradeDlg.h"
#include "tools/LocalSetupDlg.h"
#include "tools/LocalSetupMenuDlg.h"
#include "tools/PtzKeypadDlg.h"
#include "tools/PtzPanelDlg.h"
#include "ui/BookmarkBarDlg.h"
#include "ui/FileNameDlg.h"
#include "ui/ImageViewDlg.h"
#include "ui/MessageDlg.h"
#include "ui/PasswordDlg.h"
#include "ui/PreviewFileDlg.h"
#include "ui/ProgressDlg.h"
#include "video/BackupFileWriter.h"
#include "video/DisplayDlg.h"
#include "video/DisplayLayout.h"

#include "GallerySetupWalk.h"

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QFont>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <sys/prctl.h>

namespace {

// ---- finding and working the windows ----

template <class T>
T* Find()
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* t = dynamic_cast<T*>(w); t && t->isVisible())
            return t;
    return nullptr;
}

void Click(platform::Window* target, int id)
{
    if (target)
        target->SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
}

// A left click at `local` in a widget, as the mouse gives it.
void ClickAt(QWidget* w, QPointF local)
{
    if (!w)
        return;
    const QPointF global = w->mapToGlobal(local);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &release);
}

// A left click in the middle of a widget.
void ClickWidget(QWidget* w)
{
    if (w)
        ClickAt(w, QPointF(w->width() / 2.0, w->height() / 2.0));
}

// The open message dialog's OK (what an ending told, when it told anything).
void CloseMessage()
{
    if (CMessageDlg* m = Find<CMessageDlg>())
        Click(m, platform::IDOK);
}

bool NoMessage() { return !Find<CMessageDlg>(); }

// The open file-name prompt gets `name`, as typed, and its OK.
void AnswerFileName(const char* name)
{
    if (CFileNameDlg* d = Find<CFileNameDlg>()) {
        if (auto* edit = d->findChild<platform::Edit*>())
            edit->SetWindowText(QString::fromUtf8(name));
        Click(d, platform::IDOK);
    }
}

void EndModal(platform::Dialog* dlg, int code)
{
    if (dlg)
        dlg->EndDialog(code);
}

// Fills the connect dialog for the emulator on loopback `port`, as typed.
void FillConnect(CConnectDlg* d, int port, const char* description)
{
    if (!d)
        return;
    d->AddressEdit().SetWindowText(QStringLiteral("127.0.0.1"));
    if (!d->PortEdit().isEnabled())
        Click(d, CConnectDlg::IDC_MODIFY); // the default port gives way to one typed
    d->PortEdit().SetWindowText(QString::number(port));
    d->IdEdit().SetWindowText(QStringLiteral("admin"));
    d->PasswordEdit().SetWindowText(QStringLiteral("admin"));
    d->DescriptionEdit().SetWindowText(QString::fromUtf8(description));
}

// The emulators of the walk's recorders after the first (GallerySetupWalk.h),
// started together at the beginning so that they are ready when the walk comes
// to them. Each ends with the scene, also when the scene is killed.
class MoreRecorders {
public:
    void Start()
    {
        const QString program = QCoreApplication::applicationDirPath() + QStringLiteral("/kelm-recorder-emu");
        for (std::size_t k = 1; k < gallery::Recorders().size(); ++k) {
            QStringList args = {QStringLiteral("--port"), QStringLiteral("0")};
            for (const std::string& a : gallery::EmulatorArgs(gallery::Recorders()[k]))
                args << QString::fromStdString(a);
            auto process = std::make_unique<QProcess>();
            process->setProcessChannelMode(QProcess::ForwardedErrorChannel);
            process->setChildProcessModifier([] { prctl(PR_SET_PDEATHSIG, SIGTERM); });
            process->start(program, args);
            m_processes.push_back(std::move(process));
            m_ports.push_back(0);
        }
    }
    ~MoreRecorders()
    {
        for (auto& process : m_processes) {
            process->terminate();
            if (!process->waitForFinished(5000))
                process->kill();
        }
    }
    // The port recorder k (1 on) listens on, from its start line; 0 until it has said.
    int Port(std::size_t k)
    {
        if (k == 0 || k > m_processes.size())
            return 0;
        QProcess& process = *m_processes[k - 1];
        int& port = m_ports[k - 1];
        while (port == 0 && process.canReadLine()) {
            // "kelm-recorder-emu: listening on ADDRESS:PORT ..."
            const QByteArray line = process.readLine();
            const qsizetype on = line.indexOf(" on ");
            const qsizetype colon = on < 0 ? -1 : line.indexOf(':', on);
            if (colon > 0)
                port = std::atoi(line.constData() + colon + 1);
        }
        return port;
    }

private:
    std::vector<std::unique_ptr<QProcess>> m_processes;
    std::vector<int> m_ports;
};

// The walk is over: a window a step could not close ends now (its loop
// would keep the main window's from returning), then the program quits.
void Finish(CViewerDlg& viewer)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* dlg = dynamic_cast<platform::Dialog*>(w); dlg && dlg != &viewer && dlg->IsModal())
            dlg->EndDialog(platform::IDCANCEL);
    viewer.OnQuit();
}

// ---- the walk ----

struct Step {
    std::string shot;            // the picture's name ("" takes none)
    std::function<void()> act;   // runs after the wait for the previous step
    std::function<bool()> ready; // what the picture waits for (unset: nothing)
    int settleMs = 500;          // time to paint once ready
};

class Gallery {
public:
    // `root`: the walk the steps of an inner gallery go into (null: this one).
    explicit Gallery(QString dir, Gallery* root = nullptr) : m_dir(std::move(dir)), m_root(root ? root : this) {}

    void Add(std::string shot, std::function<void()> act, std::function<bool()> ready = {}, int settleMs = 500)
    {
        m_steps.push_back({std::move(shot), std::move(act), std::move(ready), settleMs});
    }
    // Steps added by `more` once the walk reaches this point (what they open
    // is only known then).
    void Then(std::function<void(Gallery&)> more)
    {
        Gallery* root = m_root;
        m_steps.push_back({std::string(), [root, more] {
                               Gallery inner(root->m_dir, root);
                               more(inner);
                               root->m_steps.insert(root->m_steps.begin() + long(root->m_next),
                                                    inner.m_steps.begin(), inner.m_steps.end());
                           },
                           {}, 0});
    }

    void Start(std::function<void()> finish)
    {
        m_finish = std::move(finish);
        QTimer::singleShot(0, [this] { RunNext(); });
    }
    int Pictures() const { return m_pictures; }

private:
    void RunNext()
    {
        if (m_next >= m_steps.size()) {
            QFile done(m_dir + QStringLiteral("/done"));
            done.open(QIODevice::WriteOnly);
            std::printf("gallery: %d pictures\n", m_pictures);
            std::fflush(stdout);
            if (m_finish)
                m_finish();
            return;
        }
        const std::size_t i = m_next++;
        QElapsedTimer since;
        since.start();
        // The wait is queued before the act: an act that opens a modal window
        // returns only when it closes, and the walk goes on inside its loop.
        QTimer::singleShot(50, [this, i, since] { Wait(i, since); });
        // A copy: the act may add steps (and so move the vector).
        const std::function<void()> act = m_steps[i].act;
        if (act)
            act();
    }

    void Wait(std::size_t i, QElapsedTimer since)
    {
        const Step step = m_steps[i];
        const bool ready = !step.ready || step.ready();
        if (!ready && since.elapsed() < 15000) {
            QTimer::singleShot(100, [this, i, since] { Wait(i, since); });
            return;
        }
        if (!ready)
            std::printf("gallery: %s did not come\n",
                        step.shot.empty() ? ("the step after " + m_lastShot).c_str() : step.shot.c_str());
        QTimer::singleShot(step.shot.empty() ? 0 : step.settleMs, [this, step] {
            if (!step.shot.empty())
                Capture(step.shot);
            RunNext();
        });
    }

    void Capture(const std::string& name)
    {
        const QString file = m_dir + QStringLiteral("/") + QString::fromStdString(name) + QStringLiteral(".png");
        QProcess::execute(QStringLiteral("import"), {QStringLiteral("-window"), QStringLiteral("root"), file});
        ++m_pictures;
        m_lastShot = name;
        std::printf("gallery: %s\n", name.c_str());
        std::fflush(stdout);
    }

    QString m_dir;
    Gallery* m_root;
    std::vector<Step> m_steps;
    std::size_t m_next = 0;
    int m_pictures = 0;
    std::string m_lastShot;
    std::function<void()> m_finish;
};

} // namespace

int main(int argc, char** argv)
{
    QString shots = QStringLiteral(".");
    int port = 2000;
    bool connectOnly = false;
    for (int i = 1; i + 1 < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--shots")
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (a == "--port")
            port = std::atoi(argv[++i]);
        else if (a == "--only" && std::string(argv[i + 1]) == "connect")
            connectOnly = true, ++i;
    }
    std::setvbuf(stdout, nullptr, _IOLBF, 0);

    platform::PrepareQtEnvironment();
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Bold"), QStringLiteral("Liberation Sans"));
    platform::Resources::Instance().Open(platform::Resources::DefaultPath());

    RegisteredViewerWindows().remoteSearch = MakeRemoteSearchWindow;
    RegisteredViewerWindows().remoteSetup = MakeRemoteSetupWindow;
    RegisteredViewerWindows().localSearch = MakeLocalSearchWindow;
    ViewerEnvironment env;
    env.portable = 0;
    MoreRecorders recorders;
    if (!connectOnly)
        recorders.Start();
    CViewerDlg viewer(nullptr, env);
    Gallery g(shots);
    const auto client = [&viewer]() -> CNetClient* { return viewer.m_pNetClient; };
    const auto press = [&viewer](int id) { Click(&viewer, id); };

    // ---- the connect dialog and the address book ----
    g.Add("connect-first-run", {}, [] { return Find<CConnectDlg>() != nullptr; });
    if (connectOnly) {
        g.Add("", [] { Click(Find<CConnectDlg>(), platform::IDCANCEL); });
        g.Start([&viewer] { Finish(viewer); });
        return viewer.DoModal() == platform::IDOK ? 0 : 1;
    }
    g.Add("connect-filled", [port] {
        FillConnect(Find<CConnectDlg>(), port, "Loopback recorder at the front gate and car park");
    });
    g.Add("main-live", [] { Click(Find<CConnectDlg>(), platform::IDOK); },
          [&] { return client() && client()->m_bLoggedIn && client()->m_bLive; }, 2500);

    // ---- the main window: layouts, full screen ----
    // Every layout button but the one of the layout live view came up in
    // (main-live shows that one), which is pressed again last.
    g.Then([&viewer, press](Gallery& more) {
        static constexpr int kModes[9] = {0, 1, 2, 3, 5, 6, 7, 13, 14};
        int shown = -1;
        std::uint16_t pageMask = 0;
        if (viewer.m_pDisplayDlg)
            viewer.m_pDisplayDlg->GetLayout(&shown, &pageMask);
        int back = -1;
        for (int b = CViewerDlg::IDC_LAYOUT1; b <= CViewerDlg::IDC_LAYOUT16; ++b) {
            const int mode = kModes[b - CViewerDlg::IDC_LAYOUT1];
            if (mode == shown) {
                back = b;
                continue;
            }
            const std::string name = "main-layout-" + std::to_string(b - CViewerDlg::IDC_LAYOUT1 + 1) + "-" +
                                     std::to_string(CDisplayLayout::TilesPerPage(mode)) + "-tiles";
            more.Add(name, [press, b] { press(b); }, {}, 1200);
        }
        if (back >= 0)
            more.Add("", [press, back] { press(back); }, {}, 1200);
    });
    g.Add("main-full-screen", [press] { press(CViewerDlg::IDC_FULL); }, {}, 1200);
    g.Add("", [&viewer] {
        if (viewer.m_pDisplayDlg)
            viewer.m_pDisplayDlg->ExitFullScreen();
    });
    g.Add("main-osd-off", [press] { press(CViewerDlg::IDC_OSD); }, {}, 800);
    g.Add("", [press] {
        press(CViewerDlg::IDC_OSD);
        press(CViewerDlg::IDC_OSD);
    });
    g.Add("main-muted", [press] { press(CViewerDlg::IDC_SOUND); });
    g.Add("", [press] { press(CViewerDlg::IDC_SOUND); });

    // ---- the message dialog, the password and file-name prompts ----
    g.Add("message-version", [press] { press(CViewerDlg::IDC_VERINFO); }, [] { return Find<CMessageDlg>(); });
    g.Add("", CloseMessage, NoMessage);
    g.Add("", [&, press] {
        if (client() && !client()->m_bRecording)
            press(CViewerDlg::IDC_RECORD);
    }, [&] { return client() && client()->m_bRecording; });
    g.Add("password", [press] { press(CViewerDlg::IDC_RECORD); }, [] { return Find<CPasswordDlg>(); });
    g.Add("", [] { Click(Find<CPasswordDlg>(), platform::IDCANCEL); }, [] { return !Find<CPasswordDlg>(); });
    g.Add("file-name", [press] { press(CViewerDlg::IDC_SAVE); }, [] { return Find<CFileNameDlg>(); });
    g.Add("", [] { AnswerFileName("gallery"); }, [] { return !Find<CFileNameDlg>(); }, 1500);
    g.Add("load-preview", [press] { press(CViewerDlg::IDC_LOAD); }, [] { return Find<CPreviewFileDlg>(); }, 1500);
    g.Add("", [] {
        CPreviewFileDlg* d = Find<CPreviewFileDlg>();
        if (!d)
            return;
        const QStringList files = d->directory().entryList(QDir::Files, QDir::Name);
        if (!files.isEmpty()) {
            // As typed into the name field.
            if (auto* name = d->findChild<QLineEdit*>(QStringLiteral("fileNameEdit")))
                name->setText(files.first());
            d->OnFileNameChange(d->directory().filePath(files.first()));
        }
    }, {}, 800);
    g.Add("load-preview-picture", {}, {}, 300);
    g.Add("image-viewer", [] {
        if (CPreviewFileDlg* d = Find<CPreviewFileDlg>())
            QMetaObject::invokeMethod(d, "accept");
    }, [] { return Find<CImageViewDlg>(); });
    g.Add("", [] { EndModal(Find<CImageViewDlg>(), platform::IDOK); }, [] { return !Find<CImageViewDlg>(); });
    // Saved again under the same name: the program asks first. Its Yes is
    // pressed by its id (which button is the default is the program's choice);
    // what it replaces are the pictures the walk saved above.
    g.Add("", {}, [&viewer] { return viewer.m_btnSave.IsButtonEnabled(); });
    g.Add("", [press] { press(CViewerDlg::IDC_SAVE); }, [] { return Find<CFileNameDlg>(); });
    g.Add("snapshot-replace", [] { AnswerFileName("gallery"); }, [] { return Find<CMessageDlg>(); });
    g.Add("", [] { Click(Find<CMessageDlg>(), platform::IDOK); }, [&viewer] {
        return !Find<CMessageDlg>() && !Find<CFileNameDlg>() && viewer.m_btnSave.IsButtonEnabled();
    });

    // ---- PTZ ----
    g.Add("ptz-panel-pan", [press] { press(CViewerDlg::IDC_PAN); }, [] { return Find<CPtzPanelDlg>(); });
    g.Add("ptz-panel-zoom", [press] { press(CViewerDlg::IDC_ZOOM); }, {}, 800);
    g.Add("ptz-keypad-preset", [&viewer] {
        viewer.OnPtzDirection(0, 4);
        viewer.OnPtzDirection(1, 4);
    }, [] { return Find<CPtzKeypadDlg>(); });
    g.Add("ptz-keypad-number", [] {
        CPtzKeypadDlg* k = Find<CPtzKeypadDlg>();
        Click(k, CPtzKeypadDlg::IDC_DIGIT1 + 1);
        Click(k, CPtzKeypadDlg::IDC_DIGIT1 + 4);
    });
    g.Add("ptz-keypad-learn", [] { Click(Find<CPtzKeypadDlg>(), CPtzKeypadDlg::IDC_LEARN); });
    g.Add("ptz-keypad-tour", [] {
        CPtzKeypadDlg* k = Find<CPtzKeypadDlg>();
        Click(k, CPtzKeypadDlg::IDC_PRESET);
        Click(k, CPtzKeypadDlg::IDC_TOUR);
    });
    g.Add("ptz-dome-menu", [] { Click(Find<CPtzKeypadDlg>(), CPtzKeypadDlg::IDC_DOME); },
          [] { return Find<CDomeMenuDlg>(); });
    g.Add("", [] { Click(Find<CDomeMenuDlg>(), CDomeMenuDlg::IDC_CLOSE); }, [] { return !Find<CDomeMenuDlg>(); });
    // A click on the tile of channel 2, whose camera has no PTZ (the emulator
    // is started so), makes it the panel's camera.
    g.Add("ptz-panel-no-ptz", [&viewer] {
        CDisplayDlg* display = viewer.m_pDisplayDlg;
        const int position = display ? display->PositionOf(1) : -1;
        if (position < 0)
            return;
        const TileRect tile = display->LayoutSnapshot().PositionRect(position);
        ClickAt(display, QPointF((tile.left + tile.right) / 2.0, (tile.top + tile.bottom) / 2.0));
    }, [] {
        CPtzPanelDlg* panel = Find<CPtzPanelDlg>();
        return panel && panel->NoPtzLine().isVisible();
    });
    g.Add("", [press] { press(CViewerDlg::IDC_PAN); }, [] { return !Find<CPtzPanelDlg>(); });

    // ---- firmware ----
    g.Add("firmware-notice", [press] { press(CViewerDlg::IDC_FIRMUP); }, [] { return Find<CMessageDlg>(); });
    g.Add("firmware", [] { Click(Find<CMessageDlg>(), platform::IDOK); }, [] { return Find<CFwUpgradeDlg>(); });
    g.Add("", [] { Click(Find<CFwUpgradeDlg>(), CFwUpgradeDlg::IDC_CLOSE); }, [] { return !Find<CFwUpgradeDlg>(); });
    g.Add("", [] {
        // The notice after the dialog, if any.
        if (CMessageDlg* m = Find<CMessageDlg>())
            Click(m, platform::IDCANCEL);
    });

    // ---- remote search ----
    const auto search = [] { return Find<CRemoteSearchDlg>(); };
    const auto pageReady = [search](PageSlot slot) {
        return [search, slot] {
            CRemoteSearchDlg* w = search();
            return w && !w->IsBusy() && w->SlotWindow(slot) && w->SlotWindow(slot)->isVisible();
        };
    };
    const auto menuButton = [search](PageSlot menu, int k) {
        return [search, menu, k] {
            if (CRemoteSearchDlg* w = search())
                if (auto* m = dynamic_cast<CSideMenu*>(w->SlotWindow(menu)))
                    m->OnButton(k);
        };
    };
    g.Add("remote-search-search-date-time", [press] { press(CViewerDlg::IDC_RSEARCH); },
          pageReady(PageSlot::SearchDateTime));
    g.Add("remote-search-search-event-list", menuButton(PageSlot::SearchMenu, CSearchMenuDlg::BTN_EVENT),
          pageReady(PageSlot::SearchEvent));
    g.Add("remote-search-search-calendar", menuButton(PageSlot::SearchMenu, CSearchMenuDlg::BTN_CALENDAR),
          pageReady(PageSlot::SearchCalendar));
    g.Add("remote-search-year-list", [search] {
        if (CRemoteSearchDlg* w = search())
            if (auto* c = dynamic_cast<CSearchCalendarDlg*>(w->SlotWindow(PageSlot::SearchCalendar)))
                ClickWidget(&c->YearLabel());
    }, pageReady(PageSlot::ListPicker));
    g.Add("remote-search-search-time-bar", [search] {
        CRemoteSearchDlg* w = search();
        if (!w)
            return;
        w->ClosePickers();
        const std::time_t t = std::time(nullptr) - 86400;
        std::tm day{};
        gmtime_r(&t, &day);
        if (auto* c = dynamic_cast<CSearchCalendarDlg*>(w->SlotWindow(PageSlot::SearchCalendar))) {
            c->OnMonthButton(day.tm_mon);
            c->OnDayButton(day.tm_mday - 1);
        }
    }, pageReady(PageSlot::SearchTimeBar));
    g.Add("remote-search-search-channel", menuButton(PageSlot::SearchMenu, CSearchMenuDlg::BTN_CHANNEL),
          pageReady(PageSlot::SearchChannel));
    // The event filter takes the event list's place through the list's Prev.
    g.Add("", menuButton(PageSlot::SearchMenu, CSearchMenuDlg::BTN_EVENT), pageReady(PageSlot::SearchEvent));
    g.Add("remote-search-event-filter", [search] {
        if (CRemoteSearchDlg* w = search())
            Click(w->SlotWindow(PageSlot::SearchEvent), CEventListPage::IDC_PREV);
    }, pageReady(PageSlot::EventFilter));
    g.Add("remote-search-backup-date-time", [search] { Click(search(), CRemoteSearchDlg::IDC_BACKUP_TAB); },
          pageReady(PageSlot::BackupDateTime));
    g.Add("remote-search-backup-event-list", menuButton(PageSlot::BackupMenu, CBackupMenuDlg::BTN_EVENT),
          pageReady(PageSlot::BackupEvent));
    g.Add("remote-search-backup-calendar", menuButton(PageSlot::BackupMenu, CBackupMenuDlg::BTN_CALENDAR),
          pageReady(PageSlot::BackupCalendar));
    g.Add("remote-search-backup-time-bar", [search] {
        CRemoteSearchDlg* w = search();
        if (!w)
            return;
        const std::time_t t = std::time(nullptr) - 86400;
        std::tm day{};
        gmtime_r(&t, &day);
        if (auto* c = dynamic_cast<CSearchCalendarDlg*>(w->SlotWindow(PageSlot::BackupCalendar))) {
            c->OnMonthButton(day.tm_mon);
            c->OnDayButton(day.tm_mday - 1);
        }
    }, pageReady(PageSlot::BackupTimeBar));
    g.Add("remote-search-backup-channel", menuButton(PageSlot::BackupMenu, CBackupMenuDlg::BTN_CHANNEL),
          pageReady(PageSlot::BackupChannel));
    // A backup of today: its size, the file name it asks for, and its progress
    // over the main window (the search window closes for it).
    g.Add("", menuButton(PageSlot::BackupMenu, CBackupMenuDlg::BTN_DATETIME), pageReady(PageSlot::BackupDateTime));
    g.Add("remote-search-backup-size", [search] {
        if (CRemoteSearchDlg* w = search())
            Click(w->SlotWindow(PageSlot::BackupDateTime), CBackupDateTimeDlg::IDC_CALCULATE);
    }, [search] { return search() && !search()->IsBusy(); }, 1500);
    static const char* const kLogNames[] = {"all", "power", "record", "operation", "client", "event"};
    g.Add("remote-search-log-all", [search] { Click(search(), CRemoteSearchDlg::IDC_LOG_TAB); },
          pageReady(PageSlot::LogAll), 800);
    for (int k = CLogMenuDlg::BTN_POWER; k <= CLogMenuDlg::BTN_EVENT; ++k)
        g.Add(std::string("remote-search-log-") + kLogNames[k], menuButton(PageSlot::LogMenu, k),
              pageReady(PageSlot(int(PageSlot::LogAll) + k)), 800);
    g.Add("remote-search-log-archive-password", menuButton(PageSlot::LogMenu, CLogMenuDlg::BTN_ARCHIVE),
          [] { return Find<CPasswordDlg>(); });
    g.Add("remote-search-log-archive", [] {
        if (CPasswordDlg* p = Find<CPasswordDlg>()) {
            if (auto* edit = p->findChild<platform::Edit*>())
                edit->SetWindowText(QStringLiteral("archive"));
            Click(p, platform::IDOK);
        }
    }, pageReady(PageSlot::LogArchive), 800);
    // The detail views of the records that have them, as their log page opens
    // them: the record's row selected, then Details. The archive records are
    // listed on the Archive page alone, the others on the Operation page.
    const auto openDetails = [search](PageSlot list, int record) {
        return [search, list, record] {
            CRemoteSearchDlg* s = search();
            auto* page = s ? dynamic_cast<CLogListPage*>(s->SlotWindow(list)) : nullptr;
            if (!page || !page->DetailsButton())
                return;
            const std::vector<int>& rows = page->RowRecords();
            const auto it = std::find(rows.begin(), rows.end(), record);
            if (it == rows.end())
                return;
            const int row = int(it - rows.begin());
            page->List().SetItemState(row, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                      platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
            page->List().EnsureVisible(row);
            if (page->DetailsButton()->isEnabled())
                Click(page, page->DetailsButton()->GetDlgCtrlID());
        };
    };
    g.Then([search, pageReady, menuButton, openDetails](Gallery& more) {
        CRemoteSearchDlg* w = search();
        if (!w)
            return;
        auto region = std::make_shared<bool>(false);
        const auto addDetails = [search, pageReady, menuButton, openDetails, region](Gallery& to, int record,
                                                                                    std::string shot, PageSlot slot) {
            to.Add("", menuButton(PageSlot::LogMenu, CLogMenuDlg::BTN_OPERATION), pageReady(PageSlot::LogOperation));
            to.Add(std::move(shot), openDetails(PageSlot::LogOperation, record), pageReady(slot));
            to.Then([search, pageReady, region](Gallery& view) {
                // The region view of the first detail page that offers one.
                CRemoteSearchDlg* s = search();
                auto* d = s ? dynamic_cast<CRemoteLogDetailDlg*>(s->SlotWindow(PageSlot::LogDetail)) : nullptr;
                if (*region || !d || !d->RegionButton().isVisible())
                    return;
                *region = true;
                view.Add("remote-search-log-region", [d] { Click(d, CRemoteLogDetailDlg::IDC_REGION); },
                         pageReady(PageSlot::LogRegion));
            });
        };
        // The newest archive record first, while the Archive page (behind its
        // password) is still open.
        for (int i = w->m_nLogRecords - 1; i >= 0; --i) {
            const LogRecord* r = w->m_pLogRecords[i];
            if (r && (r->kind & 4) && LogSubKind(*r) == LOG_OP_ARCHIVE) {
                more.Add("remote-search-log-detail-" + std::to_string(LOG_OP_ARCHIVE),
                         openDetails(PageSlot::LogArchive, i), pageReady(PageSlot::LogDetail));
                break;
            }
        }
        bool schedule = false;
        std::vector<int> seen;
        for (int i = w->m_nLogRecords - 1; i >= 0; --i) {
            const LogRecord* r = w->m_pLogRecords[i];
            if (!r || !(r->kind & 4))
                continue;
            int sub = 0;
            while (sub < 20 && !(r->index_sub & (1u << sub)))
                ++sub;
            const bool detail = sub == 4 || (sub >= 13 && sub <= 18);
            if (!detail)
                continue;
            // The first record of each kind is pictured; the others are only
            // opened (no picture) while no page has offered its region view.
            const bool first = std::find(seen.begin(), seen.end(), sub) == seen.end();
            if (first)
                seen.push_back(sub);
            if (sub == 15) {
                if (!schedule)
                    addDetails(more, i, "remote-search-log-schedule", PageSlot::LogSchedule);
                schedule = true;
            } else if (first) {
                addDetails(more, i, "remote-search-log-detail-" + std::to_string(sub), PageSlot::LogDetail);
            } else {
                more.Then([region, addDetails, i](Gallery& later) {
                    if (!*region)
                        addDetails(later, i, std::string(), PageSlot::LogDetail);
                });
            }
        }
    });
    g.Add("remote-search-info-system", [search] { Click(search(), CRemoteSearchDlg::IDC_INFO_TAB); },
          pageReady(PageSlot::SystemInfo), 800);
    g.Add("remote-search-info-status", menuButton(PageSlot::InfoMenu, CInfoMenuDlg::BTN_STATUS),
          pageReady(PageSlot::StatusInfo), 800);
    // The Backup tab's first page, its Calculate (Backup stays grey until the
    // size is known) and Backup.
    const auto backupPage = [search]() -> CBackupDateTimeDlg* {
        CRemoteSearchDlg* w = search();
        return w ? dynamic_cast<CBackupDateTimeDlg*>(w->SlotWindow(PageSlot::BackupDateTime)) : nullptr;
    };
    const auto calculate = [backupPage] { Click(backupPage(), CBackupDateTimeDlg::IDC_CALCULATE); };
    const auto sized = [search, backupPage] {
        CBackupDateTimeDlg* page = backupPage();
        return page && !search()->IsBusy() && page->BackupButton().IsButtonEnabled();
    };
    const auto pressBackup = [backupPage] { Click(backupPage(), CBackupDateTimeDlg::IDC_BACKUP); };
    const auto progress = [&viewer] { return viewer.ProgressWindow() && viewer.ProgressWindow()->isVisible(); };
    g.Add("", [search] { Click(search(), CRemoteSearchDlg::IDC_BACKUP_TAB); }, pageReady(PageSlot::BackupDateTime));
    g.Add("", calculate, sized);
    g.Add("backup-file-name", pressBackup, [] { return Find<CFileNameDlg>(); });
    g.Add("backup-progress", [] { AnswerFileName("gallery-backup"); }, progress, 100);
    // The progress window's Stop, and what the transfer's end told, if anything.
    const auto stopBackup = [&g, &viewer, search] {
        g.Add("", [&viewer] { Click(viewer.ProgressWindow(), CProgressDlg::IDC_STOP); },
              [&viewer, search] { return !viewer.ProgressWindow() && !search(); });
        g.Add("", CloseMessage, NoMessage);
    };
    stopBackup();

    // ---- remote setup ----
    // Every page through its tab, its menu button and, for a page that another
    // page opens, that page's button (GallerySetupWalk.h). The pages this
    // recorder does not offer come at the end, on the recorders that do.
    const auto setup = [] { return Find<CRemoteSetupDlg>(); };
    auto taken = std::make_shared<std::set<SetupPageId>>();
    const auto walkSetup = [setup, taken](Gallery& more) {
        CRemoteSetupDlg* w = setup();
        if (!w)
            return;
        for (const gallery::SetupShot& shot : gallery::Shots(w->Product(), *taken)) {
            auto opened = std::make_shared<bool>(false);
            more.Add("", [setup, shot, opened] {
                if (CRemoteSetupDlg* s = setup())
                    *opened = gallery::OpenShot(*s, shot);
            });
            more.Then([setup, shot, opened, taken](Gallery& picture) {
                if (!*opened || !taken->insert(shot.page).second)
                    return;
                picture.Add(shot.name, {}, [setup, page = shot.page] { return setup() && setup()->Page(page); });
            });
        }
    };
    g.Add("", [press] { press(CViewerDlg::IDC_RSETUP); }, [setup] { return setup(); });
    g.Then(walkSetup);
    g.Add("", [setup] { Click(setup(), platform::IDCANCEL); }, [setup] { return !setup(); });

    // ---- local playback and its bookmark bar ----
    // Played from today on through the local search's Play, which closes the
    // window (before its pictures, so that its log lists the playback).
    const auto local = [] { return Find<CLocalSearchDlg>(); };
    g.Add("", [press] { press(CViewerDlg::IDC_LSEARCH); }, [local] { return local() && local()->DateTimePage(); });
    g.Add("main-local-playback", [local] {
        if (CLocalSearchDlg* l = local(); l && l->DateTimePage())
            Click(l->DateTimePage(), CLocalDateTimeDlg::IDC_PLAY);
    }, [&viewer, local] { return !local() && viewer.m_pLocalPlay != nullptr && Find<CBookmarkBarDlg>(); }, 2500);
    g.Add("", [press] { press(345); }, [&viewer] { return viewer.m_pLocalPlay == nullptr; }); // Stop

    // ---- local search ----
    g.Add("local-search-date-time", [press] { press(CViewerDlg::IDC_LSEARCH); },
          [local] { return local() && local()->DateTimePage(); });
    g.Add("local-search-year-list", [local] {
        if (CLocalSearchDlg* l = local(); l && l->DateTimePage())
            l->DateTimePage()->OnValueLabel(CLocalDateTimeDlg::IDC_START_DATE);
    });
    g.Add("local-search-time-picker", [local] {
        if (CLocalSearchDlg* l = local(); l && l->DateTimePage())
            l->DateTimePage()->OnValueLabel(CLocalDateTimeDlg::IDC_START_TIME);
    });
    const auto localMenu = [local](int id) {
        return [local, id] {
            if (CLocalSearchDlg* l = local())
                Click(l->SearchMenu(), id);
        };
    };
    g.Add("local-search-event-list", localMenu(CLocalSearchMenuDlg::IDC_EVENTS),
          [local] { return local() && local()->EventPage(); });
    g.Add("local-search-calendar", localMenu(CLocalSearchMenuDlg::IDC_CALENDAR),
          [local] { return local() && local()->CalendarPage(); });
    g.Add("local-search-year-list-calendar", [local] {
        if (CLocalSearchDlg* l = local(); l && l->CalendarPage())
            l->CalendarPage()->OnYearLabel();
    });
    g.Add("local-search-day", [local] {
        CLocalSearchDlg* l = local();
        CLocalCalendarDlg* c = l ? l->CalendarPage() : nullptr;
        if (!c)
            return;
        for (int d = 30; d >= 0; --d)
            if (c->DayButton(d).m_bHasData) {
                Click(c, CLocalCalendarDlg::IDC_DAY0 + d);
                return;
            }
    }, [local] { return local() && local()->DayPage(); });
    g.Add("local-search-file-list", localMenu(CLocalSearchMenuDlg::IDC_FILES),
          [local] { return local() && local()->FileListPage(); });
    g.Add("local-search-log", [local] { Click(local(), CLocalSearchDlg::IDC_LOG); },
          [local] { return local() && local()->LogPage(); });
    g.Add("local-search-info", [local] { Click(local(), CLocalSearchDlg::IDC_INFO); },
          [local] { return local() && local()->InfoPage(); });
    g.Add("", [local] { Click(local(), CLocalSearchDlg::IDC_CLOSE); }, [local] { return !local(); });

    // ---- a backup's notices and its question ----
    // The search window opened afresh on the Backup tab's first page; for a
    // backup, then its size calculated and Backup pressed, up to the name prompt.
    const auto openBackupPage = [&g, press, search, pageReady] {
        g.Add("", [press] { press(CViewerDlg::IDC_RSEARCH); }, pageReady(PageSlot::SearchDateTime));
        g.Add("", [search] { Click(search(), CRemoteSearchDlg::IDC_BACKUP_TAB); }, pageReady(PageSlot::BackupDateTime));
    };
    const auto askBackupName = [&g, openBackupPage, calculate, sized, pressBackup] {
        openBackupPage();
        g.Add("", calculate, sized);
        g.Add("", pressBackup, [] { return Find<CFileNameDlg>(); });
    };
    // Too little room: the search window sees 40 MByte free on the download
    // drive (through its own disk-space hook), so Calculate tells it.
    g.Add("", [] {
        RegisteredViewerWindows().remoteSearch = [](CViewerDlg& main, NetSocketPtr socket, unsigned char opacity) {
            RemoteSearchEnv env = MainWindowSearchEnv(main, std::move(socket));
            env.diskSpace = [](int* freeMB, int* totalMB) {
                *freeMB = 40;
                *totalMB = 500000;
                return true;
            };
            return std::unique_ptr<platform::Dialog>(std::make_unique<CRemoteSearchDlg>(&main, std::move(env), opacity));
        };
    });
    openBackupPage();
    g.Add("backup-disk-space", calculate, [] { return Find<CMessageDlg>(); });
    g.Add("", CloseMessage, NoMessage);
    g.Add("", [search] {
        RegisteredViewerWindows().remoteSearch = MakeRemoteSearchWindow;
        Click(search(), CRemoteSearchDlg::IDC_CLOSE);
    }, [search] { return !search(); });
    // The Download folder renamed while a backup runs (the emulator paces its
    // backups, so there is time): the set is closed where the folder went,
    // and the notice says where. The folder then gets its name back.
    const auto download = [&viewer] { return QDir::cleanPath(QString::fromStdString(viewer.LocalDownloadFolder())); };
    askBackupName();
    g.Add("", [] { AnswerFileName("gallery-moved"); }, [download, progress] {
        // Some frames are in the set (each adds its record header to the .vih).
        return progress() && QFileInfo(download() + QStringLiteral("/gallery-moved.vih")).size() > qint64(backupfile::kHeadBlockSize);
    });
    g.Add("backup-folder-moved", [download] { QDir().rename(download(), download() + QStringLiteral("-old")); },
          [] { return Find<CMessageDlg>(); });
    g.Add("", CloseMessage, NoMessage);
    g.Add("", [download] { QDir().rename(download() + QStringLiteral("-old"), download()); });
    // The same name again: the program asks before it replaces. Yes is
    // pressed by its id (which button is the default is the program's
    // choice); what it replaces is the partial set just kept. The backup is
    // then stopped.
    askBackupName();
    g.Add("backup-replace", [] { AnswerFileName("gallery-moved"); }, [] { return Find<CMessageDlg>(); });
    g.Add("", [] { Click(Find<CMessageDlg>(), platform::IDOK); }, progress);
    stopBackup();
    // Yes, and a file of the earlier backup will not go (a folder stands
    // under the name of its first set's file, which stops root too): the
    // notice says which, nothing starts, and the search window stays where
    // the backup was chosen.
    const auto inTheWay = [download] { return download() + QStringLiteral("/gallery-moved.vid"); };
    askBackupName();
    g.Add("", [inTheWay] {
        QDir().mkpath(inTheWay());
        AnswerFileName("gallery-moved");
    }, [] { return Find<CMessageDlg>(); });
    g.Add("backup-remove-failed", [] { Click(Find<CMessageDlg>(), platform::IDOK); }, [] {
        const CMessageDlg* m = Find<CMessageDlg>();
        return m && m->m_nButtonMode == 1;
    });
    g.Add("", CloseMessage, NoMessage);
    g.Add("", [inTheWay, search] {
        QDir().rmdir(inTheWay());
        Click(search(), CRemoteSearchDlg::IDC_CLOSE);
    }, [search] { return !search(); });

    // ---- the address book, after a disconnect ----
    g.Add("main-disconnected", [press] { press(CViewerDlg::IDC_CONNECT); }, [&] { return !client(); }, 1000);
    g.Add("", CloseMessage, NoMessage); // the notice of the disconnect
    // ---- local setup (with no video shown, every page of it can open) ----
    const auto localSetup = [] { return Find<CLocalSetupDlg>(); };
    // It opens on its first page, Global.
    g.Add("local-setup-global", [press] { press(CViewerDlg::IDC_LSETUP); }, [localSetup] { return localSetup(); });
    const std::vector<std::pair<std::string, int>> localSetupPages = {
        {"opacity", CLocalSetupMenuDlg::IDC_OPACITY},         {"audio-buffer", CLocalSetupMenuDlg::IDC_AUDIO_BUF},
        {"camera-name", CLocalSetupMenuDlg::IDC_CAMERA_NAME}, {"deinterlace", CLocalSetupMenuDlg::IDC_DEINTERLACE},
    };
    for (const auto& [name, id] : localSetupPages)
        g.Add("local-setup-" + name, [localSetup, id = id] {
            if (CLocalSetupDlg* s = localSetup())
                Click(s->MenuDlg(), id);
        });
    g.Add("", [localSetup] { Click(localSetup(), platform::IDCANCEL); }, [localSetup] { return !localSetup(); });
    // Settings that cannot be saved: a file stands where the settings' folder
    // was (which stops root too) when Local Setup's OK saves them. The folder
    // comes back once the message is read.
    const auto settingsFolder = [&viewer] { return QFileInfo(viewer.Store()->FilePath()).absolutePath(); };
    g.Add("", [press] { press(CViewerDlg::IDC_LSETUP); }, [localSetup] { return localSetup(); });
    g.Add("local-setup-not-saved", [localSetup, settingsFolder] {
        const QString folder = settingsFolder();
        QDir().rename(folder, folder + QStringLiteral("-aside"));
        QFile(folder).open(QIODevice::WriteOnly);
        Click(localSetup(), platform::IDOK);
    }, [] { return Find<CMessageDlg>(); });
    g.Add("", [settingsFolder] {
        CloseMessage();
        const QString folder = settingsFolder();
        QFile::remove(folder);
        QDir().rename(folder + QStringLiteral("-aside"), folder);
    }, NoMessage);

    g.Add("connect-second-run", [press] { press(CViewerDlg::IDC_CONNECT); }, [] { return Find<CConnectDlg>(); });
    g.Add("connect-address-book", [] {
        if (CConnectDlg* d = Find<CConnectDlg>())
            Click(d, CConnectDlg::IDC_HISTORY);
    }, [] { return Find<CConnectListDlg>(); });
    g.Add("", [] { Click(Find<CConnectListDlg>(), platform::IDCANCEL); }, [] { return !Find<CConnectListDlg>(); });
    g.Add("", [] { Click(Find<CConnectDlg>(), platform::IDCANCEL); }, [] { return !Find<CConnectDlg>(); });

    // ---- the remote setup pages of other recorders ----
    // Each recorder after the first: connect, open the remote setup (these ask
    // for the password first) and picture the pages it offers that no recorder
    // before it did; then Cancel and disconnect.
    for (std::size_t k = 1; k < gallery::Recorders().size(); ++k) {
        g.Add("", {}, [&recorders, k] { return recorders.Port(k) > 0; });
        g.Then([&recorders, k, press, client, setup, walkSetup](Gallery& more) {
            const gallery::Recorder& r = gallery::Recorders()[k];
            const int port = recorders.Port(k);
            if (port <= 0) {
                std::printf("gallery: the emulator of \"%s\" did not start\n", r.what);
                return;
            }
            more.Add("", [press] { press(CViewerDlg::IDC_CONNECT); }, [] { return Find<CConnectDlg>(); });
            more.Add("", [port, what = r.what] {
                FillConnect(Find<CConnectDlg>(), port, what);
                Click(Find<CConnectDlg>(), platform::IDOK);
            }, [client] { return client() && client()->m_bLoggedIn && client()->m_bLive; });
            more.Add("", [press] { press(CViewerDlg::IDC_RSETUP); },
                     [setup] { return setup() || Find<CPasswordDlg>(); });
            more.Add("", [] {
                if (CPasswordDlg* p = Find<CPasswordDlg>()) {
                    if (auto* edit = p->findChild<platform::Edit*>())
                        edit->SetWindowText(QStringLiteral("admin"));
                    Click(p, platform::IDOK);
                }
            }, [setup] { return setup(); });
            more.Then(walkSetup);
            more.Add("", [setup] { Click(setup(), platform::IDCANCEL); }, [setup] { return !setup(); });
            more.Add("", [press] { press(CViewerDlg::IDC_CONNECT); }, [client] { return !client(); });
        });
    }
    g.Add("", [taken] {
        for (int i = 0; i < kSetupPageCount; ++i)
            if (CRemoteSetupDlg::HasPage(SetupPageId(i)) && !taken->count(SetupPageId(i)))
                std::printf("gallery: no recorder led to the remote setup page %s\n",
                            SetupPageInfo(SetupPageId(i)).className);
    });

    g.Add("", [] {}, {}, 0);
    g.Start([&viewer] { Finish(viewer); });
    return viewer.DoModal() == platform::IDOK ? 0 : 1;
}
