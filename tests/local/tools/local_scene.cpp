// kelm-local-scene: the main window playing the download sets of its save
// location, driven through the playback services the way its buttons and
// position slider drive them: forward (with the watermark check on), pause,
// a step forward, reverse, forward again and a seek. It saves a picture of
// the window after each of these into the folder given by --shots, writes
// "done" there at the end and stays open until it is closed.
//   kelm-local-scene --shots DIR
#include "core/ViewerDlg.h"
#include "local/LocalPlayThread.h"
#include "platform/Resources.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"
#include "ui/ImageSlider.h"

#include <QApplication>
#include <QFile>
#include <QFont>
#include <QTimer>

#include <cstdio>
#include <functional>
#include <string>
#include <vector>

int main(int argc, char** argv)
{
    QString shots = QStringLiteral(".");
    for (int i = 1; i + 1 < argc; ++i)
        if (std::string(argv[i]) == "--shots")
            shots = QString::fromLocal8Bit(argv[++i]);

    platform::PrepareQtEnvironment();
    QApplication app(argc, argv);
    QFont::insertSubstitution(QStringLiteral("Arial"), QStringLiteral("Liberation Sans"));
    QFont::insertSubstitution(QStringLiteral("Arial Bold"), QStringLiteral("Liberation Sans"));
    platform::Resources::Instance().Open(platform::Resources::DefaultPath());
    {
        platform::SettingsStore store;
        store.SetDword(std::string(kLocalSetupKey) + "Watermark", "Watermark", 1);
        store.Flush();
    }

    ViewerEnvironment env;
    env.portable = 0;
    env.connectDialog = [](ConnectRequest&) { return platform::IDCANCEL; };
    CViewerDlg viewer(nullptr, env);
    viewer.Create(nullptr);
    viewer.show();

    const auto shot = [&](const char* name) {
        viewer.grab().save(shots + QStringLiteral("/") + QString::fromLatin1(name) + QStringLiteral(".png"));
        CLocalPlayThread* e = viewer.m_pLocalPlay;
        std::printf("%s: mode %d speed %d time %u\n", name, e ? e->m_nMode.load() : -1, e ? e->m_nSpeed.load() : 0,
                    e ? e->GetClockTime() : 0u);
        std::fflush(stdout);
    };
    struct Step {
        int at; // ms after the start of playback
        std::function<void()> act;
    };
    const std::vector<Step> steps = {
        {0, [&] {
             if (!viewer.StartLocalPlay(0, 0, false))
                 std::printf("nothing to play in %s\n", viewer.LocalDownloadFolder().c_str());
         }},
        {2500, [&] { shot("1-forward"); }},
        {2600, [&] { viewer.OnLocalPlayButton(CLocalPlayThread::IDC_PAUSE); }},
        {3300, [&] { shot("2-pause"); }},
        {3400, [&] { viewer.OnLocalPlayButton(CLocalPlayThread::IDC_STEP_FORWARD); }},
        {4100, [&] { shot("3-step"); }},
        {4200, [&] { viewer.OnLocalPlayButton(CLocalPlayThread::IDC_REVERSE); }},
        {4700, [&] { shot("4-reverse"); }},
        {4800, [&] { viewer.OnLocalPlayButton(CLocalPlayThread::IDC_FORWARD); }},
        {5100, [&] {
             // The slider pressed and let go at the span's last quarter.
             CLocalPlayThread* e = viewer.m_pLocalPlay;
             const int span = e ? int(e->m_tSpanEnd.load() - e->m_tSpanStart.load()) : 0;
             viewer.OnLocalSeekSlider(WM_IMAGESLIDER_BEGIN, 0);
             viewer.OnLocalSeekSlider(WM_IMAGESLIDER_END, span * 3 / 4);
         }},
        {5800, [&] { shot("5-seek"); }},
        {5900, [&] {
             QFile done(shots + QStringLiteral("/done"));
             done.open(QIODevice::WriteOnly);
         }},
    };
    for (const Step& s : steps)
        QTimer::singleShot(1000 + s.at, &viewer, s.act);
    return app.exec();
}
