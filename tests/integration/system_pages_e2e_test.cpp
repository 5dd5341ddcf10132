// The System pages end to end: the configuration record fetched from the
// recorder emulator, edited on every page of the window, OK, sent back; the
// record the emulator stored differs from the original exactly by the edits.
#include "NetFixture.h"

#include "net/Protocol.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupAccountDlg.h"
#include "setup/system/SetupBasicDlg.h"
#include "setup/system/SetupDstDlg.h"
#include "setup/system/SetupNtpDlg.h"
#include "setup/system/SetupSmallPagesDlg.h"
#include "setup/system/SetupSwitchRowsDlg.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace nettest;
using namespace platform;

namespace {

// A record of firmware 5.0 with the fields the pages edit in their range.
std::vector<std::uint8_t> StartRecord()
{
    // Fills every byte with (i*7+3) & 0xFF, so neighbouring bytes differ and any byte the round
    // trip moves or overwrites fails the final comparison; for example, byte 10 starts as 73.
    std::vector<std::uint8_t> r(SetupDbRecord::kSize);
    for (std::size_t i = 0; i < r.size(); ++i)
        r[i] = std::uint8_t((i * 7 + 3) & 0xFF);
    // Offset and value pairs that put each edited field at a known starting value, because the
    // pattern alone could put it outside the range its page accepts.
    const std::pair<int, int> fields[] = {
        {0, 5},    {1, 0},    {2, 0},    {3, 1},    {2660, 0}, {2661, 0}, {3104, 0},
        {3204, 0}, {3205, 0}, {4140, 1}, {4141, 0}, {4144, 0}, {4516, 0}, {4518, 0},
        {4519, 0}, {6613, 0}, {5688 + 1, 1},
    };
    for (auto [o, v] : fields)
        r[std::size_t(o)] = std::uint8_t(v);
    // Sixteen-byte runs the switch pages edit: 4584 onwards starts at 0, which the de-interlace
    // step turns to 1, and 6648 onwards starts at 1, which the live channel step turns to 0.
    for (int ch = 0; ch < 16; ++ch) {
        r[std::size_t(4584 + ch)] = 0;
        r[std::size_t(6616 + 32 + ch)] = 1;
    }
    // Eight bytes at 6596 and eight at 6604 start at 0; the account step then expects 2 at 6597.
    for (int a = 0; a < 8; ++a)
        r[std::size_t(6596 + a)] = r[std::size_t(6604 + a)] = 0;
    std::fill(r.begin() + 4180, r.begin() + 4184, 0);
    return r;
}

// Packs the control id into the low word and the notification code into the high word, then
// delivers posted events so the work the handler queues has run before the test inspects the
// pages.
void Command(Window& w, int id, int code = BN_CLICKED)
{
    w.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), std::uint16_t(code)));
    QCoreApplication::sendPostedEvents();
}

} // namespace

TEST(SystemPagesEndToEnd, EveryPagesEditReachesTheRecorder)
{
    emu::EmulatorConfig config = NoMedia();
    config.channels = 8;
    config.featureA = 0x03;
    Rig rig(config);
    ASSERT_TRUE(rig.started);
    const std::vector<std::uint8_t> original = StartRecord();
    rig.emulator.SetSetupRecord(original);
    ASSERT_TRUE(rig.ConnectAndLogin());
    // The record travels from the emulator to the host copy; the store counter turning positive
    // shows it has arrived.
    rig.client->RequestSetupDb();
    ASSERT_TRUE(WaitUntil([&] { return rig.host.setupDbStores.load() > 0; }));
    SetupDbRecord record;
    {
        // The lock guards the host's copy, which the network side writes while the test reads it.
        std::lock_guard<std::mutex> lock(rig.host.m);
        record.Assign(rig.host.setupDb.data(), rig.host.setupDb.size());
    }
    // Starts as the untouched record; each page step below sets only the bytes its edit should
    // change.
    std::vector<std::uint8_t> expected = original;

    // The city clock asks no server here.
    CSetupNtpDlg::Environment ntp;
    // A fixed clock and a resolver that finds no address keep the time server page from reaching a
    // real server.
    ntp.utcNow = [] { return std::int64_t(1700000000); };
    ntp.tickMs = [] { return std::uint32_t(0); };
    ntp.query.hosts = {"nowhere"};
    ntp.query.resolve = [](const std::string&) { return std::optional<in_addr>(); };
    CSetupNtpDlg::SetEnvironmentForTests(ntp);

    RemoteSetupEnv env;
    env.client = [&] { return rig.client.get(); };
    // The window edits `record` in place, and the test reads the result from that same object
    // after OK.
    auto frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
    frame->Create(nullptr);

    // Basic: date format, identifier.
    frame->ShowBasicPage();
    auto* basic = dynamic_cast<CSetupBasicDlg*>(frame->Page(SetupPageId::Basic));
    ASSERT_NE(basic, nullptr);
    frame->OnListPopupSelect(basic, BasicPageModel::ROW_DATE_FORMAT, 2);
    frame->OnListPopupSelect(basic, BasicPageModel::ROW_ID_LIST, 5);
    expected[2661] = 2;
    expected[3] = 5;

    // De-interlace: channel 1 on.
    Command(*basic, CSetupBasicDlg::IDC_DEINTERLACE);
    auto* deinterlace = dynamic_cast<CSetupDeinterlaceDlg*>(frame->Page(SetupPageId::Deinterlace));
    ASSERT_NE(deinterlace, nullptr);
    Command(*deinterlace, CSetupSwitchRowsDlg::IDC_ON0);
    expected[4584] = 1;

    // Daylight saving: the first preset; the page asked the recorder for its clock.
    frame->ShowDstPage();
    auto* dst = dynamic_cast<CSetupDstDlg*>(frame->Page(SetupPageId::Dst));
    ASSERT_NE(dst, nullptr);
    frame->OnListPopupSelect(dst, 0, 2);
    expected[3204] = 2;
    // Waits up to 60 seconds for the emulator to receive one DVR_TIME_REQ.
    EXPECT_TRUE(rig.emulator.WaitForReceived(DVR_TIME_REQ, 1, std::chrono::seconds(60)));

    // Auto delete: 30 days.
    frame->ShowAutoDeletePage();
    auto* autoDelete = dynamic_cast<CSetupAutoDeleteDlg*>(frame->Page(SetupPageId::AutoDelete));
    ASSERT_NE(autoDelete, nullptr);
    autoDelete->Slider().SetPos(30);
    // The slider's handler is called directly after SetPos, so the page reads position 30.
    autoDelete->OnSliderChange();
    expected[3104] = 30;

    // Misc options: the first option on.
    frame->ShowEtcPage();
    auto* etc = dynamic_cast<CSetupEtcDlg*>(frame->Page(SetupPageId::Etc));
    ASSERT_NE(etc, nullptr);
    frame->OnListPopupSelect(etc, 0, 1);
    expected[4518] = 1;

    // Accounts: account 1 disabled, its first auto log-out 30 minutes.
    frame->ShowAccountPage(0, 0);
    auto* accounts = dynamic_cast<CSetupAccountDlg*>(frame->Page(SetupPageId::Account));
    ASSERT_NE(accounts, nullptr);
    frame->OnListPopupSelect(accounts, AccountPageModel::ROW_ACCOUNT, 1);
    frame->OnListPopupSelect(accounts, AccountPageModel::ROW_ENABLE, 0);
    // The tab ids are consecutive from IDC_TAB0, so adding TAB_LOGOUT presses the log-out tab.
    Command(*accounts, CSetupAccountDlg::IDC_TAB0 + int(AccountPageModel::TAB_LOGOUT));
    frame->OnListPopupSelect(accounts, AccountPageModel::ROW_LOGOUT1, 2);
    expected[5688 + 1] = 0;
    expected[6596 + 1] = 2;

    // Live channels of account 2: channel 3 off.
    frame->ShowLiveChannelPage(2);
    auto* live = dynamic_cast<CSetupLiveChannelDlg*>(frame->Page(SetupPageId::LiveChannel));
    ASSERT_NE(live, nullptr);
    // IDC_OFF0 + 2 is the third row's off switch, which clears byte 6616 + 32 + 2.
    Command(*live, CSetupSwitchRowsDlg::IDC_OFF0 + 2);
    expected[6616 + 32 + 2] = 0;

    // Time server: on, by IP address 10.0.0.0, city 3.
    frame->ShowNtpPage();
    auto* timeServer = dynamic_cast<CSetupNtpDlg*>(frame->Page(SetupPageId::Ntp));
    ASSERT_NE(timeServer, nullptr);
    frame->OnListPopupSelect(timeServer, NtpPageModel::ROW_SYNC, 1);
    frame->OnListPopupSelect(timeServer, NtpPageModel::ROW_KIND, 2);
    timeServer->AddressField().Field(0).SetWindowText("10");
    frame->OnListPopupSelect(timeServer, NtpPageModel::ROW_CITY, 3);
    expected[4141] = 1;
    expected[4144] = 2;
    expected[4180] = 10;
    expected[4140] = 3;

    Command(*frame, IDOK);
    // After OK the record must be in network order before its bytes go back to the host copy.
    ASSERT_EQ(record.GetOrder(), SetupDbRecord::Order::Network);
    {
        std::lock_guard<std::mutex> lock(rig.host.m);
        // Replaces the fetched bytes with the edited ones, so SendSetupDb sends the edits.
        rig.host.setupDb.assign(record.Data(), record.Data() + SetupDbRecord::kSize);
    }
    rig.client->SendSetupDb();
    // Once the emulator has handled one DB_UPDATE_REQ, the record it stored is compared byte by
    // byte, and each mismatch reports its offset.
    ASSERT_TRUE(rig.emulator.WaitForHandled(DB_UPDATE_REQ, 1, std::chrono::seconds(60)));
    const std::vector<std::uint8_t> stored = rig.emulator.SetupRecord();
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < expected.size(); ++i)
        EXPECT_EQ(int(stored[i]), int(expected[i])) << "byte " << i;

    // The window is destroyed and its deferred deletions are flushed before the time server
    // environment is reset, so no page outlives the environment it was given.
    frame->DestroyWindow();
    frame.reset();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    CSetupNtpDlg::SetEnvironmentForTests(std::nullopt);
}
