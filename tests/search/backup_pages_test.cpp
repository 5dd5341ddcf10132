// The backup pages in the search window over a fake connection: what each
// page shows, the size and data requests its buttons send (recorded by the
// rig), the size answer with the disk's room, the writer and the transfer
// started, and the window closing after a Backup.
#include "SearchFixture.h"
#include "SearchRecordsMaker.h"
#include "platform/TestUtil.h"
#include "support/ScopedTimeZone.h"

#include "net/Protocol.h"
#include "search/BackupCalendarDlg.h"
#include "search/BackupDateTimeDlg.h"
#include "search/BackupEventDlg.h"
#include "search/BackupTimeBarDlg.h"

#include <QImage>

#include <cstdlib>
#include <ctime>

using namespace searchtest;
using searchrec::At;
using searchrec::Span;
using searchrec::Year;

namespace {

// The requests of one id in the order sent.
std::vector<std::vector<std::uint8_t>> Sent(const SearchRig& rig, int id)
{
    // Walks rig.sent and rig.payloads index by index, so the two must stay the same length. The id
    // at i picks out the payload at i, and requests with other ids are skipped, so the sending
    // order among one id is kept.
    std::vector<std::vector<std::uint8_t>> out;
    for (std::size_t i = 0; i < rig.sent.size(); ++i)
        if (rig.sent[i] == id)
            out.push_back(rig.payloads[i]);
    return out;
}

// Copies whatever Build returns into a vector, so it compares directly with the payloads that Sent
// collects.
std::vector<std::uint8_t> Bytes(const TimeRangeRequest& r)
{
    const auto b = r.Build();
    return {b.begin(), b.end()};
}

// Only the mask, the kind bits and the two times are set; every other field keeps its default. The
// expected bytes then differ from the page's request only where these four do.
TimeRangeRequest Range(std::uint32_t mask, std::uint8_t kinds, std::uint32_t start, std::uint32_t end)
{
    TimeRangeRequest r;
    r.channelMask = mask;
    r.kindBits = kinds;
    r.start = start;
    r.end = end;
    return r;
}

// The size answer as the connection delivers it: busy cleared, the size posted.
void Answer(SearchRig& rig, std::uint32_t sizeKB)
{
    rig.W().SetBusy(false);
    rig.W().ShowBackupSize(sizeKB);
    // Runs the queued events so the page has taken in the answer before the caller checks its
    // fields.
    Pump();
}

CBackupTimeBarDlg* OpenTimeBar(SearchRig& rig, std::vector<DaySpanRecord> spans)
{
    // The tab is chosen first and the spans are set before the page opens, so the time bar drawn
    // next has the day's records to show.
    rig.W().OnBackupTab();
    rig.W().SetSpanRecords(std::move(spans));
    rig.W().OpenBackupTimeBarPage(2024, 2, 14); // 15 March 2024
    Pump();
    return Shown<CBackupTimeBarDlg>(rig, PageSlot::BackupTimeBar);
}

} // namespace

TEST(BackupPages, DateTimeSizesAndStartsADownload)
{
    ScopedTimeZone utc("UTC"); // the date fields compare the start and the end as local times
    SearchRig rig;
    rig.Open();
    rig.W().OnBackupTab();
    auto* page = Shown<CBackupDateTimeDlg>(rig, PageSlot::BackupDateTime);
    ASSERT_NE(page, nullptr);
    const std::tm today = Today();
    // The page opens on today, from 00:00:00 to 23:59:59. The date labels carry a trailing dot.
    EXPECT_EQ(page->Label(796).GetWindowText(), QString::asprintf("%04d.", today.tm_year + 1900));
    EXPECT_EQ(page->Label(802).GetWindowText(), QString::asprintf("%02d.", today.tm_mday));
    EXPECT_EQ(page->Label(799).GetWindowText(), "00 : 00 : 00");
    EXPECT_EQ(page->Label(803).GetWindowText(), "23 : 59 : 59");
    // Calculate is on and Backup is off until a size has been answered.
    EXPECT_TRUE(page->CalculateButton().IsButtonEnabled());
    EXPECT_FALSE(page->BackupButton().IsButtonEnabled());

    const int y = today.tm_year + 1900, m = today.tm_mon + 1, d = today.tm_mday;
    // All channels (0xFFFF) and kind bits 0x3F over today's whole day. Under UTC, At gives the
    // same seconds the page reads from its local-time fields.
    const std::vector<std::uint8_t> wanted = Bytes(Range(0xFFFF, 0x3F, At(y, m, d), At(y, m, d, 23, 59, 59)));
    page->OnCalculate();
    // Exactly one size request goes out, with those bytes.
    ASSERT_EQ(Sent(rig, TRANS_ON_REQ), std::vector<std::vector<std::uint8_t>>{wanted});
    EXPECT_TRUE(rig.W().IsBusy());
    EXPECT_FALSE(page->CalculateButton().IsButtonEnabled());
    // A click on a date label would open a picker, but while busy the picker slot stays empty.
    SendClick(&page->Label(797), QPoint(5, 5));
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::ListPicker), nullptr) << "no picker while the size is awaited";

    // 1023 KB is below 1024, so the size stays in KByte.
    Answer(rig, 1023);
    EXPECT_EQ(page->SizeField().GetWindowText(), "1023 KByte");
    EXPECT_FALSE(page->CalculateButton().IsButtonEnabled());
    EXPECT_TRUE(page->BackupButton().IsButtonEnabled());

    // An end equal to the start is refused; the stretch must be sized anew all the same.
    rig.W().OnTimePicked(page, DateRangeFields::FIELD_END_TIME, 0, 0, 0);
    // 00:00:00 would equal today's start, so the end label keeps 23:59:59. The pick still clears
    // the size and turns Calculate back on.
    EXPECT_EQ(page->Label(803).GetWindowText(), "23 : 59 : 59");
    EXPECT_TRUE(page->SizeField().GetWindowText().isEmpty());
    EXPECT_TRUE(page->CalculateButton().IsButtonEnabled());
    EXPECT_FALSE(page->BackupButton().IsButtonEnabled());

    // One megabyte short of the 100 that must stay free: the notice's figures, nothing to back up.
    rig.diskFreeMB = 599;
    page->OnCalculate();
    // 512000 KB is 500 MB. With 599 MB free and 100 to be kept, only 499 are available, so the
    // field stays empty. The notice gets 500 needed, 499 available and 599 - 500 = 99 spare.
    Answer(rig, 512000);
    EXPECT_TRUE(page->SizeField().GetWindowText().isEmpty());
    EXPECT_FALSE(page->BackupButton().IsButtonEnabled());
    EXPECT_EQ(rig.client.m_dwNeededSize.load(), 500u);
    EXPECT_EQ(rig.client.m_dwAvailableSize.load(), 499u);
    EXPECT_EQ(rig.W().m_nSpareMB.load(), 99);

    rig.diskFreeMB = 100000;
    page->OnCalculate();
    // 2047 / 1024 truncates to 1, hence "1 MByte".
    Answer(rig, 2047);
    EXPECT_EQ(page->SizeField().GetWindowText(), "1 MByte");
    // A 150-character name reaches the writer cut to 100 characters.
    rig.fileName = QString(150, QChar('b'));
    page->OnBackup();
    EXPECT_EQ(rig.fileNamePrompts, 1);
    ASSERT_EQ(rig.writers.size(), 1u);
    EXPECT_EQ(rig.writers[0].totalKB, 2047);
    EXPECT_EQ(rig.writers[0].baseName, std::string(100, 'b'));
    // Starting the download fills the backup media slot, sets the transfer flag and sends a data
    // request with the same bytes as the size request.
    EXPECT_NE(rig.client.GetMediaSlot(SLOT_BACKUP), nullptr);
    EXPECT_TRUE(rig.client.m_bTransfer.load());
    EXPECT_EQ(Sent(rig, TRANS_DATA_REQ), std::vector<std::vector<std::uint8_t>>{wanted});
    EXPECT_FALSE(rig.W().IsBusy());
    EXPECT_FALSE(page->BackupButton().IsButtonEnabled()) << "one download per press";
    // The window hides after a Backup press; PumpUntil runs events until it does.
    EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    // The slot the download filled is emptied before the rig is destroyed.
    rig.client.SetMediaSlot(SLOT_BACKUP, nullptr);
}

TEST(BackupPages, DatePicksKeepTheOrderAndClampTheDay)
{
    ScopedTimeZone utc("UTC"); // the date fields compare the start and the end as local times
    SearchRig rig;
    rig.Open();
    rig.W().OnBackupTab();
    auto* page = Shown<CBackupDateTimeDlg>(rig, PageSlot::BackupDateTime);
    ASSERT_NE(page, nullptr);
    // 1 January 2016 to 31 March 2016 (fields 0-2 the start's year, month,
    // day; 4-6 the end's; list indexes from 2000, January, the 1st).
    for (auto [field, index] : {std::pair{0, 16}, {1, 0}, {2, 0}, {4, 16}, {5, 2}, {6, 30}})
        rig.W().OnListPicked(page, field, index);
    ASSERT_EQ(page->Label(802).GetWindowText(), "31.");
    // Moving the end to February of 2016, a leap year, clamps day 31 to 29.
    rig.W().OnListPicked(page, 5, 1); // February of a leap year
    EXPECT_EQ(page->Label(801).GetWindowText(), "02.");
    EXPECT_EQ(page->Label(802).GetWindowText(), "29.");
    // The start year moves first, so an end year of 2015 is not before the start. Then 2015 is not
    // a leap year, and the 29th drops to 28.
    rig.W().OnListPicked(page, 0, 15);
    rig.W().OnListPicked(page, 4, 15); // the same in 2015
    EXPECT_EQ(page->Label(800).GetWindowText(), "2015.");
    EXPECT_EQ(page->Label(802).GetWindowText(), "28.");
    // 2014 would put the end before the start, so the end year stays 2015.
    rig.W().OnListPicked(page, 4, 14); // an end before the start
    EXPECT_EQ(page->Label(800).GetWindowText(), "2015.");
}

TEST(BackupPages, DownloadWithoutAConnectionSendsNothing)
{
    // Both ways the outcome is the same: no writer, no data request, no transfer, and the window
    // still closes. The only difference is whether the name prompt appeared first.
    for (bool dropDuringPrompt : {false, true}) {
        SCOPED_TRACE(dropDuringPrompt ? "the connection goes while the prompt is open" : "no connection");
        SearchRig rig;
        rig.Open();
        rig.W().OnBackupTab();
        auto* page = Shown<CBackupDateTimeDlg>(rig, PageSlot::BackupDateTime);
        ASSERT_NE(page, nullptr);
        page->OnCalculate();
        Answer(rig, 4096);
        ASSERT_TRUE(page->BackupButton().IsButtonEnabled());
        if (dropDuringPrompt)
            rig.duringPrompt = [&] { rig.connected = false; };
        else
            rig.connected = false;
        page->OnBackup();
        EXPECT_EQ(rig.fileNamePrompts, dropDuringPrompt ? 1 : 0);
        EXPECT_TRUE(rig.writers.empty());
        EXPECT_TRUE(Sent(rig, TRANS_DATA_REQ).empty());
        EXPECT_FALSE(rig.client.m_bTransfer.load());
        EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    }
}

TEST(BackupPages, CalendarAsksForTheDaysSpansAndOpensTheTimeBar)
{
    SearchRig rig;
    rig.Open();
    rig.W().OnBackupTab();
    // The year record of 2015 flags 1 and 31 March.
    rig.W().SetYearRecords({Year(2015, {{3, 1}, {3, 31}})});
    rig.Menu(PageSlot::BackupMenu)->OnButton(CBackupMenuDlg::BTN_CALENDAR);
    // When the months are ready, the calendar opens on March, which is 2 when counted from 0.
    rig.Post(WM_TRANS_MONTH_READY);
    auto* cal = Shown<CBackupCalendarDlg>(rig, PageSlot::BackupCalendar);
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Model().Year(), 2015);
    EXPECT_EQ(cal->Model().Month(), 2);
    // Buttons are 52 by 25 on a 57 by 30 pitch. 31 March is a Tuesday, two columns right of
    // Sunday, and in the fifth row, so x = 4 + 2*57 = 118 and y = 107 + 4*30 = 227.
    EXPECT_EQ(cal->DayButton(0).geometry(), QRect(4, 107, 52, 25));   // a Sunday
    EXPECT_EQ(cal->DayButton(30).geometry(), QRect(118, 227, 52, 25)); // a Tuesday

    // Index 1 is 2 March, which has no flag, so nothing is asked.
    cal->OnDayButton(1); // no recordings on 2 March
    EXPECT_TRUE(Sent(rig, TRANS_INFO_DAY_REQ).empty());
    rig.W().SetSpanRecords({Span(0x1, 0x1, 1, 2)});
    cal->OnDayButton(30);
    // The day request names 2015 (0x07DF), month 3 and day 31 (0x1F), with months and days counted
    // from 1.
    ASSERT_EQ(Sent(rig, TRANS_INFO_DAY_REQ),
              (std::vector<std::vector<std::uint8_t>>{{0x00, 0x00, 0x07, 0xDF, 0x03, 0x1F, 0x00, 0x00}}));
    EXPECT_TRUE(rig.W().IsBusy());
    EXPECT_TRUE(rig.W().SpanRecords().empty()) << "the spans of the day before go with the request";
    // Only the transfer-side day request is used here; the playback one is never sent.
    EXPECT_EQ(rig.Count(PLAY_INFO_DAY_REQ), 0);

    // Spans for the day arrive before the ready message, which clears busy and opens the time bar
    // on the pressed day.
    rig.W().SetSpanRecords({Span(0x1, 0x1, At(2015, 3, 31, 6), At(2015, 3, 31, 7))});
    rig.Post(WM_TRANS_DAY_READY);
    EXPECT_FALSE(rig.W().IsBusy());
    auto* bar = Shown<CBackupTimeBarDlg>(rig, PageSlot::BackupTimeBar);
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->Year(), 2015);
    EXPECT_EQ(bar->Month(), 2);
    EXPECT_EQ(bar->Day(), 30);
    EXPECT_EQ(bar->DateText(), "2015 - 03 - 31");
    EXPECT_EQ(bar->StartText(), "00 : 00 : 00");
    EXPECT_EQ(bar->EndText(), "23 : 59 : 59");
    // Box 0 starts ticked and box 1 does not.
    EXPECT_TRUE(bar->TickBox(0).IsChecked());
    EXPECT_FALSE(bar->TickBox(1).IsChecked());
    EXPECT_TRUE(bar->CalculateButton().IsButtonEnabled());
    EXPECT_FALSE(bar->BackupButton().IsButtonEnabled());
    EXPECT_TRUE(bar->PrevButton().isVisibleTo(bar));

    // Going back is measured by the count of sent requests, which must not change.
    const std::size_t before = rig.sent.size();
    bar->OnPrev();
    Pump();
    EXPECT_NE(Shown<CBackupCalendarDlg>(rig, PageSlot::BackupCalendar), nullptr);
    EXPECT_EQ(rig.W().Page(PageSlot::BackupTimeBar), nullptr);
    EXPECT_EQ(rig.sent.size(), before) << "no request to go back";
}

TEST(BackupPages, TimeBarCursorsZoomSizeAndBackup)
{
    SearchRig rig;
    rig.Open();
    // Channel 1 from 10:30 to 11:00.
    CBackupTimeBarDlg* bar = OpenTimeBar(rig, {Span(0x1, 0x1, At(2024, 3, 15, 10, 30), At(2024, 3, 15, 11))});
    ASSERT_NE(bar, nullptr);
    // The whole day's axis labels step in hours.
    EXPECT_EQ(bar->AxisText(1), "6");

    // From the clicks that follow, x = 113 is 00:00 and each hour is 12 px wide. So 233 is 10:00
    // and 257 is 12:00.
    SendClick(bar, QPoint(233, 100)); // the start cursor to 10:00
    EXPECT_EQ(bar->StartText(), "10 : 00 : 00");
    // Ticking box 1 unticks box 0, and the next click moves the end cursor instead of the start
    // cursor.
    SendClick(&bar->TickBox(1), QPoint(5, 5));
    EXPECT_TRUE(bar->TickBox(1).IsChecked());
    EXPECT_FALSE(bar->TickBox(0).IsChecked());
    SendClick(bar, QPoint(257, 100)); // the end cursor to 12:00
    EXPECT_EQ(bar->EndText(), "12 : 00 : 00");
    SendClick(bar, QPoint(200, 100)); // an end before the start is refused
    EXPECT_EQ(bar->EndText(), "12 : 00 : 00");

    // Offscreen paint probe: the cursor lines, the stretch between them and the bar.
    const QImage shot = bar->grab().toImage();
    const int startX = bar->View().StartX(), endX = bar->View().EndX();
    const int barX = bar->View().XOf(3600 * 10 + 2700), emptyX = bar->View().XOf(3600 * 11 + 1800);
    EXPECT_NE(shot.pixel(startX, 200), shot.pixel(startX + 3, 200)) << "the start cursor";
    EXPECT_NE(shot.pixel(endX, 200), shot.pixel(endX - 3, 200)) << "the end cursor";
    EXPECT_NE(shot.pixel(startX + 3, 200), shot.pixel(startX - 3, 200)) << "the stretch is highlighted";
    EXPECT_NE(shot.pixel(barX, 80), shot.pixel(emptyX, 80)) << "channel 1's bar";
    EXPECT_EQ(shot.pixel(barX, 98), shot.pixel(emptyX, 98)) << "no bar on channel 2";

    // A drag from 113 to 125 zooms into the first hour; no cursor moves.
    SendMouse(bar, QEvent::MouseButtonPress, QPoint(113, 100));
    SendMouse(bar, QEvent::MouseMove, QPoint(125, 100), Qt::LeftButton, Qt::LeftButton);
    int left = 0, right = 0;
    ASSERT_TRUE(bar->RubberBand(&left, &right));
    EXPECT_EQ(left, 113);
    EXPECT_EQ(right, 125);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(125, 100));
    EXPECT_FALSE(bar->RubberBand(&left, &right));
    EXPECT_EQ(bar->AxisText(1), "0:14:24");
    EXPECT_EQ(bar->StartText(), "10 : 00 : 00");
    EXPECT_EQ(bar->EndText(), "12 : 00 : 00");
    // Each right-button release zooms out one step; five are enough to get back to the whole day.
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::RightButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::RightButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::RightButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::RightButton);
    SendMouse(bar, QEvent::MouseButtonRelease, QPoint(200, 100), Qt::RightButton);
    ASSERT_TRUE(bar->View().IsWholeDay());

    bar->OnCalculate();
    // The request asks for all channels and kind bits 0x3F, not just channel 1, which holds the
    // span.
    const std::vector<std::uint8_t> wanted = Bytes(Range(0xFFFF, 0x3F, At(2024, 3, 15, 10), At(2024, 3, 15, 12)));
    ASSERT_EQ(Sent(rig, TRANS_ON_REQ), std::vector<std::vector<std::uint8_t>>{wanted});
    EXPECT_FALSE(bar->CalculateButton().IsButtonEnabled());

    // While the size is awaited a press does nothing, but the arrow keys move
    // the active cursor and make the stretch one to size anew.
    SendClick(bar, QPoint(300, 100));
    EXPECT_EQ(bar->EndText(), "12 : 00 : 00");
    SendKey(bar, Qt::Key_Right);
    EXPECT_EQ(bar->EndText(), "12 : 05 : 00");
    EXPECT_TRUE(bar->CalculateButton().IsButtonEnabled());
    // Left brings the end back to 12:00, so the next requests match wanted again.
    SendKey(bar, Qt::Key_Left);
    bar->OnCalculate();
    // 1024 KB is exactly 1 MByte.
    Answer(rig, 1024);
    EXPECT_EQ(bar->SizeField().GetWindowText(), "1 MByte");
    EXPECT_TRUE(bar->BackupButton().IsButtonEnabled());

    rig.fileName = "evening";
    bar->OnBackup();
    ASSERT_EQ(rig.writers.size(), 1u);
    EXPECT_EQ(rig.writers[0].baseName, "evening");
    EXPECT_EQ(Sent(rig, TRANS_DATA_REQ), std::vector<std::vector<std::uint8_t>>{wanted});
    EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    rig.client.SetMediaSlot(SLOT_BACKUP, nullptr);
}

TEST(BackupPages, EventListSizesAndBacksUpAnEvent)
{
    SearchRig rig;
    rig.Open();
    rig.W().OnBackupTab();
    // Requests use this window mask of channels 1 and 2, not the event's own channels.
    rig.W().m_dwChannelMask = 0x3;
    const std::uint32_t t = At(2015, 3, 7, 8, 9, 10);
    // Kinds 2, 1, 2, 4, 1 and one no page lists.
    rig.W().SetSpanRecords({Span(0x1, EVENT_KIND_MOTION, t, t + 60), Span(0x8005, EVENT_KIND_ALARM, t + 100, t + 160),
                            Span(0x1, EVENT_KIND_MOTION, t + 200, t + 260), Span(0x2, EVENT_KIND_AUDIO, t + 300, t + 360),
                            Span(0x4, EVENT_KIND_ALARM, t + 400, t + 460), Span(0x4, 3, t, t + 1)});
    rig.Post(WM_EVENT_LIST_READY);
    auto* page = Shown<CBackupEventDlg>(rig, PageSlot::BackupEvent);
    ASSERT_NE(page, nullptr);
    // The page opens on the alarm kind with its button pressed, and lists the two alarm events.
    // The first is at t + 100, which is 08:10:50. Its mask 0x8005 has bits 0, 2 and 15, so it is
    // listed as channels 01 03 16.
    EXPECT_EQ(page->Kind(), EVENT_KIND_ALARM);
    EXPECT_EQ(page->KindButton(0).GetState(), 1);
    ASSERT_EQ(page->List().GetItemCount(), 2);
    EXPECT_EQ(page->List().GetItemText(0, 0), "2015-03-07 08:10:50");
    EXPECT_EQ(page->List().GetItemText(0, 2), "01 03 16 ");
    EXPECT_FALSE(page->CalculateButton().IsButtonEnabled());
    EXPECT_FALSE(page->BackupButton().IsButtonEnabled());
    EXPECT_FALSE(page->PrevButton().isVisibleTo(page)) << "version 1.2 has no filter page";

    // Motion has two events and audio has one.
    page->OnKindButton(EVENT_KIND_MOTION);
    EXPECT_EQ(page->List().GetItemCount(), 2);
    page->OnKindButton(EVENT_KIND_AUDIO);
    EXPECT_EQ(page->List().GetItemCount(), 1);
    page->OnKindButton(EVENT_KIND_MOTION);
    // Selecting row 1 picks the motion event at t + 200.
    page->List().SetItemState(1, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                              platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
    EXPECT_EQ(page->Selected(), 1);
    EXPECT_TRUE(page->CalculateButton().IsButtonEnabled());
    page->OnCalculate();
    // The size request carries mask 0x3, motion's kind bit 0x04 and the event's own start and end.
    ASSERT_EQ(Sent(rig, TRANS_ON_REQ),
              std::vector<std::vector<std::uint8_t>>{Bytes(Range(0x3, 0x04, t + 200, t + 260))});

    // A row chosen while the size is awaited changes nothing.
    page->List().SetItemState(0, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                              platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
    EXPECT_EQ(page->Selected(), 1);
    page->OnKindButton(EVENT_KIND_ALARM);
    EXPECT_EQ(page->Kind(), EVENT_KIND_MOTION);

    Answer(rig, 300);
    EXPECT_EQ(page->SizeField().GetWindowText(), "300 KByte");
    ASSERT_TRUE(page->BackupButton().IsButtonEnabled());
    page->OnBackup();
    // The data request is the size request with its kind bits set to zero.
    EXPECT_EQ(Sent(rig, TRANS_DATA_REQ),
              std::vector<std::vector<std::uint8_t>>{Bytes(Range(0x3, 0x00, t + 200, t + 260))});
    EXPECT_EQ(rig.writers.size(), 1u);
    EXPECT_TRUE(PumpUntil([&] { return !rig.W().isVisible(); }));
    rig.client.SetMediaSlot(SLOT_BACKUP, nullptr);
}

TEST(BackupPages, EmptyEventListAndTheFilterPage)
{
    SearchRig rig;
    // Product version 1.5 makes the Prev button visible and leads to the filter page.
    rig.client.m_hello.product_minor_ver = 5; // 1.5: the filter page exists
    rig.Open();
    rig.W().OnBackupTab();
    rig.W().SetSpanRecords({});
    rig.Post(WM_EVENT_LIST_READY);
    auto* page = Shown<CBackupEventDlg>(rig, PageSlot::BackupEvent);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->Kind(), EVENT_KIND_ALARM);
    EXPECT_EQ(page->List().GetItemCount(), 0);
    // With no event selected, Calculate sends no request.
    page->OnCalculate();
    EXPECT_TRUE(Sent(rig, TRANS_ON_REQ).empty()) << "no event, nothing to size";
    ASSERT_TRUE(page->PrevButton().isVisibleTo(page));
    page->OnPrev();
    Pump();
    EXPECT_TRUE(rig.Shows(PageSlot::EventFilter));
}
