// The remote search pages against the recorder emulator's archive on
// loopback: the bytes each page sends on the connection's socket, the
// answers filling the next page, a playback's page reopened from the kept
// answers by the next window, and what the pages take from and give to the
// main window.
#include "NetFixture.h"
#include "SearchWindowRig.h"
#include "ViewerRig.h"

#include "EmuArchive.h"
#include "net/Protocol.h"
#include "platform/TestUtil.h"
#include "search/EventTimeFilterDlg.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchCalendarDlg.h"
#include "search/SearchEventDlg.h"
#include "search/SearchTimeBarDlg.h"
#include "search/SideMenus.h"

#include <QCoreApplication>
#include <QTimer>

#include <ctime>

namespace {

// A real window (opened and closed at will) over a real connection logged in
// to the emulator.
struct PagesRig : nettest::SearchWindowRig {
    explicit PagesRig(emu::EmulatorConfig config) : SearchWindowRig(config) {}
    void OpenWindow()
    {
        SearchWindowRig::OpenWindow();
        PumpUntil([] { return true; });
    }
    CSideMenu* SearchMenu() { return static_cast<CSideMenu*>(window->SlotWindow(PageSlot::SearchMenu)); }
    template <class Page>
    Page* Wait(PageSlot slot)
    {
        // Pumps until the page in `slot` is of type `Page`; if the wait runs out, the second
        // `dynamic_cast` yields nullptr, which the callers' `ASSERT_NE` catches.
        PumpUntil([&] { return dynamic_cast<Page*>(window->Page(slot)) != nullptr; });
        return dynamic_cast<Page*>(window->Page(slot));
    }
    // The payload of the last `id` the emulator received (empty when none).
    std::vector<std::uint8_t> LastPayload(int id)
    {
        // The loop keeps overwriting `out`, so the last matching message wins; with no match,
        // `out` stays empty.
        std::vector<std::uint8_t> out;
        for (const emu::ReceivedMessage& m : emulator.Received())
            if (m.Id() == id)
                out.assign(m.Payload(), m.Payload() + m.PayloadSize());
        return out;
    }
    TimeRangeRequest LastRange(int id)
    {
        const std::vector<std::uint8_t> p = LastPayload(id);
        // If parsing fails, the expectation is marked failed and a default-constructed request is
        // returned.
        TimeRangeRequest r;
        EXPECT_TRUE(TimeRangeRequest::Parse(p.data(), p.size(), r));
        return r;
    }
};

std::tm Today()
{
    const std::time_t now = std::time(nullptr);
    // `localtime_r` fills local calendar fields: `tm_year` counts from 1900, `tm_mon` runs 0 to
    // 11, and `tm_mday` starts at 1.
    std::tm tm{};
    localtime_r(&now, &tm);
    return tm;
}

emu::EmulatorConfig Recorder(int minorVersion)
{
    emu::EmulatorConfig c = nettest::NoMedia();
    // Sets the version minor number that each test's recorder reports.
    c.versionMinor = std::uint8_t(minorVersion);
    c.fragmentSize = 1000; // answers in several fragments
    return c;
}

} // namespace

TEST(SearchPagesOnTheWire, CalendarDayTimeBarPlayAndTheResume)
{
    PagesRig rig(Recorder(2));
    ASSERT_TRUE(rig.ok);
    rig.OpenWindow();
    const std::tm today = Today();
    // `month` and `day` are both 0-based, because `day` indexes the calendar's buttons. For
    // example, on the 15th `day` is 14, and the wire request below carries `month + 1` and `day +
    // 1` (15).
    const int year = today.tm_year + 1900, month = today.tm_mon, day = today.tm_mday - 1;

    // The calendar opens on this month of the archive; today has recordings.
    rig.SearchMenu()->OnButton(CSearchMenuDlg::BTN_CALENDAR);
    auto* cal = rig.Wait<CSearchCalendarDlg>(PageSlot::SearchCalendar);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Model().Year(), year);
    EXPECT_EQ(cal->Model().Month(), month);
    ASSERT_TRUE(cal->DayButton(day).m_bHasData);
    cal->OnDayButton(day);
    auto* bar = rig.Wait<CSearchTimeBarDlg>(PageSlot::SearchTimeBar);
    ASSERT_NE(bar, nullptr);
    const auto dayBytes = DayRequest{std::uint32_t(year), std::uint8_t(month + 1), std::uint8_t(day + 1)}.Build();
    // The day request must match a freshly built `DayRequest` byte for byte.
    EXPECT_EQ(rig.LastPayload(PLAY_INFO_DAY_REQ), std::vector<std::uint8_t>(dayBytes.begin(), dayBytes.end()));
    // The test counts one span record per 24 bytes of the archive's answer for that day.
    EXPECT_EQ(std::size_t(rig.window->m_nSpanRecords),
              rig.emulator.GetArchive().DayAnswer(year, month + 1, day + 1).size() / 24);
    EXPECT_EQ(bar->Year(), year);
    EXPECT_EQ(bar->Day(), day);

    // Zoomed into the morning, a click at 06:00:00, Play.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(113, 200));
    SendMouse(bar, QEvent::MouseMove, QPoint(257, 200), Qt::NoButton, Qt::LeftButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(257, 200));
    ASSERT_EQ(bar->View().ViewEnd(), 43200);
    SendClick(bar, QPoint(113 + 144, 300));
    ASSERT_EQ(bar->TimeText(), "06 : 00 : 00");
    bar->OnPlay();
    ASSERT_TRUE(nettest::WaitUntil([&] { return rig.emulator.CountReceived(PLAY_ON_REQ) == 1; }));
    const TimeRangeRequest play = rig.LastRange(PLAY_ON_REQ);
    EXPECT_EQ(play.channelMask, rig.window->m_dwChannelMask);
    // A play started from the calendar carries no kind bits and an end of 0. `WallClockTime` takes
    // the month in the same 0-based form as `month`, and the 1-based day.
    EXPECT_EQ(play.kindBits, 0);
    EXPECT_EQ(play.start, emu::WallClockTime(year, month, day + 1, 6));
    EXPECT_EQ(play.end, 0u);
    EXPECT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); })) << "the window closes after Play";

    // The next window reopens the time bar of that day from the kept answers.
    const int monthRequests = rig.emulator.CountReceived(PLAY_INFO_MONTH_REQ);
    const int dayRequests = rig.emulator.CountReceived(PLAY_INFO_DAY_REQ);
    rig.CloseWindow();
    rig.OpenWindow();
    bar = rig.Wait<CSearchTimeBarDlg>(PageSlot::SearchTimeBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Day(), day);
    EXPECT_EQ(bar->TimeText(), "06 : 00 : 00");
    EXPECT_GT(rig.window->m_nSpanRecords, 0);
    EXPECT_EQ(rig.emulator.CountReceived(PLAY_INFO_MONTH_REQ), monthRequests);
    EXPECT_EQ(rig.emulator.CountReceived(PLAY_INFO_DAY_REQ), dayRequests);
}

TEST(SearchPagesOnTheWire, EventFilterAndEventListOfANewerRecorder)
{
    PagesRig rig(Recorder(5));
    ASSERT_TRUE(rig.ok);
    rig.OpenWindow();
    rig.SearchMenu()->OnButton(CSearchMenuDlg::BTN_EVENT);
    auto* filter = rig.Wait<CEventTimeFilterDlg>(PageSlot::EventFilter);
    ASSERT_NE(filter, nullptr);
    // Opening the filter page sends no `EVENT_INFO_REQ`.
    EXPECT_EQ(rig.emulator.CountReceived(EVENT_INFO_REQ), 0);

    // From a year back, so the archive's days are all inside the range.
    const int lastYear = Today().tm_year + 1900 - 1 - 2000;
    rig.window->OnListPicked(filter, filter->Fields().FieldOf(DateRangeFields::START, DateRangeFields::Part::Year),
                             lastYear);
    filter->SendEventTimeReq();
    auto* events = rig.Wait<CSearchEventDlg>(PageSlot::SearchEvent);
    ASSERT_NE(events, nullptr);
    const TimeRangeRequest all = rig.LastRange(EVENT_TIME_REQ);
    // With all three kind boxes ticked the mask is `0x07`. The end is fixed at 2037, month 11, day
    // 31, 23:59:59.
    EXPECT_EQ(all.kindBits, 0x07);
    EXPECT_EQ(all.channelMask, rig.window->m_dwChannelMask);
    EXPECT_EQ(all.end, emu::WallClockTime(2037, 11, 31, 23, 59, 59));
    const std::vector<std::uint8_t> answer =
        rig.emulator.GetArchive().EventAnswer(all.channelMask, 0x07, all.start, all.end);
    ASSERT_FALSE(answer.empty()) << "the archive holds events of the last days";
    const int kind = events->Kind();
    // The list shows only the entries of the page's current kind, while `Events()` holds every
    // record of the answer, at 24 bytes each.
    EXPECT_EQ(events->List().GetItemCount(), events->Events().CountOf(kind));
    EXPECT_EQ(events->Events().Count(), int(answer.size() / 24));

    // Back to the filter, Alarm unticked: kinds 0x06.
    events->OnPrev();
    filter = rig.Wait<CEventTimeFilterDlg>(PageSlot::EventFilter);
    ASSERT_NE(filter, nullptr);
    // The start year is picked again on the filter page before the second request.
    rig.window->OnListPicked(filter, filter->Fields().FieldOf(DateRangeFields::START, DateRangeFields::Part::Year),
                             lastYear);
    // Clicking at (7, 7) unticks kind box 0, which is Alarm, and clears bit `0x01`.
    SendClick(&filter->KindBox(0), QPoint(7, 7));
    filter->SendEventTimeReq();
    events = rig.Wait<CSearchEventDlg>(PageSlot::SearchEvent);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(rig.emulator.CountReceived(EVENT_TIME_REQ), 2);
    EXPECT_EQ(rig.LastRange(EVENT_TIME_REQ).kindBits, 0x06);
    EXPECT_EQ(events->Events().CountOf(EVENT_KIND_ALARM), 0);

    // Play the first event listed.
    ASSERT_GT(events->List().GetItemCount(), 0);
    events->List().SetItemState(0, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
    // `Find(kind, 0)` gives the event behind list row 0, the row selected above.
    const EventListItem* item = events->Events().Find(events->Kind(), 0);
    ASSERT_NE(item, nullptr);
    events->OnPlay();
    ASSERT_TRUE(nettest::WaitUntil([&] { return rig.emulator.CountReceived(PLAY_ON_REQ) == 1; }));
    const TimeRangeRequest play = rig.LastRange(PLAY_ON_REQ);
    EXPECT_EQ(play.kindBits, KindBitsForEvent(std::uint8_t(item->kind)));
    EXPECT_EQ(play.start, item->start);
    EXPECT_EQ(play.end, 0u) << "a 1.5 recorder takes an open end";
    EXPECT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); }));
}

TEST(SearchPagesOnTheWire, TheMainWindowsNoticeAndDateOrder)
{
    emu::EmulatorConfig config = viewertest::ViewerRig::Quiet();
    // With `archive` off, no month holds recordings.
    config.archive = false; // nothing recorded: the month request is refused with reason 83
    viewertest::ViewerRig rig(config);
    // Installs the window factory so that `OnRemoteSearch` opens a real remote search window.
    rig.env.windows.remoteSearch = MakeRemoteSearchWindow;
    ASSERT_TRUE(rig.StartLive());
    // Date format 2 makes the time bar show day, month, year; see the date check below.
    rig.viewer->m_settings.DateFormat = 2;
    CNetClient* client = rig.Client();
    bool checked = false;
    // `OnRemoteSearch` blocks until the window ends, so the steps are queued to run inside its
    // event loop. An `ASSERT` in them returns only from the lambda, which leaves `checked` false
    // for the check after the call.
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<CRemoteSearchDlg*>(client->GetWindowSlot(SLOT_SEARCH));
        ASSERT_NE(w, nullptr);
        auto* menu = static_cast<CSideMenu*>(w->SlotWindow(PageSlot::SearchMenu));
        ASSERT_NE(menu, nullptr);
        const std::size_t before = rig.notices.size();
        menu->OnButton(CSearchMenuDlg::BTN_CALENDAR);
        ASSERT_TRUE(PumpUntil([&] { return rig.notices.size() > before; })) << "no year holds recordings";
        // The refused month request must raise exactly one notice, with resource string 5069.
        EXPECT_EQ(rig.notices.size(), before + 1);
        EXPECT_EQ(QString::fromStdString(rig.notices.back()), platform::Resources::Instance().LoadString(5069));
        auto* cal = dynamic_cast<CSearchCalendarDlg*>(w->Page(PageSlot::SearchCalendar));
        ASSERT_NE(cal, nullptr);
        // With no recordings, the calendar's day buttons stay hidden.
        EXPECT_FALSE(cal->DayButton(0).isVisible());
        // The main window's date order.
        w->OpenSearchTimeBarPage(2015, 2, 4);
        auto* bar = dynamic_cast<CSearchTimeBarDlg*>(w->Page(PageSlot::SearchTimeBar));
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->DateText(), "05 - 03 - 2015");
        // Play closes the window, which lets `OnRemoteSearch` return.
        bar->OnPlay();
        checked = true;
    });
    rig.viewer->OnRemoteSearch(); // ends when Play closes the window
    EXPECT_TRUE(checked);
    // Once the window has ended, the client's search slot is empty again.
    EXPECT_EQ(client->GetWindowSlot(SLOT_SEARCH), nullptr);
    EXPECT_TRUE(rig.WaitReceived(PLAY_ON_REQ, 1));
}
