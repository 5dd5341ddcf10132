// The message catalogue against the recorder emulator: every refusal with its
// notice and side effects, the records the recorder sends on its own, the
// answers delivered to the search window, the backup transfer, the
// configuration record, the firmware replies and the small requests.
#include "CatalogueFixture.h"

#include "EmuWire.h"
#include "net/SearchRecords.h"
#include "net/SetupDbRecord.h"
#include "video/Crc32.h"

#include <cstring>
#include <functional>

using namespace nettest;
using namespace std::chrono_literals;

TEST(Catalogue, EveryRefusalBecomesItsNoticeWithItsSideEffects)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    const std::vector<std::uint8_t> range(24, 0), day = {0, 0, 0x07, 0xE8, 6, 15, 0, 0};

    struct Case {
        const char* name;
        int request;
        std::uint32_t reason;
        std::function<void()> send;
        int category, code; // -1: no notice
        std::function<void()> check;
    };
    const std::vector<Case> cases = {
        {"live stop", LIVE_STOP, 1, [&] { rig.Send(LIVE_STOP); }, NOTIFY_LIVE_REFUSED, 0, nullptr},
        {"record on", REC_ON_REQ, 65, [&] { c.RecordOn(); }, NOTIFY_LIVE_REFUSED, 1, nullptr},
        {"record off", REC_OFF_REQ, 66, [&] { c.RecordOff(); }, NOTIFY_LIVE_REFUSED, 2, nullptr},
        {"playback stop", RPLAY_STOP, 2, [&] { rig.Send(RPLAY_STOP); }, NOTIFY_REQUEST_REFUSED, 1, nullptr},
        {"backup size", TRANS_ON_REQ, 86, [&] { rig.search.BeginRequest(); rig.Send(TRANS_ON_REQ, range); },
         NOTIFY_REQUEST_REFUSED, 3, [&] { EXPECT_FALSE(rig.search.m_bBusy); }},
        {"transfer off", TRANS_OFF_REQ, 1, [&] { c.StopTransfer(); }, NOTIFY_REQUEST_REFUSED, 0, nullptr},
        {"setup record", DB_INFO_REQ, 86, [&] { c.RequestSetupDb(); }, NOTIFY_REQUEST_REFUSED, 3,
         [&] {
             EXPECT_FALSE(c.m_bDbBusy);
             // Not busy any more: the next remote setup command asks again.
             const int asked = rig.emulator.CountReceived(DB_INFO_REQ);
             c.RequestSetupDb();
             EXPECT_TRUE(rig.emulator.WaitForReceived(DB_INFO_REQ, asked + 1, 5s));
             EXPECT_TRUE(WaitUntil([&] { return rig.host.setupDbStores.load() == 1; }));
         }},
        {"setup update", DB_UPDATE_REQ, 81, [&] { c.SendSetupDb(); }, NOTIFY_SETUP_UPDATE_REFUSED, 1,
         [&] { EXPECT_FALSE(c.m_bDbBusy); }},
        {"month", PLAY_INFO_MONTH_REQ, 53, [&] { rig.search.BeginRequest(); rig.Send(PLAY_INFO_MONTH_REQ); },
         NOTIFY_REQUEST_REFUSED, 4, [&] { EXPECT_FALSE(rig.search.m_bBusy); }},
        {"day", PLAY_INFO_DAY_REQ, 83, [&] { rig.search.BeginRequest(); rig.Send(PLAY_INFO_DAY_REQ, day); },
         NOTIFY_NO_DATA, 0, [&] { EXPECT_FALSE(rig.search.m_bBusy); }},
        {"listen", A_LISTEN_REQ, 55, [&] { c.AudioListen(); }, NOTIFY_AUDIO_REFUSED, 1, nullptr},
        {"backup month", TRANS_INFO_MONTH_REQ, 98, [&] { rig.search.BeginRequest(); rig.Send(TRANS_INFO_MONTH_REQ); },
         NOTIFY_REQUEST_REFUSED, 6, [&] { EXPECT_FALSE(rig.search.m_bBusy); }},
        {"backup day", TRANS_INFO_DAY_REQ, 86, [&] { rig.search.BeginRequest(); rig.Send(TRANS_INFO_DAY_REQ, day); },
         NOTIFY_REQUEST_REFUSED, 3, [&] { EXPECT_FALSE(rig.search.m_bBusy); }},
        {"backup data", TRANS_DATA_REQ, 1, [&] { c.m_bTransfer = true; rig.Send(TRANS_DATA_REQ, range); },
         NOTIFY_REQUEST_REFUSED, 0,
         [&] {
             // The transfer ended first: TRANS_OFF_REQ went out and the main window heard of it.
             EXPECT_FALSE(c.m_bTransfer);
             EXPECT_TRUE(rig.emulator.WaitForReceived(TRANS_OFF_REQ, 2, 5s));
         }},
        {"log", LOG_INFO_REQ, 83, [&] { rig.search.BeginRequest(); rig.Send(LOG_INFO_REQ); }, NOTIFY_NO_DATA, 0,
         [&] { EXPECT_TRUE(rig.search.Wait(kWmClose)); }},
        {"status", STATUS_INFO_REQ, 86, [&] { rig.Send(STATUS_INFO_REQ); }, NOTIFY_REQUEST_REFUSED, 3,
         [&] { EXPECT_TRUE(rig.search.Wait(kWmClose, 2)); }},
        {"events", EVENT_INFO_REQ, 83, [&] { rig.search.SetSpanRecords(std::vector<DaySpanRecord>(3)); rig.Send(EVENT_INFO_REQ); },
         NOTIFY_NO_DATA, 0,
         [&] {
             EXPECT_TRUE(rig.search.Wait(WM_EVENT_LIST_READY));
             EXPECT_EQ(rig.search.m_nSpanRecords, 0);
         }},
        {"re-initialise", DB_INIT_REQ, 97, [&] { c.InitDvrDb(); }, NOTIFY_REQUEST_REFUSED, 7, nullptr},
        {"test mail", SEND_TEST_MAIL_REQ, 1, [&] { rig.Send(SEND_TEST_MAIL_REQ, std::vector<std::uint8_t>(516)); },
         NOTIFY_REQUEST_REFUSED, 0, nullptr},
        {"reboot", REBOOT_REQ, 2, [&] { c.RebootDvr(); }, NOTIFY_REQUEST_REFUSED, 1, nullptr},
        {"power off", POWEROFF_REQ, 1, [&] { c.PowerOffDvr(); }, NOTIFY_REQUEST_REFUSED, 0, nullptr},
        {"reboot, reason not listed", REBOOT_REQ, 4, [&] { c.RebootDvr(); }, -1, 0, nullptr},
        {"firmware", FW_UPDATE_REQ, 17, [&] { rig.Send(FW_UPDATE_REQ, std::vector<std::uint8_t>(56)); }, -1, 0,
         [&] {
             ASSERT_TRUE(rig.firmware.Wait(WM_FW_UPDATE_NACK));
             EXPECT_EQ(rig.firmware.LastW(WM_FW_UPDATE_NACK), 17);
         }},
        {"firmware data", FW_DATA, 3, [&] { rig.Send(FW_DATA, std::vector<std::uint8_t>(100)); }, -1, 0,
         [&] {
             ASSERT_TRUE(rig.firmware.Wait(WM_FW_DATA_RX_FAIL));
             EXPECT_EQ(rig.firmware.LastW(WM_FW_DATA_RX_FAIL), 3);
         }},
    };

    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const int before = k.category < 0 ? 0 : rig.owner.CountNotify(k.category, k.code);
        const std::size_t postedBefore = rig.owner.All().size();
        rig.emulator.RefuseRequests(k.request, k.reason);
        k.send();
        if (k.category >= 0)
            EXPECT_TRUE(WaitUntil([&] { return rig.owner.CountNotify(k.category, k.code) == before + 1; }));
        else {
            ASSERT_TRUE(Sync(rig));
            // Only the round trip's own answer reached the main window.
            const auto all = rig.owner.All();
            for (std::size_t i = postedBefore; i < all.size(); ++i)
                EXPECT_NE(all[i].msg, WM_VIEWER_NOTIFY);
        }
        if (k.check)
            k.check();
    }
    // The audio refusal's message to the main window comes before its notice.
    bool sawNack = false;
    for (const Posted& p : rig.owner.All()) {
        if (p.msg == WM_AUDIO_LISTEN_NACK)
            sawNack = true;
        if (p.msg == WM_VIEWER_NOTIFY && p.l == MakeNotify(NOTIFY_AUDIO_REFUSED, 1)) {
            EXPECT_TRUE(sawNack);
        }
    }

    // Last, since it logs the client out: live view refused.
    const int refused = rig.owner.CountNotify(NOTIFY_LIVE_REFUSED, 0);
    rig.emulator.RefuseRequests(LIVE_REQ, 1);
    c.SendLiveRequest(0xFFFF);
    EXPECT_TRUE(WaitUntil([&] { return rig.owner.CountNotify(NOTIFY_LIVE_REFUSED, 0) == refused + 1; }));
    EXPECT_FALSE(c.m_bLoggedIn);
    EXPECT_TRUE(c.IsReceiving());
}

TEST(Catalogue, RefusedTransferSizesAreKeptBeforeTheNotice)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    rig.search.BeginRequest();
    rig.emulator.RefuseRequests(TRANS_ON_REQ, 87, 1, {5000000, 3000000});
    rig.Send(TRANS_ON_REQ, std::vector<std::uint8_t>(24));
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_REQUEST_REFUSED, 5));
    EXPECT_EQ(rig.client->m_dwNeededSize.load(), 5000000u);
    EXPECT_EQ(rig.client->m_dwAvailableSize.load(), 3000000u);
    EXPECT_FALSE(rig.search.m_bBusy);

    // Reason 87 without the two sizes leaves them as they were.
    rig.client->m_dwNeededSize = 0;
    rig.emulator.RefuseRequests(TRANS_ON_REQ, 87);
    rig.Send(TRANS_ON_REQ, std::vector<std::uint8_t>(24));
    EXPECT_TRUE(WaitUntil([&] { return rig.owner.CountNotify(NOTIFY_REQUEST_REFUSED, 5) == 2; }));
    EXPECT_EQ(rig.client->m_dwNeededSize.load(), 0u);
}

TEST(Catalogue, RecorderSideSearchRefusalEndsTheWindow)
{
    // SYSTEM_INFO_NACK has no request of the client; it comes on the recorder's own.
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    rig.search.BeginRequest();
    ASSERT_TRUE(rig.emulator.SendMessage(SYSTEM_INFO_NACK, Be32({1})));
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_REQUEST_REFUSED, 0));
    EXPECT_TRUE(rig.search.Wait(kWmClose));
    // The slot stays for the main window to empty when the window has ended.
    EXPECT_EQ(rig.client->GetWindowSlot(SLOT_SEARCH), static_cast<platform::MessageTarget*>(&rig.search));
}
