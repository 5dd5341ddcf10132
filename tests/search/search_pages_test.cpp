// The remote search pages in the search window over a fake connection: what
// each page shows, the requests its buttons send (recorded by the rig), the
// resume it leaves, and the window closing after a Play.
#include "SearchFixture.h"
#include "SearchRecordsMaker.h"
#include "platform/TestUtil.h"

#include "net/Protocol.h"
#include "platform/Resources.h"
#include "search/EventTimeFilterDlg.h"
#include "search/SearchCalendarDlg.h"
#include "search/SearchDateTimeDlg.h"
#include "search/SearchEventDlg.h"
#include "search/SearchTimeBarDlg.h"

#include <QImage>

#include <ctime>

using namespace searchtest;
using searchrec::At;
using searchrec::Span;
using searchrec::Year;

namespace {

// Today() gives a std::tm, whose tm_year counts years since 1900, so adding 1900 gives the
// four-digit year that the calendar label and the day request carry.
int ThisYear() { return Today().tm_year + 1900; }

// Walks the sent ids and their payloads, which line up by index, and parses every payload whose id
// matches into the same struct, so a later match overwrites an earlier one; with ids {A, B, A} the
// payload at index 2 is returned. If nothing matched, the default-constructed request comes back,
// and a payload that fails to parse is reported as a test failure.
TimeRangeRequest SentRange(const SearchRig& rig, int id)
{
    TimeRangeRequest r;
    // The last one sent.
    for (std::size_t i = 0; i < rig.sent.size(); ++i) {
        if (rig.sent[i] == id) {
            EXPECT_TRUE(TimeRangeRequest::Parse(rig.payloads[i].data(), rig.payloads[i].size(), r));
        }
    }
    return r;
}

} // namespace

TEST(SearchPages, CalendarAsksForThePressedDay)
{
    const int year = ThisYear();
    SearchRig rig;
    rig.Open();
    // The year's records mark 5 and 20 March, and the calendar counts months and days from 0. So
    // March is Month() 2, 5 March is DayButton(4) and 21 March, DayButton(5), has no data.
    rig.W().SetYearRecords({Year(year, {{3, 5}, {3, 20}})});
    rig.Post(WM_PLAY_MONTH_READY);
    auto* cal = Shown<CSearchCalendarDlg>(rig, PageSlot::SearchCalendar);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->YearLabel().GetWindowText(), QString::number(year));
    EXPECT_EQ(cal->Model().Month(), 2);
    EXPECT_EQ(cal->MonthButton(2).GetState(), 1);
    EXPECT_FALSE(cal->MonthButton(0).IsButtonEnabled());
    EXPECT_TRUE(cal->DayButton(4).m_bHasData);
    EXPECT_FALSE(cal->DayButton(5).m_bHasData);
    // March has 31 days, so the button at index 30 is shown.
    EXPECT_TRUE(cal->DayButton(30).isVisible());

    // The resume is set first so that the day request can be seen to clear it.
    rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_TIMEBAR));
    // Index 5 is 21 March, which has no record, so the press is ignored.
    cal->OnDayButton(5); // no recordings: nothing asked
    EXPECT_EQ(rig.Count(PLAY_INFO_DAY_REQ), 0);
    cal->OnDayButton(19);
    ASSERT_EQ(rig.Count(PLAY_INFO_DAY_REQ), 1);
    // The request goes back to counting from 1: button 19 becomes year, month 3, day 20.
    const auto want = DayRequest{std::uint32_t(year), 3, 20}.Build();
    EXPECT_EQ(rig.payloads.back(), std::vector<std::uint8_t>(want.begin(), want.end()));
    EXPECT_TRUE(rig.W().IsBusy());
    EXPECT_EQ(rig.client.Resume().valid, 0) << "a day request forgets the resume";
    // Day 5 has data, but the window is busy with the first request, so this press is dropped.
    cal->OnDayButton(4);
    EXPECT_EQ(rig.Count(PLAY_INFO_DAY_REQ), 1) << "nothing while the answer is awaited";

    // The day answer opens the time bar of the day pressed first.
    rig.W().SetSpanRecords({Span(0x1, 0x01, At(year, 3, 20, 6), At(year, 3, 20, 7))});
    // Only the answer to the pending request opens the bar, and the bar keeps the zero-based day
    // 19 of the press that was sent.
    rig.Post(WM_PLAY_DAY_READY);
    auto* bar = Shown<CSearchTimeBarDlg>(rig, PageSlot::SearchTimeBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Year(), year);
    EXPECT_EQ(bar->Month(), 2);
    EXPECT_EQ(bar->Day(), 19);
    EXPECT_FALSE(rig.W().IsBusy());
}

namespace {

// The time bar of 15 March 2024 for channels 1 and 2.
CSearchTimeBarDlg* OpenTimeBar(SearchRig& rig)
{
    // Mask 0x3 selects channels 1 and 2, and the span record covers 06:00 to 09:00 on the day
    // opened below.
    rig.W().m_dwChannelMask = 0x3;
    rig.W().SetSpanRecords({Span(0x7, 0x01, At(2024, 3, 15, 6), At(2024, 3, 15, 9))});
    // The page takes a zero-based month and day, so (2024, 2, 14) is 15 March, matching the
    // records. Pump lets the page be shown before Shown looks for it.
    rig.W().OpenSearchTimeBarPage(2024, 2, 14);
    Pump();
    return Shown<CSearchTimeBarDlg>(rig, PageSlot::SearchTimeBar);
}

// Both grabs are converted to RGB32 so that pixels compare as plain 0xAARRGGBB integers and the
// XOR checks below hold.
QImage Grab(QWidget* w)
{
    return w->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

} // namespace

TEST(SearchPages, TimeBarShowsTheDayAndItsLegend)
{
    SearchRig rig;
    rig.Open();
    CSearchTimeBarDlg* bar = OpenTimeBar(rig);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->DateText(), "2024 - 03 - 15");
    EXPECT_EQ(bar->TimeText(), "00 : 00 : 00");
    // With the whole day in view, the four axis labels step by six hours: 0, 6, 12, 18.
    for (int k = 0; k < 4; ++k)
        EXPECT_EQ(bar->AxisText(k), QString::number(6 * k));
    // Kind 4 has no place in the legend; kind 5 takes it.
    EXPECT_FALSE(bar->Swatch(4).isVisibleTo(bar));
    // Kind 5's swatch sits at the exact place the hidden kind 4 would take.
    EXPECT_EQ(bar->Swatch(5).geometry(), QRect(287, 363, 36, 8));
    // The swatch tooltips come from the resource string table.
    EXPECT_EQ(bar->SwatchTip(1), platform::Resources::Instance().LoadString(5130));
    EXPECT_EQ(bar->SwatchTip(5), platform::Resources::Instance().LoadString(5210));
    EXPECT_TRUE(bar->PlayButton().IsButtonEnabled());
}

TEST(SearchPages, TimeBarCursorAndZoomArePaintedAsState)
{
    SearchRig rig;
    rig.Open();
    CSearchTimeBarDlg* bar = OpenTimeBar(rig);
    ASSERT_NE(bar, nullptr);

    // The bar starts at x 113 and is 12 pixels an hour, which is 300 seconds a pixel: 113 + 5 × 12
    // = 173 is 05:00 and 185 is 06:00. The full day is then 288 pixels wide.
    SendClick(bar, QPoint(173, 300)); // 05:00:00
    EXPECT_EQ(bar->TimeText(), "05 : 00 : 00");
    const QImage at5 = Grab(bar);
    // Each Right key moves the cursor five minutes, so three presses go from 05:00 to 05:15.
    SendKey(bar, Qt::Key_Right);
    SendKey(bar, Qt::Key_Right);
    SendKey(bar, Qt::Key_Right);
    EXPECT_EQ(bar->TimeText(), "05 : 15 : 00");
    SendClick(bar, QPoint(185, 300)); // 06:00:00
    EXPECT_EQ(bar->TimeText(), "06 : 00 : 00");
    const QImage at6 = Grab(bar);
    EXPECT_EQ(Grab(bar), at6) << "a repaint draws the same picture";
    // The cursor inverts what lies under it with cyan.
    EXPECT_EQ(at6.pixel(185, 300), at5.pixel(185, 300) ^ 0x0000FFFFu);

    // A drag draws a band (red, inverted), and its release zooms into it.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(150, 200));
    // The move carries the left button in its button state. That is what makes it a drag from x
    // 150 rather than a hover.
    SendMouse(bar, QEvent::MouseMove, QPoint(200, 200), Qt::NoButton, Qt::LeftButton);
    int left = 0, right = 0;
    ASSERT_TRUE(bar->RubberBand(&left, &right));
    EXPECT_EQ(left, 150);
    EXPECT_EQ(right, 200);
    const QImage band = Grab(bar);
    // Every pixel the band changed must differ from the plain picture only in the red channel.
    int inverted = 0;
    for (int y = 0; y < band.height(); ++y)
        for (int x = 0; x < band.width(); ++x)
            if (band.pixel(x, y) != at6.pixel(x, y)) {
                EXPECT_EQ(band.pixel(x, y) ^ at6.pixel(x, y), 0x00FF0000u) << x << "," << y;
                ++inverted;
            }
    // More than 576 changed pixels shows that a filled band was drawn, not just an edge.
    EXPECT_GT(inverted, 2 * 288);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 200));
    // Releasing ends the band and zooms to the dragged pixels at 300 seconds each: (150 − 113) ×
    // 300 = 11100 and (200 − 113) × 300 = 26100 seconds into the day.
    EXPECT_FALSE(bar->RubberBand(&left, &right));
    EXPECT_EQ(bar->View().ViewStart(), 11100);
    EXPECT_EQ(bar->View().ViewEnd(), 26100);
    // 11100 seconds is 3 hours 5 minutes, the first axis label of the zoomed view.
    EXPECT_EQ(bar->AxisText(0), "3:5");

    // The wheel moves the view one pixel's worth; the right button doubles it.
    QWheelEvent wheel(QPointF(200, 200), bar->mapToGlobal(QPointF(200, 200)), QPoint(), QPoint(0, 120),
                      Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    // The view now spans 15000 seconds over 288 pixels, about 52 seconds a pixel, so one wheel
    // step moves the start from 11100 to 11152.
    QApplication::sendEvent(bar, &wheel);
    EXPECT_EQ(bar->View().ViewStart(), 11152);
    // A right click doubles the span from 15000 to 30000 seconds.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 200), Qt::RightButton);
    EXPECT_EQ(bar->View().ViewEnd() - bar->View().ViewStart(), 30000);

    // A press outside the bar area starts no drag.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(50, 200));
    // x 50 lies left of the bar's origin at 113, so no band starts and the release leaves the zoom
    // as it was.
    SendMouse(bar, QEvent::MouseMove, QPoint(250, 200), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(bar->RubberBand(&left, &right));
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(250, 200));
    EXPECT_EQ(bar->View().ViewEnd() - bar->View().ViewStart(), 30000);
}

TEST(SearchPages, TimeBarPlayRequestsAndCloses)
{
    SearchRig rig;
    rig.Open();
    {
        // The answer copies are shared with the client and guarded by m_answerLock. The last year
        // and span answers set here are what Play keeps as resume copies, as checked below.
        std::lock_guard<std::mutex> lock(rig.client.m_answerLock);
        const MonthInfoRecord year = Year(2024, {{3, 15}});
        const DaySpanRecord span = Span(0x1, 0x1, At(2024, 3, 15, 6), At(2024, 3, 15, 9));
        rig.client.m_answerCopies.ReplaceLastYearRecords(&year, 1);
        rig.client.m_answerCopies.ReplaceLastSpanRecords(&span, 1);
    }
    CSearchTimeBarDlg* bar = OpenTimeBar(rig);
    ASSERT_NE(bar, nullptr);
    // The picked time is shown at once and becomes the start of the request.
    bar->SetPickedTime(1, 13, 5, 9);
    EXPECT_EQ(bar->TimeText(), "13 : 05 : 09");
    bar->OnPlay();
    ASSERT_EQ(rig.Count(PLAY_ON_REQ), 1);
    const TimeRangeRequest r = SentRange(rig, PLAY_ON_REQ);
    EXPECT_EQ(r.channelMask, 0x3u);
    // No kind bits and an end of 0 show a time-bar play without a kind filter or an end time. The
    // mask is the window's 0x3.
    EXPECT_EQ(r.kindBits, 0);
    EXPECT_EQ(r.start, At(2024, 3, 15, 13, 5, 9));
    EXPECT_EQ(r.end, 0u);
    const SearchResumeState resume = rig.client.Resume();
    EXPECT_EQ(resume.valid, 1);
    EXPECT_EQ(resume.fromLog, 0);
    EXPECT_EQ(resume.searchPage, SEARCH_PAGE_TIMEBAR);
    EXPECT_EQ(resume.startTime, r.start);
    EXPECT_EQ(resume.channelMask, 0x3u);
    // Play also records a resume for the time bar with the played start, and keeps one year and
    // one span answer to reopen from.
    EXPECT_TRUE(rig.client.m_bPlayRequested.load());
    {
        std::lock_guard<std::mutex> lock(rig.client.m_answerLock);
        EXPECT_EQ(rig.client.m_answerCopies.m_nResumeYearRecords, 1);
        EXPECT_EQ(rig.client.m_answerCopies.m_nResumeSpanRecords, 1);
    }
    // A page sends only one play request, so the second press sends nothing.
    bar->OnPlay();
    EXPECT_EQ(rig.Count(PLAY_ON_REQ), 1) << "one request per page";
    // The window hides itself after a Play, so the loop waits for that.
    EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
}

TEST(SearchPages, TimeBarReopenedForAResumeAndBack)
{
    SearchRig rig;
    // The resume's start time is what the reopened bar shows as its picked time.
    rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_TIMEBAR, At(2024, 3, 15, 13, 5, 9)));
    rig.Open();
    CSearchTimeBarDlg* bar = OpenTimeBar(rig);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->TimeText(), "13 : 05 : 09");
    // Back needs year records to draw the calendar. With them set, it goes back without asking the
    // recorder.
    rig.W().SetYearRecords({Year(2024, {{3, 15}})});
    bar->OnBack();
    Pump();
    auto* cal = Shown<CSearchCalendarDlg>(rig, PageSlot::SearchCalendar);
    ASSERT_NE(cal, nullptr);
    // Going back removes the time bar page from its slot.
    EXPECT_EQ(rig.W().Page(PageSlot::SearchTimeBar), nullptr);
    EXPECT_EQ(rig.sent.size(), 0u) << "no request to go back";
}

TEST(SearchPages, DateTimePagePlaysFromItsFields)
{
    // The ver11 flag adds end fields to the page and shifts the start fields from 792 to 796.
    // Label 803 exists only with ver11.
    for (bool ver11 : {false, true}) {
        SearchRig rig;
        rig.client.m_bVer11 = ver11;
        rig.Open();
        auto* page = Shown<CSearchDateTimeDlg>(rig, PageSlot::SearchDateTime);
        ASSERT_NE(page, nullptr) << ver11;
        EXPECT_EQ(page->HasEnd(), ver11);
        const std::tm today = Today();
        const int startField = ver11 ? 796 : 792;
        // Start labels are filled with today's date: year as "%04d." and month as "%02d.".
        EXPECT_EQ(page->Label(startField).GetWindowText(), QString::asprintf("%04d.", today.tm_year + 1900));
        EXPECT_EQ(page->Label(startField + 1).GetWindowText(), QString::asprintf("%02d.", today.tm_mon + 1));
        EXPECT_EQ(page->Label(803).isVisibleTo(page), ver11);

        // A caption opens nothing; a field opens its list.
        SendClick(&page->Label(790), QPoint(5, 5));
        EXPECT_EQ(rig.W().SlotWindow(PageSlot::ListPicker), nullptr);
        SendClick(&page->Label(startField + 1), QPoint(5, 5));
        EXPECT_NE(rig.W().SlotWindow(PageSlot::ListPicker), nullptr);
        // The pickers are closed, and the pump removes them before the values are set by calling
        // the handlers directly.
        rig.W().ClosePickers();
        Pump();

        if (ver11) {
            // The list index is added to 2000 for a year. The end defaults to 2037, and an end
            // before today's start is refused, leaving "2037.".
            rig.W().OnListPicked(page, 4, 14); // an end in 2014, before the start: refused
            EXPECT_EQ(page->Label(800).GetWindowText(), "2037.");
            rig.W().OnListPicked(page, 4, 36); // 2036 is taken
            EXPECT_EQ(page->Label(800).GetWindowText(), "2036.");
        }
        // The time field index is 3 on the ver11 layout and 0 otherwise. Both show the picked time
        // as "01 : 02 : 03".
        rig.W().OnTimePicked(page, ver11 ? 3 : 0, 1, 2, 3);
        EXPECT_EQ(page->Label(ver11 ? 799 : 795).GetWindowText(), "01 : 02 : 03");

        page->OnPlay();
        ASSERT_EQ(rig.Count(PLAY_ON_REQ), 1) << ver11;
        const TimeRangeRequest r = SentRange(rig, PLAY_ON_REQ);
        // A date-and-time play asks for every kind bit from 0x01 to 0x20 on the window's channels.
        EXPECT_EQ(r.kindBits, 0x3F);
        EXPECT_EQ(r.channelMask, rig.W().m_dwChannelMask);
        EXPECT_EQ(r.start, At(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday, 1, 2, 3));
        // Only the ver11 page sends an end, here the picked year 2036 at its default 31 December
        // 23:59:59. Without ver11 the end is 0.
        EXPECT_EQ(r.end, ver11 ? At(2036, 12, 31, 23, 59, 59) : 0u);
        EXPECT_EQ(rig.client.Resume().searchPage, SEARCH_PAGE_DATETIME);
        EXPECT_EQ(rig.client.Resume().valid, 1);
        EXPECT_TRUE(rig.client.m_bPlayRequested.load());
        EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    }
}

TEST(SearchPages, EventFilterAsksForTheKindsTicked)
{
    SearchRig rig;
    // Minor version 5 gives the Event button a filter page first, and the pump lets it show. A
    // version without it goes straight to the list.
    rig.client.m_hello.product_minor_ver = 5;
    rig.client.SetResume(ResumeFrom(0, SEARCH_PAGE_DATETIME));
    rig.Open();
    rig.Menu(PageSlot::SearchMenu)->OnButton(CSearchMenuDlg::BTN_EVENT);
    Pump();
    auto* filter = Shown<CEventTimeFilterDlg>(rig, PageSlot::EventFilter);
    ASSERT_NE(filter, nullptr);
    // Opening the filter asks nothing; only SendEventTimeReq does.
    EXPECT_EQ(rig.Count(EVENT_INFO_REQ), 0);
    EXPECT_FALSE(filter->KindBox(2).isVisibleTo(filter)) << "Audio cannot be changed";
    // Boxes 0 and 1 start ticked, and the hidden Audio box 2 is ticked as well, so the first
    // request carries 0x07.
    EXPECT_TRUE(filter->KindBox(0).IsChecked());

    filter->SendEventTimeReq();
    ASSERT_EQ(rig.Count(EVENT_TIME_REQ), 1);
    TimeRangeRequest r = SentRange(rig, EVENT_TIME_REQ);
    const std::tm today = Today();
    EXPECT_EQ(r.kindBits, 0x07);
    // The range runs from today's midnight to the last second of 2037.
    EXPECT_EQ(r.start, At(today.tm_year + 1900, today.tm_mon + 1, today.tm_mday));
    EXPECT_EQ(r.end, At(2037, 12, 31, 23, 59, 59));
    EXPECT_TRUE(rig.W().IsBusy());
    // Sending drops the date-and-time resume set before opening.
    EXPECT_EQ(rig.client.Resume().valid, 0);
    filter->SendEventTimeReq();
    EXPECT_EQ(rig.Count(EVENT_TIME_REQ), 1) << "no second request while the first is answered";

    // Clearing busy stands in for the answer, so the next request can go. Unticking box 0 clears
    // bit 0: 0x07 becomes 6.
    rig.W().SetBusy(false);
    SendClick(&filter->KindBox(0), QPoint(7, 7));
    EXPECT_EQ(filter->KindMask(), 6);
    filter->SendEventTimeReq();
    EXPECT_EQ(SentRange(rig, EVENT_TIME_REQ).kindBits, 0x06);
    // Unticking box 1 as well leaves only the Audio bit, 0x04. The click sends nothing, so busy is
    // cleared after it.
    SendClick(&filter->KindBox(1), QPoint(7, 7));
    rig.W().SetBusy(false);
    filter->SendEventTimeReq();
    EXPECT_EQ(SentRange(rig, EVENT_TIME_REQ).kindBits, 0x04);

    // The answer opens the event list.
    rig.W().SetSpanRecords({Span(0x1, EVENT_KIND_ALARM, 100, 200)});
    // The event list answer replaces the filter page with the event list.
    rig.Post(WM_EVENT_LIST_READY);
    EXPECT_NE(Shown<CSearchEventDlg>(rig, PageSlot::SearchEvent), nullptr);
    EXPECT_EQ(rig.W().Page(PageSlot::EventFilter), nullptr);
}

TEST(SearchPages, EventListListsAKindAndPlaysAnEvent)
{
    for (bool ver11 : {false, true}) {
        SearchRig rig;
        rig.client.m_bVer11 = ver11;
        rig.Open();
        const std::uint32_t t = At(2015, 3, 5, 13, 5, 9);
        rig.W().m_dwChannelMask = 0xF;
        // Three kinds arrive: two Motion spans, one of kind 9, which is in no list here, and one
        // Audio span.
        rig.W().SetSpanRecords({Span(0x1, EVENT_KIND_MOTION, t, t + 60), Span(0x2, 9, t, t + 60),
                                Span(0x5, EVENT_KIND_MOTION, t + 100, t + 160),
                                Span(0x8, EVENT_KIND_AUDIO, t + 200, t + 260)});
        rig.Post(WM_EVENT_LIST_READY);
        auto* page = Shown<CSearchEventDlg>(rig, PageSlot::SearchEvent);
        ASSERT_NE(page, nullptr);
        // With no Alarm events the page opens on Motion, the kind button at index 1.
        EXPECT_EQ(page->Kind(), EVENT_KIND_MOTION) << "no alarm events: Motion first";
        EXPECT_EQ(page->KindButton(1).GetState(), 1);
        ASSERT_EQ(page->List().GetItemCount(), 2);
        // Row 1 is the second Motion span, t + 100 seconds: 13:05:09 + 100 s is 13:06:49. Its mask
        // 0x5 shows as channels "01 03 ".
        EXPECT_EQ(page->List().GetItemText(1, 0), "2015-03-05 13:06:49");
        EXPECT_EQ(page->List().GetItemText(1, 2), "01 03 ");
        // Play stays disabled until a row is selected.
        EXPECT_FALSE(page->PlayButton().IsButtonEnabled());
        EXPECT_FALSE(page->PrevButton().isVisibleTo(page)) << "version 1.2 has no filter page";

        page->List().SetItemState(1, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                  platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
        EXPECT_EQ(page->Selected(), 1);
        EXPECT_TRUE(page->PlayButton().IsButtonEnabled());
        // Switching kind clears the selection and refills the list with the single Audio span.
        page->OnAudio();
        EXPECT_EQ(page->Selected(), -1);
        EXPECT_FALSE(page->PlayButton().IsButtonEnabled());
        ASSERT_EQ(page->List().GetItemCount(), 1);
        page->List().SetItemState(0, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                  platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
        page->OnPlay();
        ASSERT_EQ(rig.Count(PLAY_ON_REQ), 1);
        const TimeRangeRequest r = SentRange(rig, PLAY_ON_REQ);
        // The request carries the window's mask, not the event's 0x8. The kind bit 0x10 is
        // Audio's.
        EXPECT_EQ(r.channelMask, 0xFu);
        EXPECT_EQ(r.kindBits, 0x10);
        EXPECT_EQ(r.start, t + 200);
        // The ver11 version sends no end; the other sends the event's own end, t + 260.
        EXPECT_EQ(r.end, ver11 ? 0u : t + 260);
        const SearchResumeState resume = rig.client.Resume();
        EXPECT_EQ(resume.searchPage, SEARCH_PAGE_EVENTS);
        // Audio is stored as kind index 2, the value a resume needs to reopen on Audio.
        EXPECT_EQ(resume.eventKind, 2);
        EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    }
}

TEST(SearchPages, EventListReopensOnTheKindPlayed)
{
    SearchRig rig;
    SearchResumeState audio = ResumeFrom(0, SEARCH_PAGE_EVENTS);
    audio.eventKind = 2;
    rig.client.SetResume(audio);
    {
        std::lock_guard<std::mutex> lock(rig.client.m_answerLock);
        const DaySpanRecord events[2] = {Span(0x1, EVENT_KIND_ALARM, 10, 20), Span(0x1, EVENT_KIND_AUDIO, 30, 40)};
        // The kept answer holds one Alarm and one Audio event. KeepResumeCopies turns the last
        // answer into the copy a resume reopens from.
        rig.client.m_answerCopies.ReplaceLastSpanRecords(events, 2);
        rig.client.m_answerCopies.KeepResumeCopies();
    }
    rig.client.m_hello.product_minor_ver = 5;
    rig.Open();
    auto* page = Shown<CSearchEventDlg>(rig, PageSlot::SearchEvent);
    ASSERT_NE(page, nullptr);
    // The resume's kind 2 makes the page open on Audio even though an Alarm event exists.
    EXPECT_EQ(page->Kind(), EVENT_KIND_AUDIO);
    EXPECT_EQ(page->List().GetItemCount(), 1);
    EXPECT_TRUE(rig.sent.empty()) << "reopened from the kept events";
    // Minor version 5 has a filter page, so Prev is shown and leads back to it.
    EXPECT_TRUE(page->PrevButton().isVisibleTo(page));
    page->OnPrev();
    Pump();
    EXPECT_NE(Shown<CEventTimeFilterDlg>(rig, PageSlot::EventFilter), nullptr);
}
