// The remote setup end to end: the main window logged in to the emulator asks
// for the configuration record, the remote setup window opens on it, an
// operator's edit goes back on OK and the recorder keeps it; Cancel sends
// nothing, and a record whose CRC-32 fails opens no window.
#include "ViewerRig.h"

#include "EmuWire.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCovertDlg.h"
#include "setup/SetupMenuDlg.h"
#include "video/Crc32.h"

#include <QTimer>

#include <functional>

using namespace viewertest;

namespace {

constexpr int kRecordLength = 9000; // a tail of 824 bytes beyond what the client edits

struct SetupRig : ViewerRig {
    static emu::EmulatorConfig Config()
    {
        emu::EmulatorConfig c = Quiet();
        c.setupRecordLength = kRecordLength;
        return c;
    }
    SetupRig() : ViewerRig(Config())
    {
        // The program's own window; `operate` runs inside its modal loop.
        env.windows.remoteSetup = [this](CViewerDlg& main, SetupDbRecord* record, unsigned char opacity) {
            auto window = std::make_unique<CRemoteSetupDlg>(&main, record, opacity);
            ++opened;
            CRemoteSetupDlg* w = window.get();
            QTimer::singleShot(0, w, [this, w] {
                if (operate)
                    operate(*w);
            });
            return window;
        };
    }
    void Click(platform::Window& target, int id)
    {
        target.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    CSetupCovertDlg* CovertPage(CRemoteSetupDlg& w)
    {
        Click(*w.Menu(SetupMenuId::Display), 451);
        return static_cast<CSetupCovertDlg*>(w.Page(SetupPageId::Covert));
    }
    // The remote setup command, then the UI runs until the window has come and gone.
    bool OpenSetup()
    {
        const int before = opened;
        viewer->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CViewerDlg::IDC_RSETUP, platform::BN_CLICKED));
        return PumpUntil([&] { return opened > before && Client() && !Client()->m_bDbBusy; });
    }

    int opened = 0;
    std::function<void(CRemoteSetupDlg&)> operate;
};

} // namespace

TEST(RemoteSetup, ACovertEditGoesBackWithTheTailAndShowsWhenReopened)
{
    SetupRig rig;
    ASSERT_TRUE(rig.StartLive());
    const std::vector<std::uint8_t> seeded = rig.emulator.SetupRecord();
    ASSERT_EQ(seeded.size(), std::size_t(kRecordLength));
    ASSERT_EQ(seeded[74], 0);

    bool shownOff = false;
    rig.operate = [&](CRemoteSetupDlg& w) {
        CSetupCovertDlg* page = rig.CovertPage(w);
        ASSERT_NE(page, nullptr);
        EXPECT_EQ(page->ChannelCount(), 4);
        shownOff = page->OffButton(2).GetState() == 1;
        rig.Click(*page, CSetupCovertDlg::IDC_ON0 + 2); // channel 3 covert
        rig.Click(w, platform::IDOK);
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_TRUE(shownOff);
    ASSERT_TRUE(rig.WaitReceived(DB_UPDATE_REQ, 1));
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord()[74] == 1; }));

    // Only byte 74 changed; the tail came back as it was; the CRC is right.
    std::vector<std::uint8_t> expected = seeded;
    expected[74] = 1;
    EXPECT_EQ(rig.emulator.SetupRecord(), expected);
    const std::vector<std::vector<std::uint8_t>> updates = rig.Payloads(DB_UPDATE_REQ);
    ASSERT_EQ(updates.size(), 1u);
    ASSERT_EQ(updates[0].size(), std::size_t(4 + kRecordLength));
    EXPECT_EQ(emu::GetBe32(updates[0].data()), CalcCrc32(0, updates[0].data() + 4, kRecordLength));
    // Saved: the main window's copy (it holds passwords) is gone.
    ASSERT_TRUE(PumpUntil([&] { return !rig.notices.empty(); }));
    EXPECT_EQ(rig.viewer->m_setupDb.NetworkBytes(), SetupDbRecord().NetworkBytes());

    // Reopened: the edit shows; Cancel sends nothing.
    bool shownOn = false;
    rig.operate = [&](CRemoteSetupDlg& w) {
        CSetupCovertDlg* page = rig.CovertPage(w);
        ASSERT_NE(page, nullptr);
        shownOn = page->OnButton(2).GetState() == 1 && page->OffButton(1).GetState() == 1;
        rig.Click(*page, CSetupCovertDlg::IDC_ON0 + 1); // an edit, then Cancel
        rig.Click(w, platform::IDCANCEL);
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_TRUE(shownOn);
    EXPECT_EQ(rig.emulator.CountReceived(DB_INFO_REQ), 2);
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 1);
    EXPECT_EQ(rig.emulator.SetupRecord(), expected);
    EXPECT_EQ(rig.viewer->m_setupDb.NetworkBytes(), SetupDbRecord().NetworkBytes());
}

TEST(RemoteSetup, ARecordWithABadCrcOpensNoWindow)
{
    SetupRig rig;
    ASSERT_TRUE(rig.StartLive());
    rig.emulator.CorruptNextSetupCrc();
    rig.viewer->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CViewerDlg::IDC_RSETUP, platform::BN_CLICKED));
    ASSERT_TRUE(PumpUntil([&] { return !rig.notices.empty(); }));
    EXPECT_EQ(rig.notices[0], platform::Resources::Instance().LoadString(5050).toStdString());
    EXPECT_EQ(rig.opened, 0);
    EXPECT_FALSE(rig.Client()->m_bDbBusy);
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 0);
}
