// The remote search window against the recorder emulator on loopback: its
// requests on the connection's socket, answers in fragments filling its pages,
// an answer without a whole record, closing while an answer streams in, and
// the main window's Remote Search command run as an operator would.
#include "CatalogueFixture.h"
#include "SearchWindowRig.h"
#include "ViewerRig.h"

#include "EmuLog.h"
#include "EmuWire.h"
#include "net/LogRecord.h"
#include "search/RemoteSearchDlg.h"
#include "search/RemoteSearchOpen.h"
#include "search/SearchChannelDlg.h"
#include "search/SearchPage.h"
#include "search/SideMenus.h"

#include <QTimer>

#include <cstring>

using namespace std::chrono_literals;

namespace {

// A real window, open from the start, over a real connection logged in to the emulator.
struct WindowRig : nettest::SearchWindowRig {
    explicit WindowRig(emu::EmulatorConfig config) : SearchWindowRig(config) { OpenWindow(); }
    CSideMenu* Menu(PageSlot slot) { return static_cast<CSideMenu*>(window->SlotWindow(slot)); }
};

emu::EmulatorConfig Config(int fragment)
{
    emu::EmulatorConfig c = nettest::NoMedia();
    c.fragmentSize = fragment;
    return c;
}

} // namespace

TEST(RemoteSearchWindow, MonthAnswerInThreeFragmentsFillsTheCalendar)
{
    WindowRig rig(Config(4100));
    ASSERT_TRUE(rig.ok);
    std::vector<std::uint8_t> answer(376 * 32 + 100, 0); // three fragments, 100 bytes over
    for (int y = 0; y < 32; ++y)
        emu::PutBe32(answer.data() + 376 * y, std::uint32_t(2000 + y));
    rig.emulator.SetAnswer(PLAY_INFO_MONTH_REQ, answer);
    rig.emulator.SetAnswer(PLAY_INFO_DAY_REQ, std::vector<std::uint8_t>(10));

    rig.Menu(PageSlot::SearchMenu)->OnButton(CSearchMenuDlg::BTN_CALENDAR);
    ASSERT_TRUE(PumpUntil([&] { return rig.window->Page(PageSlot::SearchCalendar) != nullptr; }));
    EXPECT_EQ(rig.window->m_nYearRecords, 32);
    EXPECT_EQ(rig.window->YearRecords().back().Year(), 2031u);
    EXPECT_FALSE(rig.window->IsBusy());
    // Sent on the connection's socket: code 0x8200, no payload.
    const std::vector<emu::ReceivedMessage> got = rig.emulator.Received();
    const auto month = std::find_if(got.begin(), got.end(), [](auto& m) { return m.Id() == PLAY_INFO_MONTH_REQ; });
    ASSERT_NE(month, got.end());
    EXPECT_EQ(month->words[0], 0x8200u);
    EXPECT_EQ(month->words[1], 0u);

    // The calendar's day request, answered with 10 bytes: no whole record, yet
    // the request ends and the time bar of the calendar's day opens.
    rig.window->SetBusy(true);
    rig.window->BeginRequest();
    rig.window->SetSpanRecords({});
    const auto day = DayRequest{2000, 1, 1}.Build();
    ASSERT_TRUE(rig.window->SendRequest(PLAY_INFO_DAY_REQ, day.data(), int(day.size())));
    ASSERT_TRUE(PumpUntil([&] { return rig.window->Page(PageSlot::SearchTimeBar) != nullptr; }));
    EXPECT_FALSE(rig.window->IsBusy());
    EXPECT_EQ(rig.window->m_nSpanRecords, 0);
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_NO_DATA, 0), 0);
}

TEST(RemoteSearchWindow, ClosingWhileAnAnswerStreamsIn)
{
    WindowRig rig(Config(1024));
    ASSERT_TRUE(rig.ok);
    // A month answer the test sends itself, fragment by fragment.
    rig.window->SetBusy(true);
    rig.window->BeginRequest();
    const std::vector<std::uint8_t> fragment(60000, 0x11);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, fragment));
    ASSERT_TRUE(nettest::Sync(rig)); // the three fragments are in the window's buffer
    // Closed halfway through the answer: out of the slot first, then freed;
    // the rest of the answer is read and dropped.
    rig.CloseWindow();
    EXPECT_EQ(rig.client->GetWindowSlot(SLOT_SEARCH), nullptr);
    for (int i = 0; i < 20; ++i)
        ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, fragment));
    ASSERT_TRUE(rig.emulator.SendMessage(PLAY_INFO_MONTH_ACK, fragment, emu::kLastFragment));
    ASSERT_TRUE(nettest::Sync(rig));
    EXPECT_TRUE(rig.client->IsReceiving());
    EXPECT_EQ(rig.owner.CountNotify(NOTIFY_REQUEST_REFUSED, 0), 0);
    std::lock_guard<std::mutex> lock(rig.client->m_answerLock);
    EXPECT_EQ(rig.client->m_answerCopies.m_nLastYearRecords, 0);
}

TEST(RemoteSearchWindow, AnAnswerOutOfTurnStaysOutOfTheLogThePageParses)
{
    const emu::EmulatorConfig config = Config(4100);
    WindowRig rig(config);
    ASSERT_TRUE(rig.ok);
    const std::vector<std::uint8_t> log = emu::BuildLogAnswer(rig.emulator.GetArchive(), config.user, config.channels);
    const int records = int(log.size() / LogRecord::kSize);
    ASSERT_GT(records, 0);
    ASSERT_LE(2 * records, kMaxLogRecords);

    // The log asked for and answered while the window does not look yet: its
    // ready message waits on the user-interface thread. Then the recorder sends
    // a log nobody asked for.
    rig.window->OnLogTab();
    ASSERT_TRUE(nettest::Sync(rig));
    ASSERT_TRUE(rig.emulator.SendMessage(LOG_INFO_DATA, log, emu::kLastFragment));
    ASSERT_TRUE(nettest::Sync(rig));

    // The page that opens parses the answer it asked for, once.
    ASSERT_TRUE(PumpUntil([&] { return rig.window->Page(PageSlot::LogAll) != nullptr; }));
    EXPECT_EQ(rig.window->m_nLogRecords, records);
    EXPECT_EQ(rig.emulator.CountReceived(LOG_INFO_REQ), 1);
    EXPECT_TRUE(rig.client->IsReceiving());
}

TEST(RemoteSearchWindow, TheMainWindowsCommandRunsItAsAnOperatorWould)
{
    viewertest::ViewerRig rig;
    rig.env.windows.remoteSearch = MakeRemoteSearchWindow;
    ASSERT_TRUE(rig.StartLive());
    CNetClient* client = rig.Client();
    bool checked = false;
    auto operate = [&](CRemoteSearchDlg* w) {
        ASSERT_TRUE(w->IsModal());
        EXPECT_EQ(w->geometry().size(), QSize(618, 546));
        EXPECT_EQ(w->m_dwChannelMask, 0xFu); // the emulator's four channels
        // The four tabs, each with its menu and first page.
        const struct {
            void (CRemoteSearchDlg::*press)();
            PageSlot menu, page;
        } tabs[] = {
            {&CRemoteSearchDlg::OnBackupTab, PageSlot::BackupMenu, PageSlot::BackupDateTime},
            {&CRemoteSearchDlg::OnLogTab, PageSlot::LogMenu, PageSlot::LogAll},
            {&CRemoteSearchDlg::OnInfoTab, PageSlot::InfoMenu, PageSlot::SystemInfo},
            {&CRemoteSearchDlg::OnSearchTab, PageSlot::SearchMenu, PageSlot::SearchDateTime},
        };
        for (const auto& t : tabs) {
            (w->*t.press)();
            ASSERT_TRUE(PumpUntil([&] { return !w->IsBusy() && w->Page(t.page) != nullptr; }));
            EXPECT_NE(w->SlotWindow(t.menu), nullptr);
        }
        // Calendar and Event open their pages from the emulator's archive.
        auto* menu = static_cast<CSideMenu*>(w->SlotWindow(PageSlot::SearchMenu));
        menu->OnButton(CSearchMenuDlg::BTN_CALENDAR);
        ASSERT_TRUE(PumpUntil([&] { return w->Page(PageSlot::SearchCalendar) != nullptr; }));
        EXPECT_GT(w->m_nYearRecords, 0);
        menu->OnButton(CSearchMenuDlg::BTN_EVENT);
        ASSERT_TRUE(PumpUntil([&] { return w->Page(PageSlot::SearchEvent) != nullptr; }));
        EXPECT_EQ(std::size_t(w->m_nSpanRecords),
                  rig.emulator.GetArchive().EventAnswer(0xFFFF, 7, 0, 0).size() / 24);
        // Channels picked on the channel page.
        menu->OnButton(CSearchMenuDlg::BTN_CHANNEL);
        auto* channels = dynamic_cast<CSearchChannelDlg*>(w->Page(PageSlot::SearchChannel));
        ASSERT_NE(channels, nullptr);
        channels->SetChannelOff(1);
        checked = true;
    };
    QTimer::singleShot(0, [&] {
        auto* w = dynamic_cast<CRemoteSearchDlg*>(client->GetWindowSlot(SLOT_SEARCH));
        ASSERT_NE(w, nullptr);
        operate(w);
        w->OnCloseButton(); // whatever failed, the window ends
    });
    rig.viewer->OnRemoteSearch();
    EXPECT_TRUE(checked);
    EXPECT_EQ(client->GetWindowSlot(SLOT_SEARCH), nullptr);
    EXPECT_EQ(client->m_dwPlayChannelMask.load(), 0xDu);
    EXPECT_EQ(rig.emulator.CountReceived(PLAY_INFO_MONTH_REQ), 1);
    EXPECT_EQ(rig.emulator.CountReceived(EVENT_INFO_REQ), 1);
}
