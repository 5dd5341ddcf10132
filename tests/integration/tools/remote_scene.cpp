// kelm-remote-scene: the main window, connected to a recorder on loopback,
// plays yesterday from the remote search window's time bar (the Search
// button's window, its Play), then its playback buttons pause, step forward,
// play in reverse, play forward, faster, and stop. It saves a picture of the
// window after each of these into the folder given by --shots, prints the
// playback state, writes "done" there at the end and stays open until closed.
//   kelm-remote-scene --port N --shots DIR
#include "core/ViewerDlg.h"
#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "platform/Resources.h"
#include "platform/System.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchTimeBarDlg.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTimer>

#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QString shots = QStringLiteral(".");
    int port = 2000;
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--shots")
            shots = QString::fromLocal8Bit(argv[++i]);
        else if (std::string(argv[i]) == "--port")
            port = std::atoi(argv[++i]);
    }

    platform::PrepareQtEnvironment();
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Bold"), QStringLiteral("Liberation Sans"));
    platform::Resources::Instance().Open(platform::Resources::DefaultPath());

    ViewerEnvironment env;
    env.portable = 0;
    env.connectDialog = [port](ConnectRequest& req) {
        req.host = "127.0.0.1";
        req.port = port;
        req.user = "admin";
        req.password = "admin";
        return platform::IDOK;
    };
    env.windows.remoteSearch = MakeRemoteSearchWindow;
    CViewerDlg viewer(nullptr, env);
    viewer.Create(nullptr);
    viewer.show();

    const auto click = [&](int id) {
        viewer.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), std::uint16_t(platform::BN_CLICKED)));
    };
    const auto shot = [&](const char* name) {
        viewer.grab().save(shots + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
        CNetClient* c = viewer.m_pNetClient;
        CDisplayDlg* d = viewer.m_pDisplayDlg;
        int layout = -1;
        if (d)
            d->GetLayout(&layout, nullptr);
        std::printf("%s: playing %d state %d speed %d shown %d stepping %d layout %d mode %d\n", name,
                    c ? int(c->m_bRemotePlay.load()) : -1, c ? c->m_nPlayState.load() : 0,
                    c ? c->m_nPlaySpeed.load() : 0, c && c->m_bRemotePlay.load() ? c->GetPlaySpeedShown() : 0,
                    c ? int(c->m_bStepping.load()) : 0, layout, d ? int(d->GetDisplayMode()) : -1);
        std::fflush(stdout);
    };
    const auto playYesterday = [&] {
        // The Search button's window; once open, yesterday's time bar at 12:00 and Play.
        QTimer::singleShot(300, &viewer, [&] {
            CNetClient* c = viewer.m_pNetClient;
            auto* w = c ? dynamic_cast<CRemoteSearchDlg*>(c->GetWindowSlot(SLOT_SEARCH)) : nullptr;
            if (!w)
                return;
            const std::time_t t = std::time(nullptr) - 86400;
            std::tm day{};
            localtime_r(&t, &day);
            w->OpenSearchTimeBarPage(day.tm_year + 1900, day.tm_mon, day.tm_mday - 1);
            QTimer::singleShot(700, w, [w] {
                if (auto* bar = dynamic_cast<CSearchTimeBarDlg*>(w->Page(PageSlot::SearchTimeBar))) {
                    bar->SetPickedTime(0, 12, 0, 0);
                    bar->OnPlay();
                }
            });
        });
        click(CViewerDlg::IDC_RSEARCH);
    };
    struct Step {
        int at; // ms after the connection
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {0, [&] { shot("0-live"); }},
        {100, playYesterday},
        {4000, [&] { shot("1-forward"); }},
        {4100, [&] { click(IDC_BTN_PAUSE); }},
        {5000, [&] { shot("2-pause"); }},
        {5100, [&] { click(IDC_BTN_STEP_FORWARD); }},
        {8000, [&] { shot("3-step"); }},
        {8100, [&] { click(IDC_BTN_REVERSE); }},
        {11000, [&] { shot("4-reverse"); }},
        {11100, [&] { click(IDC_BTN_FORWARD); }},
        {11700, [&] { click(IDC_BTN_FORWARD); }},
        {11800, [&] { click(IDC_BTN_FORWARD); }},
        {14000, [&] { shot("5-fast"); }},
        {14100, [&] { click(IDC_BTN_STOP_PLAY); }},
        {15500, [&] { shot("6-stop"); }},
        {15600, [&] {
             QFile done(shots + QStringLiteral("/done"));
             done.open(QIODevice::WriteOnly);
         }},
    };
    for (const Step& s : steps)
        QTimer::singleShot(3000 + s.at, &viewer, s.act);
    return app.exec();
}
