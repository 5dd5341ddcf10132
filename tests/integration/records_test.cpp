// The records the recorder sends on its own, against the emulator: account
// rights, the camera record, live permissions, language and PTZ lists,
// daylight-saving rules, alarms; fixed-size records of another length.
#include "CatalogueFixture.h"

#include "EmuWire.h"

#include <cstring>

using namespace nettest;
using namespace std::chrono_literals;

namespace {

constexpr std::uint8_t kAllRights = 0xFF;
std::uint8_t Without(std::initializer_list<int> rights)
{
    std::uint8_t r = kAllRights;
    for (int k : rights)
        r = std::uint8_t(r & ~(1u << k));
    return r;
}

} // namespace

TEST(Records, LoginRightLostEndsTheConnection)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    rig.emulator.SetAccount(0, "admin", "admin", Without({ACCOUNT_RIGHT_STAY_LOGGED_IN}));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    EXPECT_TRUE(rig.owner.WaitNotify(NOTIFY_BYE, NOTIFY_BYE_LOGIN_RIGHT));
    EXPECT_TRUE(rig.owner.WaitNotify(NOTIFY_DISCONNECTED, 0));
    EXPECT_TRUE(WaitUntil([&] { return !rig.client->IsReceiving(); }));

    // A disabled account is turned away the same way.
    CatalogueRig second;
    ASSERT_TRUE(second.ok);
    second.emulator.SetAccount(0, "admin", "admin", kAllRights, false);
    ASSERT_TRUE(second.emulator.SendRecord(RIGHT_CHANGE));
    EXPECT_TRUE(second.owner.WaitNotify(NOTIFY_BYE, NOTIFY_BYE_LOGIN_RIGHT));
    EXPECT_TRUE(WaitUntil([&] { return !second.client->IsReceiving(); }));
}

TEST(Records, AccountFoundWithoutRegardToCase)
{
    CatalogueRig rig; // the client's user is "Admin"
    ASSERT_TRUE(rig.ok);
    EXPECT_EQ(rig.client->m_nAccount.load(), 0);
    rig.emulator.SetAccount(0, "operator", "x", kAllRights);
    // A 32-byte name without a terminator must not run into the next field.
    rig.emulator.SetAccount(1, std::string(32, 'A'), "y", kAllRights);
    rig.emulator.SetAccount(3, "aDMIN", "SeCrEt12345", Without({ACCOUNT_RIGHT_REBOOT}));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(WaitUntil([&] { return rig.client->m_nAccount.load() == 3; }));
    EXPECT_FALSE(rig.client->HasAccountRight(ACCOUNT_RIGHT_REBOOT));
    EXPECT_TRUE(rig.client->HasAccountRight(ACCOUNT_RIGHT_SEARCH));
    // The password the prompts compare with: the first 8 characters, lower case.
    EXPECT_TRUE(rig.client->CheckPassword("secret12"));
    EXPECT_FALSE(rig.client->CheckPassword("SeCrEt12"));
    EXPECT_FALSE(rig.client->CheckPassword("secret1"));

    // No name matches: the account stays.
    rig.emulator.SetAccount(3, "nobody", "z", kAllRights);
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.client->m_nAccount.load(), 3);
    EXPECT_TRUE(rig.client->IsReceiving());
}

TEST(Records, RightsChangeTable)
{
    struct Case {
        const char* name;
        std::uint8_t rights;
        bool featureA0, remotePlay, transfer;
        int rightsChanged;   // WM_RIGHTS_CHANGED parameter to the search window, -1 none
        bool searchClosed, stopPlayback, transferStopped, mainPromptClosed, searchPromptClosed, resumeKept;
    };
    const Case cases[] = {
        {"both rights", kAllRights, true, true, true, 0, false, false, false, false, false, true},
        {"search lost during playback, backup kept", Without({ACCOUNT_RIGHT_SEARCH}), true, true, false, 1, false,
         true, false, false, true, false},
        {"backup lost during a transfer", Without({ACCOUNT_RIGHT_BACKUP}), true, false, true, 2, false, false, true,
         false, false, true},
        {"both lost", Without({ACCOUNT_RIGHT_SEARCH, ACCOUNT_RIGHT_BACKUP}), true, true, true, -1, true, true, true,
         false, true, false},
        {"both lost, no feature A0", Without({ACCOUNT_RIGHT_SEARCH, ACCOUNT_RIGHT_BACKUP}), false, false, false, -1,
         true, false, false, true, false, false},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        emu::EmulatorConfig config = NoMedia();
        config.featureA = k.featureA0 ? 0x01 : 0x00;
        CatalogueRig rig(config);
        ASSERT_TRUE(rig.ok);
        CNetClient& c = *rig.client;
        c.m_bRemotePlay = k.remotePlay;
        c.m_bTransfer = k.transfer;
        {
            std::lock_guard<std::mutex> lock(c.m_answerLock);
            c.m_searchResume.SetFromSearchPage(SEARCH_PAGE_TIMEBAR, 0, 1000, 1);
            std::vector<MonthInfoRecord> year(2);
            c.m_answerCopies.ReplaceLastYearRecords(year.data(), 2);
            std::vector<DaySpanRecord> spans(1);
            c.m_answerCopies.ReplaceLastSpanRecords(spans.data(), 1);
            c.m_answerCopies.KeepResumeCopies();
        }
        const int offBefore = rig.emulator.CountReceived(TRANS_OFF_REQ);
        rig.emulator.SetAccount(0, "admin", "admin", k.rights);
        ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
        ASSERT_TRUE(Sync(rig));

        EXPECT_EQ(rig.search.LastW(WM_RIGHTS_CHANGED), k.rightsChanged);
        EXPECT_EQ(rig.search.Count(kWmClose), k.searchClosed ? 1 : 0);
        int stops = 0;
        for (const Posted& p : rig.owner.All())
            stops += p.msg == WM_STOP_PLAYBACK;
        EXPECT_EQ(stops, k.stopPlayback ? 1 : 0);
        // The receive thread sends it while handling the record: it may reach
        // the recorder after the round trip that synchronised the test.
        if (k.transferStopped) {
            EXPECT_TRUE(rig.emulator.WaitForReceived(TRANS_OFF_REQ, offBefore + 1, std::chrono::seconds(5)));
        }
        EXPECT_EQ(rig.emulator.CountReceived(TRANS_OFF_REQ) - offBefore, k.transferStopped ? 1 : 0);
        if (k.transferStopped) {
            EXPECT_FALSE(c.m_bTransfer);
        }
        EXPECT_EQ(rig.host.passwordPromptsClosed.load(), k.mainPromptClosed ? 1 : 0);
        EXPECT_EQ(rig.search.promptsClosed.load(), k.searchPromptClosed ? 1 : 0);
        std::lock_guard<std::mutex> lock(c.m_answerLock);
        EXPECT_EQ(c.m_searchResume.valid, k.resumeKept ? 1 : 0);
        EXPECT_EQ(c.m_answerCopies.m_nResumeYearRecords, k.resumeKept ? 2 : 0);
        EXPECT_EQ(c.m_answerCopies.m_nLastYearRecords, 2); // the last answers stay
    }
}

TEST(Records, SetupAndPtzRightsCloseTheirWindows)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    FakeTarget panel;
    rig.client->SetWindowSlot(SLOT_PTZ_PANEL, &panel);
    rig.client->m_nPtzMode = 1;
    rig.emulator.SetAccount(0, "admin", "admin", Without({ACCOUNT_RIGHT_SETUP, ACCOUNT_RIGHT_PTZ}));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    EXPECT_TRUE(rig.setup.Wait(kWmClose));
    EXPECT_TRUE(WaitUntil([&] { return rig.host.ptzReissued.load() == 1; })); // the Zoom command
    rig.client->SetWindowSlot(SLOT_PTZ_PANEL, nullptr);
}

TEST(Records, CovertChannelsAndLivePermissions)
{
    CNetClient::ResetAppliedCovertFlags();
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    FakeDisplay& display = rig.host.display;
    EXPECT_EQ(display.hidden.load(), 0u);

    // With the covert right, covert channels show; a channel not permitted live does not.
    rig.emulator.SetCovert(0x0003);
    rig.emulator.SetLivePermission(0, 0xFFFF & ~0x0010);
    ASSERT_TRUE(rig.emulator.SendRecord(NETLIVE_CH_CHANGE));
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(display.hidden.load(), 0x0010u);
    EXPECT_FALSE(rig.client->IsCovertHidden(0));

    // Without it the covert channels hide too, and the permission still holds.
    const int counter = rig.client->m_nLiveCounter.load();
    rig.emulator.SetAccount(0, "admin", "admin", Without({ACCOUNT_RIGHT_COVERT}));
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(display.hidden.load(), 0x0013u);
    EXPECT_TRUE(rig.client->IsCovertHidden(1));
    EXPECT_FALSE(rig.client->IsCovertHidden(2));
    EXPECT_EQ(rig.client->m_nLiveCounter.load(), counter + 1); // the covert set changed
    EXPECT_EQ(display.active.load(), 0u);

    // The same covert flags again: no change counted.
    ASSERT_TRUE(rig.emulator.SendRecord(RIGHT_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.client->m_nLiveCounter.load(), counter + 1);

    // DB_CHANGE recomputes from the permissions and the right.
    rig.emulator.SetCovert(0x0100);
    rig.emulator.SetLivePermission(0, 0xFFFF);
    ASSERT_TRUE(rig.emulator.SendRecord(NETLIVE_CH_CHANGE));
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(display.hidden.load(), 0x0100u);
    CNetClient::ResetAppliedCovertFlags();
}

TEST(Records, CameraRecordTitlesAudioChannelAndArchivePassword)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    EXPECT_EQ(rig.client->GetCameraTitle(0), "CAMERA1");
    rig.emulator.SetCameraTitle(2, std::string(32, 'T')); // fills its field without a terminator
    rig.emulator.SetArchivePassword("12345678");
    rig.emulator.SetAudioChannel(5);
    rig.client->m_bAudioOn = true;
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.client->GetCameraTitle(2), std::string(32, 'T'));
    EXPECT_EQ(rig.client->GetCameraTitle(16), "");
    EXPECT_EQ(rig.host.audioChannelSet.load(), 5);
    EXPECT_TRUE(rig.client->CheckArchivePassword("12345678"));
    EXPECT_FALSE(rig.client->CheckArchivePassword("1234567"));
    EXPECT_EQ(rig.client->GetDbChange().firstWord, 1u); // host order

    // An audio channel beyond the sixteen is not taken.
    rig.emulator.SetAudioChannel(200);
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.host.audioChannelSet.load(), 5);

    // Without audio on, the record's channel is not applied.
    rig.client->m_bAudioOn = false;
    rig.emulator.SetAudioChannel(7);
    ASSERT_TRUE(rig.emulator.SendRecord(DB_CHANGE));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.host.audioChannelSet.load(), 5);

    // The connection's end wipes what it held of passwords.
    rig.client->DestroyWindow();
    EXPECT_FALSE(rig.client->CheckArchivePassword("12345678"));
    EXPECT_FALSE(rig.client->CheckPassword("admin"));
    EXPECT_TRUE(rig.client->CheckPassword(""));
}

TEST(Records, FixedSizeRecordsOfAnotherLengthAreReadAndIgnored)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    CNetClient& c = *rig.client;
    ASSERT_TRUE(c.m_bEtcInfoEx.load());
    EXPECT_STREQ(reinterpret_cast<const char*>(c.GetSysEtcInfoEx().data() + 1024), "PELCO-D");
    EXPECT_EQ(c.GetSysEtcInfo()[0], 1);
    EXPECT_EQ(c.GetDstInfo().count, 1u);
    EXPECT_EQ(c.GetDstInfo().rules[0][0], 2);

    // Each record sent one byte short (and NETLIVE one byte long), then a marker.
    rig.emulator.SetLivePermission(0, 0);
    for (int id : {DB_CHANGE, RIGHT_CHANGE, NETLIVE_CH_CHANGE, SYS_ETC_INFO, SYS_ETC_INFO_EX, DST_INFO}) {
        std::vector<std::uint8_t> record = rig.emulator.BuildRecord(id);
        if (id == NETLIVE_CH_CHANGE)
            record.push_back(0);
        else
            record.pop_back();
        ASSERT_TRUE(rig.emulator.SendMessage(id, record));
    }
    ASSERT_TRUE(Sync(rig));
    EXPECT_TRUE(c.IsReceiving());
    // Kept: the camera record, the live permissions and the rules.
    EXPECT_EQ(c.GetCameraTitle(0), "CAMERA1");
    EXPECT_EQ(c.GetLivePermissions().allowed[0][0], 1);
    EXPECT_EQ(c.GetDstInfo().count, 1u);
    // Zeroed: the account table and both language records.
    EXPECT_FALSE(c.HasAccountRight(ACCOUNT_RIGHT_SEARCH));
    EXPECT_EQ(c.GetSysEtcInfo()[0], 0);
    EXPECT_FALSE(c.m_bEtcInfoEx.load());
}

TEST(Records, AlarmNoticeReachesTheMainWindow)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.emulator.SendRecord(ALARM_NOTICE));
    EXPECT_TRUE(WaitUntil([&] {
        for (const Posted& p : rig.owner.All())
            if (p.msg == WM_ALARM_NOTICE && p.w == 0 && p.l == 0)
                return true;
        return false;
    }));
}

TEST(Records, ShortCameraPresenceAppliesOnlyTheBytesItHolds)
{
    CatalogueRig rig;
    ASSERT_TRUE(rig.ok);
    ASSERT_TRUE(rig.emulator.SendMessage(CAM_INFO_CHANGE, {1, 0, 1}));
    ASSERT_TRUE(Sync(rig));
    EXPECT_EQ(rig.host.display.active.load(), 0x5u); // the rest counts as zero
    EXPECT_EQ(rig.client->GetCameraPresence(15), 1); // the presence bytes keep their whole record
}
