// The remote log and information pages in the search window over a fake
// connection: the All page's parse and the kept copy, selecting again after
// Prev, what a selection enables, Play's request and resume, printing, the
// detail, schedule and region views, and the two information pages.
#include "SearchFixture.h"

#include "media/ByteOrder.h"
#include "search/LogDetailDlg.h"
#include "search/LogGridViews.h"
#include "search/LogListPage.h"
#include "search/RecorderInfoDlg.h"
#include "support/RecordingPrintTarget.h"

#include <cstring>

using namespace searchtest;
using platform::LVIS_FOCUSED;
using platform::LVIS_SELECTED;

namespace {

// Hands a recording printer out and keeps what it recorded.
class SharedTarget : public platform::PrintTarget {
public:
    // Each call goes straight to the shared recorder, so the page may destroy the target it opened
    // while the test still reads what was drawn, and two print jobs pile up in one recorder.
    explicit SharedTarget(std::shared_ptr<RecordingPrintTarget> t) : m_t(std::move(t)) {}
    bool StartDoc(const QString& n) override { return m_t->StartDoc(n); }
    bool StartPage() override { return m_t->StartPage(); }
    bool EndPage() override { return m_t->EndPage(); }
    void EndDoc() override { m_t->EndDoc(); }
    void AbortDoc() override { m_t->AbortDoc(); }
    void Rectangle(const platform::Rect& r, int w) override { m_t->Rectangle(r, w); }
    void DrawCentredText(const QString& s, const platform::Rect& r, const platform::PrintFont& f) override
    {
        m_t->DrawCentredText(s, r, f);
    }

private:
    std::shared_ptr<RecordingPrintTarget> m_t;
};

// Answers the log pages from plain fields the test sets and counts what the pages ask of it.
class FakeLogHost : public LogPageHost {
public:
    int DateFormat() override { return dateFormat; }
    bool IsLocalPlayRunning() override { return localPlay; }
    // Counts every attempt, even one that finds no printer; an empty printer field yields nullptr,
    // which the page takes as having no default printer.
    std::unique_ptr<platform::PrintTarget> OpenPrinter() override
    {
        ++printersOpened;
        if (!printer)
            return nullptr;
        return std::make_unique<SharedTarget>(printer);
    }
    void OnPlayRequested() override { ++playRequests; }
    // Records the channel of each frame grab the region view asks for.
    void GrabFrameForMotionGrid(CMotionGridCtrl*, int channel) override { grabs.push_back(channel); }

    int dateFormat = 0;
    bool localPlay = false;
    std::shared_ptr<RecordingPrintTarget> printer;
    int printersOpened = 0;
    int playRequests = 0;
    std::vector<int> grabs;
};

// Same record maker as the list tests, but with user "admin" and no text; a negative subBit leaves
// no sub-kind.
LogRecord Rec(std::uint32_t number, std::uint32_t kind, int subBit, std::uint32_t channel = 0, std::uint32_t time = 0)
{
    LogRecord r;
    r.number = number;
    r.size = 200;
    r.kind = kind;
    r.index_sub = subBit >= 0 ? 1u << subBit : 0;
    r.time = time;
    r.channel = channel;
    std::snprintf(r.user, sizeof r.user, "admin");
    return r;
}

// Bytes() is const, so the cast is what lets a test write grid and setting bytes into a record at
// raw offsets.
std::uint8_t& At(LogRecord& r, int offset) { return const_cast<std::uint8_t*>(r.Bytes())[offset]; }

// The records as the recorder sends them: big-endian numbers, 200 bytes each.
std::vector<std::uint8_t> Wire(const std::vector<LogRecord>& records)
{
    // Each record takes exactly 200 bytes: its memory image with the first six words overwritten
    // big-endian in the order number, size, kind, index_sub, time, channel; the other bytes go as
    // they lie.
    std::vector<std::uint8_t> out;
    for (const LogRecord& r : records) {
        std::uint8_t bytes[200];
        std::memcpy(bytes, &r, 200);
        const std::uint32_t words[6] = {r.number, r.size, r.kind, r.index_sub, r.time, r.channel};
        for (int i = 0; i < 6; ++i)
            WriteBe32(bytes + 4 * i, words[i]);
        out.insert(out.end(), bytes, bytes + 200);
    }
    return out;
}

// A log of every kind, oldest first.
std::vector<LogRecord> SampleLog()
{
    // Newest first the All page shows numbers 8 down to 1, so row r is number 8 − r; later tests
    // pick rows by this, e.g. row 5 is number 3, the alarm on channel mask 5 at time 5000.
    std::vector<LogRecord> log{Rec(1, 0x01, 0, 0, 1000), Rec(2, 0x04, 4), Rec(3, 0x10, 0, 0x5, 5000),
                               Rec(4, 0x04, 15), Rec(5, 0x10, 3, 0x1), Rec(6, 0x04, 17, 2), Rec(7, 0x08, 0),
                               Rec(8, 0x04, 9)};
    At(log[1], 184) = 0x01;                    // setup group 0, item 0
    At(log[3], kLogLaterSchedule) = 0x01;      // schedule: day 0, hour 0 afterwards
    At(log[5], 88) = 2;                        // camera record settings in mode 2
    At(log[5], kLogEarlierCells) = 0x80;       // cell 7 before
    At(log[5], kLogLaterCells + 1) = 0x01;     // cell 8 after
    return log;
}

struct LogRig : SearchRig {
    // logHost and host are the same FakeLogHost; host keeps its concrete type for the checks.
    LogRig()
    {
        host = std::make_shared<FakeLogHost>();
        logHost = host;
    }
    // Opens on the Log menu with the recorder's answer in the buffer.
    void OpenWithLog(const std::vector<LogRecord>& log)
    {
        Open();
        W().OnLogTab(); // the All button asks for the log
        Answer(Wire(log));
        Post(WM_LOG_READY);
    }
    // nullptr when the slot holds no list page.
    CLogListPage* List(PageSlot slot) { return dynamic_cast<CLogListPage*>(W().Page(slot)); }
    std::vector<QString> Column(CLogListPage* page, int column)
    {
        std::vector<QString> out;
        for (int i = 0; i < page->List().GetItemCount(); ++i)
            out.push_back(page->List().GetItemText(i, column));
        return out;
    }
    // Selected and focused together, as a click leaves a row.
    void Select(CLogListPage* page, int row)
    {
        page->List().SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Taken under m_answerLock, which the client's kept-log count shares with its answer state.
    int KeptCount()
    {
        std::lock_guard<std::mutex> lock(client.m_answerLock);
        return client.m_nKeptLogRecords;
    }
    std::shared_ptr<FakeLogHost> host;
};

} // namespace

// After the ready message the answer buffer is empty, the window holds 8 records and the client
// keeps its own copy of 8. Row 5 is number 3, whose channel mask 5 reads "01 03 " in column 4, and
// with no row selected Details and Play are off.
TEST(LogPages, AllPageParsesTheAnswerAndKeepsACopy)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 1);
    CLogListPage* all = rig.List(PageSlot::LogAll);
    ASSERT_NE(all, nullptr);
    EXPECT_TRUE(rig.Shows(PageSlot::LogAll));
    EXPECT_EQ(rig.W().m_nLogRecords, 8);
    EXPECT_EQ(rig.KeptCount(), 8);
    EXPECT_EQ(rig.AnswerLength(), 0u) << "the answer is consumed";
    EXPECT_EQ(rig.Column(all, 0), (std::vector<QString>{"00008", "00007", "00006", "00005", "00004", "00003", "00002",
                                                         "00001"}));
    EXPECT_EQ(all->List().GetItemText(5, 4), "01 03 ");
    EXPECT_EQ(all->List().GetColumnCount(), 5);
    EXPECT_EQ(all->List().GetColumnWidth(4), 336);
    EXPECT_FALSE(all->DetailsButton()->isEnabled());
    EXPECT_FALSE(all->PlayButton()->isEnabled());
    EXPECT_EQ(all->geometry(), QRect(197, 83, 403, 417));

    // An empty answer empties the page, though the window held records.
    rig.W().OpenLogPowerPage();
    rig.W().OpenLogAllPage();
    rig.Answer({});
    rig.Post(WM_LOG_READY);
    ASSERT_NE(rig.List(PageSlot::LogAll), nullptr);
    EXPECT_EQ(rig.List(PageSlot::LogAll)->List().GetItemCount(), 0);
    EXPECT_EQ(rig.W().m_nLogRecords, 0);
    EXPECT_EQ(rig.KeptCount(), 8) << "the kept copy stays for a resume";
}

// Details come for the archive job, camera settings, schedule and setup changes; Play only for the
// alarm at row 5, an event of sub-kind 0; the video loss, an event of sub-kind 3, gets neither.
TEST(LogPages, SelectionEnablesDetailsAndPlay)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    CLogListPage* all = rig.List(PageSlot::LogAll);
    ASSERT_NE(all, nullptr);
    struct Case {
        int row;
        bool details, play;
    };
    // Rows: 8 archive job, 7 client, 6 camera settings, 5 video loss, 4 schedule, 3 alarm, 2 setup, 1 power.
    for (const Case& c : {Case{0, true, false}, Case{1, false, false}, Case{2, true, false}, Case{3, false, false},
                          Case{4, true, false}, Case{5, false, true}, Case{6, true, false}, Case{7, false, false}}) {
        rig.Select(all, c.row);
        EXPECT_EQ(all->DetailsButton()->isEnabled(), c.details) << c.row;
        EXPECT_EQ(all->PlayButton()->isEnabled(), c.play) << c.row;
    }
    // A running local playback leaves Play off.
    rig.host->localPlay = true;
    rig.Select(all, 5);
    rig.Select(all, 5); // no change of state: no notice
    rig.Select(all, 4);
    rig.Select(all, 5);
    EXPECT_FALSE(all->PlayButton()->isEnabled());
}

TEST(LogPages, PlayAsksTheRecorderAndLeavesTheResume)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    // The window's channel mask, which ends up in the resume state in place of the record's.
    rig.W().m_dwChannelMask = 0x0F;
    CLogListPage* all = rig.List(PageSlot::LogAll);
    ASSERT_NE(all, nullptr);
    rig.Select(all, 5); // the alarm on channels 1 and 3 at 5000
    all->OnPlay();
    Pump();
    ASSERT_EQ(rig.Count(PLAY_ON_REQ), 1);
    // The request carries the record's channel mask 5 at offset 0 and its time 5000 (0x1388)
    // big-endian at offset 16.
    const std::vector<std::uint8_t>& payload = rig.payloads.back();
    const std::vector<std::uint8_t> expected = {0, 0, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0,
                                                0, 0, 0, 0, 0, 0, 0x13, 0x88, 0, 0, 0, 0};
    EXPECT_EQ(payload, expected);
    // The resume state's 16 bytes are compared raw: 1 and 1 in the first two bytes, zeros up to
    // byte 8, then start time 5000 and the window's mask 0x0F in host byte order.
    const SearchResumeState resume = rig.client.Resume();
    std::uint8_t bytes[16];
    std::memcpy(bytes, &resume, 16);
    const std::uint32_t start = 5000, mask = 0x0F;
    std::uint8_t want[16] = {1, 1, 0, 0, 0, 0, 0, 0};
    std::memcpy(want + 8, &start, 4);
    std::memcpy(want + 12, &mask, 4);
    EXPECT_EQ(std::memcmp(bytes, want, 16), 0);
    EXPECT_TRUE(rig.client.m_bPlayRequested.load());
    EXPECT_EQ(rig.host->playRequests, 1);
    EXPECT_FALSE(rig.W().isVisible()) << "the window closes for the playback";
}

TEST(LogPages, EventPageAndResumeTakeTheKeptLog)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    rig.Close();
    // The next window after a playback from the Event page: nothing is asked.
    rig.client.SetResume(ResumeFrom(1, 1, 5000));
    rig.sent.clear();
    rig.Open();
    EXPECT_TRUE(rig.sent.empty());
    CLogListPage* events = rig.List(PageSlot::LogEvent);
    ASSERT_NE(events, nullptr);
    EXPECT_EQ(rig.Column(events, 0), (std::vector<QString>{"00005", "00003"}));
    // Row 1 is number 3, the alarm, so Play is on; playing again leaves logPage 1 in the resume.
    rig.Select(events, 1);
    EXPECT_TRUE(events->PlayButton()->isEnabled());
    events->OnPlay();
    Pump();
    EXPECT_EQ(rig.client.Resume().logPage, 1);

    // From the All page: the kept log, though an answer sits in the buffer.
    rig.Close();
    rig.client.SetResume(ResumeFrom(1, 0, 1000));
    rig.Open();
    // 600 zero bytes, three records' worth, sit in the buffer, yet the All button shows the 8 kept
    // records and asks the recorder for nothing.
    rig.Answer(std::vector<std::uint8_t>(600));
    rig.W().OpenLogPowerPage();
    rig.Menu(PageSlot::LogMenu)->OnButton(CLogMenuDlg::BTN_ALL);
    ASSERT_NE(rig.List(PageSlot::LogAll), nullptr);
    EXPECT_EQ(rig.List(PageSlot::LogAll)->List().GetItemCount(), 8);
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 0);
}

TEST(LogPages, DetailsAndPrevSelectTheRecordAgain)
{
    LogRig rig;
    std::vector<LogRecord> log = SampleLog();
    // 48 records; the Operation page lists 44 operation records newest first (139 down to 100,
    // then 8, 6, 4, 2), so row 10 is number 129.
    for (int i = 0; i < 40; ++i) { // enough setting changes to scroll
        log.push_back(Rec(std::uint32_t(100 + i), 0x04, 4));
        At(log.back(), 184) = 0x01;
    }
    rig.OpenWithLog(log);
    rig.W().OpenLogOperationPage();
    CLogListPage* ops = rig.List(PageSlot::LogOperation);
    ASSERT_NE(ops, nullptr);
    const int row = 10; // number 129
    rig.Select(ops, row);
    ASSERT_TRUE(ops->DetailsButton()->isEnabled());
    ops->OnDetails();
    Pump();
    auto* detail = dynamic_cast<CRemoteLogDetailDlg*>(rig.OnlyPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->Origin(), LOG_ORIGIN_OPERATION);
    EXPECT_EQ(detail->SubKind(), 4);
    EXPECT_EQ(detail->List().GetItemText(0, 0), "00129");
    EXPECT_EQ(detail->List().GetItemText(2, 1), " " + platform::Resources::Instance().LoadString(5893));
    // Sub-kind 4 has no region, so the detail hides that button.
    EXPECT_FALSE(detail->RegionButton().isVisibleTo(detail));

    // Prev rebuilds the Operation page from the kept log and selects m_nLogSelection again,
    // scrolling that row to the top and enabling Details as a click would.
    detail->OnPrev();
    Pump();
    ops = rig.List(PageSlot::LogOperation);
    ASSERT_NE(ops, nullptr);
    EXPECT_EQ(rig.W().m_nLogSelection, 129);
    EXPECT_EQ(ops->List().GetItemState(row, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(ops->List().GetTopIndex(), row) << "scrolled to the top of the list";
    EXPECT_TRUE(ops->DetailsButton()->isEnabled()) << "the selection is taken as if clicked";
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 1) << "the Operation page asks for nothing";

    // A record gone from the log selects nothing.
    rig.W().m_nLogSelection = 9999;
    rig.W().OpenLogAllPage();
    rig.W().OpenLogOperationPage();
    ops = rig.List(PageSlot::LogOperation);
    ASSERT_NE(ops, nullptr);
    for (int i = 0; i < ops->List().GetItemCount(); ++i)
        EXPECT_EQ(ops->List().GetItemState(i, LVIS_SELECTED), 0u) << i;
}

TEST(LogPages, ScheduleView)
{
    LogRig rig;
    rig.client.m_hello.sub_product_num_major = 1;
    rig.OpenWithLog(SampleLog());
    CLogListPage* all = rig.List(PageSlot::LogAll);
    // Row 4 is number 4, operation sub-kind 15, whose details open the schedule view on the later
    // set: 168 cells, 7 days of 24 hours.
    rig.Select(all, 4); // the schedule change
    all->OnDetails();
    Pump();
    auto* view = dynamic_cast<CRemoteLogScheduleDlg*>(rig.OnlyPage());
    ASSERT_NE(view, nullptr);
    EXPECT_EQ(view->ShownSet(), LOG_SET_LATER);
    EXPECT_EQ(view->Grid().GetCellCount(), 168);
    // The cell at 0,0 is 50 by 15 pixels; bit 0 of the later schedule's first byte sets it, while
    // the cell below stays clear.
    EXPECT_EQ(view->Grid().GetCellState(platform::Rect(0, 0, 50, 15)), 1);
    EXPECT_EQ(view->Grid().GetCellState(platform::Rect(0, 15, 50, 30)), 0);
    EXPECT_EQ(view->LaterButton().GetState(), 1);
    EXPECT_EQ(view->EarlierButton().GetState(), 0);
    EXPECT_EQ(view->DayLabel(0).CurrentTextColor(), platform::RGB(255, 0, 0));
    EXPECT_EQ(view->DayLabel(3).CurrentTextColor(), platform::RGB(90, 90, 120));
    // The earlier schedule is all zero in SampleLog, so the same cell clears and the Earlier
    // button takes the pressed state.
    view->ShowSet(LOG_SET_EARLIER);
    EXPECT_EQ(view->Grid().GetCellState(platform::Rect(0, 0, 50, 15)), 0);
    EXPECT_EQ(view->EarlierButton().GetState(), 1);
    view->OnPrev();
    Pump();
    // Prev goes back to the All page, which asks for the log a second time.
    EXPECT_TRUE(rig.Shows(PageSlot::LogAll) || rig.OnlyPage() == nullptr) << "the All page asks for the log again";
    EXPECT_EQ(rig.Count(LOG_INFO_REQ), 2);

    // Without a connection the grid stays empty.
    LogRig offline;
    offline.connected = false;
    offline.Open();
    offline.W().OpenLogSchedulePage(LOG_ORIGIN_ALL, 0);
    auto* empty = dynamic_cast<CRemoteLogScheduleDlg*>(offline.OnlyPage());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->Grid().GetCellCount(), 0);
}

TEST(LogPages, RegionViewFromTheDetail)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    CLogListPage* all = rig.List(PageSlot::LogAll);
    // Row 2 is number 6, operation sub-kind 17 on channel 2, whose earlier and later cells differ,
    // so the detail shows the Region button.
    rig.Select(all, 2); // the camera's record settings, mode 2, cells differ
    all->OnDetails();
    Pump();
    auto* detail = dynamic_cast<CRemoteLogDetailDlg*>(rig.OnlyPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->SubKind(), 17);
    EXPECT_TRUE(detail->RegionButton().isVisibleTo(detail));
    detail->OnRegion();
    Pump();
    auto* region = dynamic_cast<CRemoteLogRegionDlg*>(rig.OnlyPage());
    ASSERT_NE(region, nullptr);
    // LogRegionChannel turns channel 2 into 1, as it turns 16 into 15 and out-of-range values into
    // 0.
    EXPECT_EQ(region->Channel(), 1) << "the record's channel 2";
    // 80 cells, 36 pixels square; cell 8 is bit 0 of the later grid's second byte and cell 7 bit 7
    // of the earlier grid's first byte, so switching sets swaps which of the two is on.
    EXPECT_EQ(region->Grid().GetCellCount(), 80);
    EXPECT_EQ(region->Grid().GetCellState(platform::Rect(36 * 8, 0, 36 * 9, 36)), 1) << "cell 8 afterwards";
    EXPECT_EQ(region->Grid().GetCellState(platform::Rect(36 * 7, 0, 36 * 8, 36)), 0);
    region->ShowSet(LOG_SET_EARLIER);
    EXPECT_EQ(region->Grid().GetCellState(platform::Rect(36 * 7, 0, 36 * 8, 36)), 1);
    EXPECT_EQ(region->Grid().GetCellState(platform::Rect(36 * 8, 0, 36 * 9, 36)), 0);
    const std::size_t grabs = rig.host->grabs.size();
    // Each frame timer asks the host for one frame from the view's channel, 1.
    region->OnTimer(TIMER_GRID_FRAME);
    EXPECT_EQ(rig.host->grabs.size(), grabs + 1);
    EXPECT_EQ(rig.host->grabs.back(), 1);
    // Prev returns to the same detail, sub-kind 17 again.
    region->OnPrev();
    Pump();
    detail = dynamic_cast<CRemoteLogDetailDlg*>(rig.OnlyPage());
    ASSERT_NE(detail, nullptr);
    EXPECT_EQ(detail->SubKind(), 17);
}

TEST(LogPages, PrintUsesTheDefaultPrinter)
{
    LogRig rig;
    rig.OpenWithLog(SampleLog());
    CLogListPage* all = rig.List(PageSlot::LogAll);
    // The first Print finds no printer: one attempt, nothing started. Two later prints fill one
    // recorder with two one-page documents; without A0, numbers 6 and 4 are left off both.
    all->OnPrint(); // no default printer: nothing
    EXPECT_EQ(rig.host->printersOpened, 1);
    EXPECT_FALSE(all->LastPrint().started);

    rig.host->printer = std::make_shared<RecordingPrintTarget>();
    all->OnPrint();
    all->OnPrint(); // twice: the same rows
    const RecordingPrintTarget& t = *rig.host->printer;
    EXPECT_EQ(t.docsStarted, 2);
    EXPECT_EQ(t.docsEnded, 2);
    ASSERT_EQ(t.pages.size(), 2u);
    // Without feature A0 the setting changes of sub-kinds 15 and 17 are listed but not printed.
    EXPECT_EQ(t.Column(0, 400, 1150), (std::vector<QString>{"00008", "00007", "00005", "00003", "00002", "00001"}));
    EXPECT_EQ(t.Column(1, 400, 1150), t.Column(0, 400, 1150));
}

TEST(LogPages, StatusPage)
{
    LogRig rig;
    // The 28-byte status answer holds big-endian words; with channel_num 4 the list has 11 rows.
    // 2000000 shows as "  1.91 TByte" (2000000 / 1024 / 1024 ≈ 1.907) and 500 as "  500 MByte".
    rig.client.m_hello.channel_num = 4;
    rig.Open();
    rig.W().OnInfoTab();
    rig.W().OpenStatusInfoPage();
    EXPECT_EQ(rig.Count(STATUS_INFO_REQ), 1);
    std::uint8_t answer[28] = {};
    WriteBe32(answer, 0x5);
    WriteBe32(answer + 4, 2);
    WriteBe32(answer + 8, 2000000);
    WriteBe32(answer + 12, 500);
    answer[16] = 1;
    answer[20] = 3;
    answer[24] = 2;
    rig.Answer(answer, sizeof answer);
    rig.Post(WM_STATUS_INFO_READY);
    auto* page = dynamic_cast<CRemoteStatusInfoDlg*>(rig.OnlyPage());
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(rig.AnswerLength(), 0u);
    const CSkinListCtrl& list = page->List();
    ASSERT_EQ(list.GetItemCount(), 3 + 1 + 4 + 1 + 2);
    EXPECT_EQ(list.GetItemText(0, 1), "  1.91 TByte");
    EXPECT_EQ(list.GetItemText(2, 1), "  500 MByte");
    EXPECT_EQ(list.GetItemText(4, 0), platform::Resources::Instance().LoadString(5152) + " 01");
    EXPECT_EQ(list.GetItemText(4, 1), platform::Resources::Instance().LoadString(5140));
    EXPECT_EQ(list.GetItemText(5, 1), platform::Resources::Instance().LoadString(5144));
    EXPECT_EQ(list.GetItemText(9, 2), "3 " + platform::Resources::Instance().LoadString(5871));
    EXPECT_EQ(list.GetColumnWidth(1), 170);
    // Shown again without a new request.
    rig.W().OpenSystemInfoPage();
    rig.W().OpenStatusInfoPage();
    rig.Post(WM_STATUS_INFO_READY);
    EXPECT_EQ(rig.Count(STATUS_INFO_REQ), 2);
}

TEST(LogPages, SystemPage)
{
    LogRig rig;
    std::strcpy(rig.client.m_szHost, "127.0.0.1");
    rig.client.m_nPort = 2000;
    // The description has no terminating zero; the cell shows 127 characters, the list's cell
    // length.
    std::memset(rig.client.m_szDescription, 'D', sizeof rig.client.m_szDescription); // no zero
    const std::uint8_t mac[6] = {0x00, 0x1a, 0x2b, 0x3c, 0x4d, 0x5e};
    std::memcpy(rig.client.m_hello.mac, mac, 6);
    rig.Open();
    rig.W().OnInfoTab(); // opens the system page first
    auto* page = dynamic_cast<CRemoteSystemInfoDlg*>(rig.OnlyPage());
    ASSERT_NE(page, nullptr);
    const CSkinListCtrl& list = page->List();
    ASSERT_EQ(list.GetItemCount(), 10);
    EXPECT_EQ(list.GetItemText(0, 1), "127.0.0.1");
    EXPECT_EQ(list.GetItemText(1, 1), "2000");
    EXPECT_EQ(list.GetItemText(2, 1), QString(127, 'D')) << "cut at the list's cell length";
    EXPECT_EQ(list.GetItemText(3, 1), "00:1A:2B:3C:4D:5E");
    // Row 5 shows the zero time as "1970  0101  0000".
    EXPECT_EQ(list.GetItemText(5, 1), "1970  0101  0000");
    EXPECT_EQ(list.GetColumnWidth(0), 130);

    // Without a connection the system page lists nothing.
    LogRig offline;
    offline.connected = false;
    offline.Open();
    offline.W().OpenSystemInfoPage();
    auto* empty = dynamic_cast<CRemoteSystemInfoDlg*>(offline.OnlyPage());
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->List().GetItemCount(), 0);
}
