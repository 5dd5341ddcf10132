// The remote log and information pages against the recorder emulator on
// loopback: the All list equals the recorder's log, an entry's details, Play
// asking the recorder, the status page, and the refusals of the log and
// status requests; from the main window, a log longer than the client keeps
// and logs that cannot be read, as the operator reads them.
#include "CatalogueFixture.h"
#include "SearchWindowRig.h"
#include "ViewerRig.h"

#include "EmuLog.h"
#include "EmuWire.h"
#include "core/NotifyContent.h"
#include "platform/TestUtil.h"
#include "search/LogDetailDlg.h"
#include "search/LogListPage.h"
#include "search/RecorderInfoDlg.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SideMenus.h"

#include <QTimer>

#include <algorithm>

namespace {

// A real window, open from the start, over a real connection logged in to the emulator.
struct LogWindowRig : nettest::SearchWindowRig {
    explicit LogWindowRig(emu::EmulatorConfig config = nettest::NoMedia()) : SearchWindowRig(config) { OpenWindow(); }
    CLogListPage* List(PageSlot slot) { return dynamic_cast<CLogListPage*>(window->Page(slot)); }
};

emu::EmulatorConfig Config()
{
    emu::EmulatorConfig c = nettest::NoMedia();
    c.fragmentSize = 3000; // the log arrives in many fragments
    c.archiveDays = 3;
    return c;
}

} // namespace

TEST(RemoteLogs, TheAllListIsTheRecordersLog)
{
    LogWindowRig rig(Config());
    ASSERT_TRUE(rig.ok);
    const std::vector<std::uint8_t> answer =
        emu::BuildLogAnswer(rig.emulator.GetArchive(), rig.emulator.Config().user, rig.emulator.Config().channels);
    const std::vector<LogRecord> log = ParseLogAnswer(answer.data(), answer.size());
    ASSERT_GT(log.size(), 20u);

    rig.window->OnLogTab(); // the Log menu presses All: the log is asked for
    ASSERT_TRUE(PumpUntil([&] { return rig.List(PageSlot::LogAll) != nullptr; }));
    CLogListPage* all = rig.List(PageSlot::LogAll);
    EXPECT_EQ(rig.emulator.CountReceived(LOG_INFO_REQ), 1);
    EXPECT_FALSE(rig.window->IsBusy());
    // The emulator reports feature A0 and the first account is logged in:
    // every record but the archive jobs, newest first.
    ASSERT_TRUE(rig.client->m_bFeatureA0.load());
    std::vector<std::uint32_t> expected;
    for (auto it = log.rbegin(); it != log.rend(); ++it)
        if (!(LogMainKind(*it) == LOG_KIND_OPERATION && LogSubKind(*it) == LOG_OP_ARCHIVE))
            expected.push_back(it->number);
    ASSERT_EQ(all->List().GetItemCount(), int(expected.size()));
    for (int row = 0; row < all->List().GetItemCount(); ++row)
        EXPECT_EQ(all->List().GetItemText(row, 0), QString::asprintf("%05u", expected[std::size_t(row)]));
    EXPECT_EQ(rig.client->m_nKeptLogRecords, int(log.size()));

    // The archive job's details, from the Archive page.
    const auto job = std::find_if(log.rbegin(), log.rend(), [](const LogRecord& r) {
        return LogMainKind(r) == LOG_KIND_OPERATION && LogSubKind(r) == LOG_OP_ARCHIVE;
    });
    ASSERT_NE(job, log.rend());
    rig.window->OpenLogArchivePage();
    CLogListPage* archive = rig.List(PageSlot::LogArchive);
    ASSERT_NE(archive, nullptr);
    ASSERT_EQ(archive->List().GetItemCount(), 1);
    archive->List().SetItemState(0, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                 platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
    ASSERT_TRUE(archive->DetailsButton()->isEnabled());
    archive->OnDetails();
    ASSERT_TRUE(PumpUntil([&] { return rig.window->Page(PageSlot::LogDetail) != nullptr; }));
    auto* detail = static_cast<CRemoteLogDetailDlg*>(rig.window->Page(PageSlot::LogDetail));
    EXPECT_EQ(detail->List().GetItemText(0, 0), QString::asprintf("%05u", job->number));
    EXPECT_EQ(detail->List().GetItemText(2, 2), " DVD+RW");
    EXPECT_EQ(detail->List().GetItemText(6, 2), " 01 03");
}

TEST(RemoteLogs, PlayFromAnEventAsksTheRecorder)
{
    LogWindowRig rig(Config());
    ASSERT_TRUE(rig.ok);
    rig.window->OnLogTab();
    ASSERT_TRUE(PumpUntil([&] { return rig.List(PageSlot::LogAll) != nullptr; }));
    static_cast<CLogMenuDlg*>(rig.window->SlotWindow(PageSlot::LogMenu))->OnButton(CLogMenuDlg::BTN_EVENT);
    CLogListPage* events = rig.List(PageSlot::LogEvent);
    ASSERT_NE(events, nullptr);
    // The newest alarm, motion or audio event.
    int row = -1;
    for (int i = 0; i < events->List().GetItemCount() && row < 0; ++i) {
        events->List().SetItemState(i, platform::LVIS_SELECTED | platform::LVIS_FOCUSED,
                                    platform::LVIS_SELECTED | platform::LVIS_FOCUSED);
        if (events->PlayButton()->isEnabled())
            row = i;
    }
    ASSERT_GE(row, 0);
    const LogRecord& r = *rig.window->m_pLogRecords[events->SelectedRecord()];
    events->OnPlay();
    ASSERT_TRUE(rig.emulator.WaitForReceived(PLAY_ON_REQ, 1, std::chrono::seconds(10)));
    const std::vector<emu::ReceivedMessage> got = rig.emulator.Received();
    const auto play = std::find_if(got.begin(), got.end(), [](auto& m) { return m.Id() == PLAY_ON_REQ; });
    ASSERT_EQ(play->PayloadSize(), 24u);
    EXPECT_EQ(emu::GetBe32(play->Payload()), r.channel);
    EXPECT_EQ(emu::GetBe32(play->Payload() + 16), r.time);
    EXPECT_EQ(emu::GetBe32(play->Payload() + 20), 0u);
    EXPECT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); }));
    std::lock_guard<std::mutex> lock(rig.client->m_answerLock);
    EXPECT_EQ(rig.client->m_searchResume.logPage, 1);
    EXPECT_EQ(rig.client->m_searchResume.startTime, r.time);
}

TEST(RemoteLogs, StatusPageShowsTheDisks)
{
    LogWindowRig rig(Config());
    ASSERT_TRUE(rig.ok);
    rig.window->OnInfoTab();
    rig.window->OpenStatusInfoPage();
    ASSERT_TRUE(PumpUntil([&] { return rig.window->Page(PageSlot::StatusInfo) != nullptr; }));
    auto* status = static_cast<CRemoteStatusInfoDlg*>(rig.window->Page(PageSlot::StatusInfo));
    EXPECT_TRUE(status->Status().longForm);
    EXPECT_EQ(status->List().GetItemText(0, 1), "  1.91 TByte");
    EXPECT_EQ(status->List().GetItemText(2, 1), "  732 GByte");
    // Four channels of the emulator, then the two storage devices.
    EXPECT_EQ(status->List().GetItemCount(), 3 + 1 + rig.client->m_hello.channel_num + 1 + 4);
}

TEST(RemoteLogs, RefusalsGiveTheirNoticeAndNoPage)
{
    struct Case {
        int request;
        std::uint32_t reason;
        int category, code;
    };
    const Case cases[] = {
        {LOG_INFO_REQ, 1, NOTIFY_REQUEST_REFUSED, 0},
        {LOG_INFO_REQ, 83, NOTIFY_NO_DATA, 0},
        {LOG_INFO_REQ, 86, NOTIFY_REQUEST_REFUSED, 3},
        {STATUS_INFO_REQ, 86, NOTIFY_REQUEST_REFUSED, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.reason);
        LogWindowRig rig(Config());
        ASSERT_TRUE(rig.ok);
        rig.emulator.RefuseRequests(c.request, c.reason);
        if (c.request == LOG_INFO_REQ)
            rig.window->OnLogTab();
        else {
            rig.window->OnInfoTab();
            rig.window->OpenStatusInfoPage();
        }
        ASSERT_TRUE(rig.owner.WaitNotify(c.category, c.code));
        EXPECT_TRUE(PumpUntil([&] { return !rig.window->isVisible(); })) << "the connection closes the window";
        EXPECT_EQ(rig.window->Page(PageSlot::LogAll), nullptr);
        EXPECT_EQ(rig.window->Page(PageSlot::StatusInfo), nullptr);
    }
}

// ---------------------------------------------------------------------------
// From the operator's side: the main window's remote search, its Log tab, and
// what reaches the message window.

namespace {

struct LogOperator {
    explicit LogOperator(emu::EmulatorConfig config) : rig(config) { rig.env.windows.remoteSearch = MakeRemoteSearchWindow; }

    // The remote search window opened by the main window, its Log tab pressed;
    // the rows of the All page once it is built (and a notice it posted, when
    // one is expected, has been shown); then the window is closed.
    bool ReadAllPage(bool noticeExpected)
    {
        bool read = false;
        CNetClient* client = rig.Client();
        QTimer::singleShot(0, [&, client] {
            auto* w = dynamic_cast<CRemoteSearchDlg*>(client->GetWindowSlot(SLOT_SEARCH));
            if (!w) {
                ADD_FAILURE() << "no search window";
                return;
            }
            w->OnLogTab();
            auto all = [w] { return dynamic_cast<CLogListPage*>(w->Page(PageSlot::LogAll)); };
            read = PumpUntil([&] { return all() && (!noticeExpected || !rig.messages.empty()); });
            if (read)
                for (int row = 0; row < all()->List().GetItemCount(); ++row)
                    rows.push_back(all()->List().GetItemText(row, 0).toStdString());
            w->OnCloseButton();
        });
        rig.viewer->OnRemoteSearch();
        return read;
    }

    viewertest::ViewerRig rig;
    std::vector<std::string> rows;
};

std::string Res(unsigned id) { return platform::Resources::Instance().LoadString(id).toStdString(); }

} // namespace

TEST(RemoteLogsOperator, ALogLongerThanKeptListsItsNewestAndSaysHowLongItIs)
{
    // 12,000 records of 200 bytes fill the window's 2,400,000-byte answer
    // buffer exactly; 12,001 and more do not fit it.
    for (int records : {2400, 5000, 12000, 12001, 60000}) {
        SCOPED_TRACE(records);
        emu::EmulatorConfig c = viewertest::ViewerRig::Quiet();
        c.logRecords = records;
        LogOperator op(c);
        ASSERT_TRUE(op.rig.StartLive());
        const bool longer = records > kMaxLogRecords;
        ASSERT_TRUE(op.ReadAllPage(longer));

        // The newest records the client keeps, newest first, less the archive jobs.
        const emu::RecorderEmulator& e = op.rig.emulator;
        const std::vector<std::uint8_t> answer =
            emu::BuildLogAnswer(e.GetArchive(), e.Config().user, e.Config().channels, records);
        ASSERT_EQ(answer.size(), std::size_t(records) * 200);
        const std::vector<LogRecord> log = ParseLogAnswer(answer.data(), answer.size());
        ASSERT_EQ(log.size(), std::size_t(std::min(records, kMaxLogRecords)));
        EXPECT_EQ(log.back().number, std::uint32_t(records));
        std::vector<std::string> expected;
        for (auto it = log.rbegin(); it != log.rend(); ++it)
            if (!(LogMainKind(*it) == LOG_KIND_OPERATION && LogSubKind(*it) == LOG_OP_ARCHIVE))
                expected.push_back(QString::asprintf("%05u", it->number).toStdString());
        EXPECT_EQ(op.rows, expected);

        if (longer) {
            ASSERT_EQ(op.rig.messages.size(), 1u);
            EXPECT_EQ(op.rig.messages[0],
                      (std::vector<std::string>{FillText(Res(IDS_LOG_HOLDS), {std::to_string(records)}),
                                                FillText(Res(IDS_LOG_NEWEST_LISTED), {"2500"})}));
            EXPECT_EQ(op.rig.messages[0][0], "The recorder's log holds " + std::to_string(records) + " entries.");
        } else {
            EXPECT_TRUE(op.rig.messages.empty());
        }
        EXPECT_EQ(e.CountReceived(CAPA_CAL_CANCEL), 0) << "the answer is read to its end, never cancelled";
        EXPECT_TRUE(op.rig.Client()->IsReceiving());
    }
}

TEST(RemoteLogsOperator, AMalformedLogSaysSoAndListsNothing)
{
    std::vector<std::uint8_t> sizeZero(2000, 0); // every record gives a size of 0 bytes
    std::vector<std::uint8_t> cut(300, 0);        // its first record says 400 bytes
    emu::PutBe32(cut.data() + 4, 400);
    std::vector<std::uint8_t> hugeRecords(3000000, 0); // records of 2 MB, longer than the buffer
    emu::PutBe32(hugeRecords.data() + 4, 2000000);
    const struct {
        std::vector<std::uint8_t> answer;
        std::vector<std::string> lines;
    } cases[] = {
        {sizeZero, {Res(IDS_LOG_UNREADABLE), FillText(Res(IDS_LOG_RECORD_SIZE), {"0"})}},
        {cut, {Res(IDS_LOG_UNREADABLE), Res(IDS_LOG_SHORT)}},
        {hugeRecords, {Res(IDS_LOG_UNREADABLE), FillText(Res(IDS_LOG_RECORD_SIZE), {"2000000"})}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.lines.back());
        LogOperator op(viewertest::ViewerRig::Quiet());
        op.rig.emulator.SetAnswer(LOG_INFO_REQ, c.answer);
        ASSERT_TRUE(op.rig.StartLive());
        ASSERT_TRUE(op.ReadAllPage(true));
        EXPECT_TRUE(op.rows.empty());
        ASSERT_EQ(op.rig.messages.size(), 1u);
        EXPECT_EQ(op.rig.messages[0], c.lines);
        EXPECT_EQ(op.rig.messages[0][0], "The recorder's log cannot be read.");
    }
}
