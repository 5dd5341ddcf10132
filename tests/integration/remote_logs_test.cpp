// The remote log and information pages against the recorder emulator on
// loopback: the All list equals the recorder's log, an entry's details, Play
// asking the recorder, the status page, and the refusals of the log and
// status requests.
#include "CatalogueFixture.h"
#include "SearchWindowRig.h"

#include "EmuLog.h"
#include "EmuWire.h"
#include "platform/TestUtil.h"
#include "search/LogDetailDlg.h"
#include "search/LogListPage.h"
#include "search/RecorderInfoDlg.h"
#include "search/RemoteSearchDlg.h"
#include "search/SideMenus.h"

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
