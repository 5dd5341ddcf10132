// The local search window end to end: the emulator's live stream recorded
// into a download set, the main window logged in with live view, and the
// operator's road: Local Search, the calendar marks the day, the day page
// shows the bars, Play starts the engine at the chosen time; opening the
// window again returns to that day, and the Log lists the program's start
// and prints it.
#include "LiveRecorder.h"
#include "ViewerRig.h"
#include "core/ViewerWindows.h"
#include "local/LocalCalendarDlg.h"
#include "local/LocalFileListDlg.h"
#include "local/LocalLogDlg.h"
#include "local/LocalPlayThread.h"
#include "local/LocalSearchMenus.h"
#include "local/LocalTimeRangeDlg.h"
#include "local/SearchFakes.h"
#include "media/TimeHelpers.h"
#include "platform/ListView.h"
#include "support/SetDamages.h"
#include "video/DisplayDlg.h"

#include <QApplication>
#include <QTimer>

#include <cstring>
#include <fstream>
#include <functional>

using viewertest::ViewerRig;

namespace {

emu::EmulatorConfig Cameras()
{
    emu::EmulatorConfig c;
    c.channels = 4;
    c.audio = false;
    c.fps = 30;
    return c;
}

// Runs `act` on the local search window once it runs modally, then lets it end.
void WhenOpen(std::function<void(CLocalSearchDlg&)> act)
{
    // The timer is armed before the window opens, and OpenLocalSearch returns only once the window
    // has ended, so `act` can run only from a timer shot inside the window's own modal loop;
    // interval 0 re-polls on every pass of that loop.
    auto* poll = new QTimer;
    QObject::connect(poll, &QTimer::timeout, [poll, act] {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* dlg = qobject_cast<CLocalSearchDlg*>(w);
            // A top-level widget that is some other window, or a search window not yet shown or
            // not modal, is passed over and the next timeout tries again.
            if (dlg && dlg->IsModal() && dlg->isVisible()) {
                // Stopping before `act` keeps a second shot from driving the window again;
                // deleteLater defers the deletion until control is back in the event loop, since
                // this lambda runs from the timer's own signal.
                poll->stop();
                poll->deleteLater();
                // The window is still open here; `act` decides how it ends, by Play or by a posted
                // close.
                act(*dlg);
                return;
            }
        }
    });
    poll->start(0);
}

// The same command a click on the Local Search button sends, for tests without the fixture;
// MAKELONG puts the button id in the low word and BN_CLICKED in the high word.
void OpenLocalSearch(ViewerRig& rig)
{
    rig.viewer->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CViewerDlg::IDC_LSEARCH, platform::BN_CLICKED));
}

class LocalSearchRoad : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(rig.started);
        // Printing from the Log goes to the fixture's `printer`, so the test can count the
        // documents and pages it received.
        rig.env.logPrinter = [this] { return std::make_unique<searchtest::ForwardingPrintTarget>(&printer); };
        rig.env.windows.localSearch = MakeLocalSearchWindow;
        localtools::RecordOptions o;
        o.port = rig.emulator.Port();
        o.frames = 4 * 60;
        o.location = rig.tmp.path().toStdString() + "/home/H264";
        o.baseName = "road";
        rec = localtools::RecordLiveToSet(o);
        // Recording happens before the main window starts, so the set is already written when it
        // logs in and shows live view.
        ASSERT_TRUE(rec.ok) << rec.error;
        ASSERT_TRUE(rig.StartLive());
    }
    void OpenLocalSearch()
    {
        rig.viewer->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CViewerDlg::IDC_LSEARCH, platform::BN_CLICKED));
    }

    ViewerRig rig{Cameras()};
    localtools::RecordResult rec;
    RecordingPrintTarget printer;
};

} // namespace

TEST_F(LocalSearchRoad, CalendarDayPlayThenBackToThatDayAndTheLog)
{
    // A time inside the recording: the playback starts there.
    ASSERT_LT(rec.firstTime, rec.lastTime);
    const std::uint32_t chosen = rec.firstTime;
    DvrDateTime day;
    // The chosen time is broken into calendar fields, which the calendar, day page and time label
    // are checked against.
    GetTime_tToUsertime(static_cast<std::int32_t>(chosen), &day);
    // Set only inside the callback, so the assert after opening proves the window was actually
    // driven.
    bool drove = false;
    WhenOpen([&](CLocalSearchDlg& w) {
        ASSERT_NE(w.SearchMenu(), nullptr);
        EXPECT_NE(w.DateTimePage(), nullptr);
        w.SearchMenu()->OnCalendar();
        CLocalCalendarDlg* cal = w.CalendarPage();
        ASSERT_NE(cal, nullptr);
        EXPECT_EQ(cal->Year(), day.year);
        EXPECT_EQ(cal->Month(), day.month);
        EXPECT_TRUE(cal->DayButton(day.day).m_bHasData) << "the calendar marks the recorded day";
        cal->OnDayClick(day.day);
        CLocalTimeRangeDlg* page = w.DayPage();
        ASSERT_NE(page, nullptr);
        // Lays out the day page's nodes for that date; one bar per recorded channel means all four
        // channels were found.
        std::vector<LocalDayView::Bar> bars = LocalDayView(page->View())
                                                  .LayoutBars(page->Nodes(), day.year, day.month, day.day);
        EXPECT_EQ(bars.size(), 4u) << "a bar in each recorded channel's row";
        page->OnTimePicked(1, day.hour, day.minute, day.second);
        // Play ends the search window, which is why m_pLocalSearchDlg is null once OpenLocalSearch
        // returns.
        page->OnPlay();
        drove = true;
    });
    OpenLocalSearch();
    ASSERT_TRUE(drove);
    EXPECT_EQ(rig.viewer->m_pLocalSearchDlg, nullptr);

    // The engine plays from the chosen time; live view made way.
    ASSERT_NE(rig.viewer->m_pLocalPlay, nullptr);
    const LocalPlayItem* item = rig.viewer->m_playlist.Current();
    ASSERT_NE(item, nullptr);
    EXPECT_EQ(item->tPlayFrom, chosen);
    EXPECT_FALSE(rig.Client()->m_bLive.load());
    EXPECT_EQ(rig.viewer->m_pDisplayDlg->GetDisplayMode(), DISPLAY_LOCAL_PLAY);
    // The play came from the day page, which is what lets the next opening return to that same
    // day.
    EXPECT_EQ(rig.viewer->m_localResume.nSourcePage, LOCAL_PAGE_DAY);

    // Opened again: the same day and time; then the Log and its printout.
    bool again = false;
    WhenOpen([&](CLocalSearchDlg& w) {
        CLocalTimeRangeDlg* page = w.DayPage();
        ASSERT_NE(page, nullptr);
        // The label shows the chosen time with two digits per field, e.g. 9:05:03 reads "09 : 05 :
        // 03".
        EXPECT_EQ(page->TimeLabel().GetWindowText(),
                  QString::asprintf("%02d : %02d : %02d", day.hour, day.minute, day.second));
        w.OnLogMenu();
        CLocalLogDlg* log = w.LogPage();
        ASSERT_NE(log, nullptr);
        const QString started = " " + platform::Resources::Instance().LoadString(5360);
        bool listed = false;
        // Any row whose third column matches the loaded string counts; the order of the log rows
        // is not checked.
        for (int r = 0; r < log->List().GetItemCount(); ++r)
            listed = listed || log->List().GetItemText(r, 2) == started;
        EXPECT_TRUE(listed) << "the program's start is in the log";
        log->OnPrint();
        EXPECT_EQ(printer.docsEnded, 1);
        EXPECT_EQ(printer.pages.size(), 1u);
        // Posted, not sent, so the close is handled after this callback returns and the modal loop
        // can end normally.
        w.PostMessage(platform::WM_CLOSE);
        again = true;
    });
    OpenLocalSearch();
    EXPECT_TRUE(again);
    EXPECT_FALSE(rig.viewer->m_localResume.bValid) << "the Log menu forgets the day page";
}

TEST(LocalSearchFaults, FileListMarksThePlayTellsAndTheLogCounts)
{
    // Two downloaded sets: one that cannot be played at all, one with a
    // damaged frame; and the program's own log with a record of garbage.
    ViewerRig rig;
    rig.env.windows.localSearch = MakeLocalSearchWindow;
    ASSERT_TRUE(rig.StartLive());
    const std::string folder = rig.viewer->LocalDownloadFolder();
    dlgen::Options options;
    // Drops the trailing "Download/" from the folder, e.g. ".../H264/Download/" gives ".../H264/",
    // the location the generator takes.
    options.location = folder.substr(0, folder.size() - std::strlen("Download/"));
    const std::uint32_t t0 = 1710493200; // 15 March 2024, 9:00
    for (const auto& [name, kind, at] : {std::tuple{"morning", setdamage::Kind::EmptyVih, t0},
                                         std::tuple{"noon", setdamage::Kind::FrameSignature, t0 + 3 * 3600}}) {
        options.baseName = name;
        const auto sets = dlgen::GenerateSets(options, dlgen::Frames(at, at + 2));
        ASSERT_EQ(sets.size(), 1u);
        ASSERT_TRUE(setdamage::Apply(sets[0], kind));
    }

    bool drove = false;
    WhenOpen([&](CLocalSearchDlg& w) {
        w.SearchMenu()->OnFiles();
        CLocalFileListDlg* files = w.FileListPage();
        ASSERT_NE(files, nullptr);
        // The rows are read only after ChecksDone, so they already carry their damage marks.
        ASSERT_TRUE(PumpUntil([&] { return files->ChecksDone(); }));
        ASSERT_EQ(files->List().GetItemCount(), 2);
        // The later set is listed first; both rows are marked damaged, whatever the damage.
        EXPECT_EQ(files->List().GetItemText(0, 0), "noon (damaged)");
        EXPECT_EQ(files->List().GetItemText(1, 0), "morning (damaged)");
        // Selects row 1, the morning set with the empty .vih, before Play is clicked.
        files->List().SetItemState(1, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                   platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
        files->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CLocalListPage::IDC_PLAY, platform::BN_CLICKED));
        drove = true;
    });
    OpenLocalSearch(rig);
    ASSERT_TRUE(drove);
    // The damage message arrives only after events have been pumped, not during the click.
    ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
    EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{
                                {"This recording is damaged: morning", "Its .vih file is empty."}}));
    // The failed play leaves no engine; the other set is not played in its place.
    EXPECT_EQ(rig.viewer->m_pLocalPlay, nullptr) << "nothing else is played in its place";

    // Cleared so the next check sees only the log's message.
    rig.messages.clear();
    bool read = false;
    WhenOpen([&](CLocalSearchDlg& w) {
        // A record of garbage behind the program's own records.
        {
            // One record-sized block of garbage is appended after the real records; the stream
            // closes at the end of this scope, so the bytes are on disk before the Log reads the
            // file.
            std::ofstream log(rig.viewer->EventLogFile(), std::ios::binary | std::ios::app);
            const std::string garbage(kEventLogRecordSize, '\x5A');
            log.write(garbage.data(), std::streamsize(garbage.size()));
        }
        w.OnLogMenu();
        CLocalLogDlg* log = w.LogPage();
        ASSERT_NE(log, nullptr);
        // The unreadable record is counted and reported without hiding the readable ones.
        EXPECT_GT(log->List().GetItemCount(), 0) << "the good records are listed";
        ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
        EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{
                                    {"The local log is damaged: KELM1000.log", "1 of its records could not be read."}}));
        w.PostMessage(platform::WM_CLOSE);
        read = true;
    });
    OpenLocalSearch(rig);
    EXPECT_TRUE(read);
}
