// The remote setup end to end: the main window logged in to the emulator asks
// for the configuration record, the remote setup window opens on it, an
// operator's edit goes back on OK and the recorder keeps it (and announces a
// renamed camera, which its tile shows at once); Cancel sends nothing, a
// record whose CRC-32 fails opens no window, and a connection lost before the
// update's answer says the settings may not have been stored.
#include "SetupRig.h"

#include "EmuWire.h"
#include "core/NotifyContent.h"
#include "platform/TestUtil.h"
#include "setup/GridEditorPages.h"
#include "setup/RecGridPage.h"
#include "setup/SetupCamColorDlg.h"
#include "setup/SetupCamNameDlg.h"
#include "support/KeyInput.h"
#include "video/Crc32.h"
#include "video/DisplayDlg.h"

#include <QLineEdit>

#include <chrono>

using namespace viewertest;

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
    // A message after the window marks where an update it sent would stand.
    const int liveRequests = rig.emulator.CountReceived(LIVE_REQ);
    rig.Client()->SendLiveRequest(0xF);
    ASSERT_TRUE(rig.WaitReceived(LIVE_REQ, liveRequests + 1));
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

TEST(RemoteSetup, ARenamedCameraTitlesItsTileAtOnce)
{
    emu::EmulatorConfig config = SetupRig::Config(false);
    config.media = true; // four channels of pictures, each titled by its camera
    SetupRig rig(config);
    ASSERT_TRUE(rig.StartLive());
    CDisplayDlg& display = *rig.viewer->m_pDisplayDlg;
    auto title = [&] {
        QString text;
        display.GetTileTexts(1, &text, nullptr);
        return text;
    };
    ASSERT_TRUE(PumpUntil([&] { return title().startsWith(QStringLiteral("CAMERA2 ")); }, 60000));

    rig.operate = [&](CRemoteSetupDlg& w) {
        rig.Click(*w.Menu(SetupMenuId::Display), 452);
        auto* page = static_cast<CSetupCamNameDlg*>(w.Page(SetupPageId::CamName));
        ASSERT_NE(page, nullptr);
        page->NameEdit(1).SetSel(0, -1);
        keys::TypeStrokes(page->NameEdit(1).LineEdit(), QStringLiteral("Gate"));
        rig.Click(w, platform::IDOK);
    };
    ASSERT_TRUE(rig.OpenSetup());
    ASSERT_TRUE(PumpUntil([&] { return !rig.notices.empty(); }));
    EXPECT_EQ(rig.notices[0], "The settings were saved.");
    EXPECT_TRUE(PumpUntil([&] { return title().startsWith(QStringLiteral("Gate ")); }, 60000))
        << title().toStdString();
    EXPECT_EQ(rig.emulator.CountReceived(HELLO), 1); // without a new login
}

TEST(RemoteSetup, ARateUpToTheBudgetAndMotionCellsOverTheLivePictureStayWhenReopened)
{
    SetupRig rig(true);
    ASSERT_TRUE(rig.StartLive());
    const std::vector<std::uint8_t> seeded = rig.emulator.SetupRecord();
    constexpr int kRate0 = 656, kMotion = 768;
    const int cells[3][2] = {{2, 1}, {3, 1}, {2, 2}}; // (column, row) of channel 1

    int shownRate = -1;
    bool picture = false;
    std::vector<int> marked;
    auto rates = [&](CRemoteSetupDlg& w) {
        rig.Click(w, CRemoteSetupDlg::IDC_TAB_REC);
        rig.Click(*w.Menu(SetupMenuId::Rec), 451);
        auto* page = static_cast<CRecGridPage*>(w.Page(SetupPageId::RecMode0));
        if (page)
            rig.Click(*page, CRecGridPage::IDC_TAB0 + 1);
        return page;
    };
    auto motionArea = [&](CRemoteSetupDlg& w) {
        rig.Click(*w.Menu(SetupMenuId::Rec), 453);
        if (CSetupPage* motion = w.Page(SetupPageId::RecMotion))
            rig.Click(*motion, CRecGridPage::IDC_PAGE_BUTTON);
        return static_cast<CMotionAreaDlg*>(w.Page(SetupPageId::MotionArea));
    };
    rig.operate = [&](CRemoteSetupDlg& w) {
        CRecGridPage* page = rates(w);
        ASSERT_NE(page, nullptr);
        // Channel 1's slider dragged step by step to the top: the budget stops it.
        CImageSlider& slider = page->Slider(0);
        for (int pos = slider.GetPos() + 1; pos <= 30; ++pos) {
            slider.SetPos(pos);
            page->SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(slider.GetDlgCtrlID()), pos);
        }
        shownRate = slider.GetPos();
        CMotionAreaDlg* editor = motionArea(w);
        ASSERT_NE(editor, nullptr);
        // The picture under the grid is channel 1's live picture, refreshed by the page's timer.
        picture = PumpUntil([&] { return editor->MotionGrid().m_bHasImage == 1; });
        for (const auto& c : cells) {
            const platform::Rect r = CMotionAreaDlg::Cell(c[0], c[1]);
            if (editor->MotionGrid().GetCellState(r) == 1)
                continue;
            SendMouse(&editor->MotionGrid(), QEvent::MouseButtonPress, QPoint(r.left + 4, r.top + 4));
            SendMouse(&editor->MotionGrid(), QEvent::MouseButtonRelease, QPoint(r.left + 4, r.top + 4));
        }
        rig.Click(w, platform::IDOK);
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_TRUE(picture);
    ASSERT_LT(shownRate, 30);
    ASSERT_TRUE(rig.WaitReceived(DB_UPDATE_REQ, 1));
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord() != seeded; }));

    // What changed: mode-0 rates (channel 1, or its group of four) and the three cells; the budget holds.
    const std::vector<std::uint8_t> stored = rig.emulator.SetupRecord();
    ASSERT_EQ(stored.size(), seeded.size());
    EXPECT_EQ(stored[kRate0], shownRate);
    for (const auto& c : cells)
        EXPECT_EQ(stored[std::size_t(kMotion + 11 * c[1] + c[0])], 1);
    for (std::size_t i = 0; i < stored.size(); ++i) {
        const bool rate = i >= std::size_t(kRate0) && i < std::size_t(kRate0 + 4);
        const bool cell = i >= std::size_t(kMotion) && i < std::size_t(kMotion + 99);
        if (!rate && !cell) {
            EXPECT_EQ(stored[i], seeded[i]) << "byte " << i;
        }
    }
    int used = 0;
    for (int j = 0; j < 16; ++j) {
        const int res = stored[std::size_t(4044 + j)];
        used += (res == 1 ? 2 : res == 2 ? 1 : 4) * stored[std::size_t(kRate0 + j)];
    }
    EXPECT_LE(used, stored[2] == 0 ? 120 : 100);

    // Reopened: the rate and the cells show; Cancel.
    rig.operate = [&](CRemoteSetupDlg& w) {
        CRecGridPage* page = rates(w);
        ASSERT_NE(page, nullptr);
        shownRate = page->Slider(0).GetPos();
        CMotionAreaDlg* editor = motionArea(w);
        ASSERT_NE(editor, nullptr);
        for (const auto& c : cells)
            marked.push_back(editor->MotionGrid().GetCellState(CMotionAreaDlg::Cell(c[0], c[1])));
        rig.Click(w, platform::IDCANCEL);
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_EQ(shownRate, stored[kRate0]);
    EXPECT_EQ(marked, (std::vector<int>{1, 1, 1}));
}

TEST(RemoteSetup, InitializeOnTheBasicPageResetsTheRecorderAndSendsNoRecord)
{
    SetupRig rig;
    ASSERT_TRUE(rig.StartLive());
    bool basicShown = false;
    rig.operate = [&](CRemoteSetupDlg& w) {
        rig.Click(w, CRemoteSetupDlg::IDC_TAB_SYSTEM);
        CSetupPage* basic = w.Page(SetupPageId::Basic);
        basicShown = basic != nullptr;
        if (basic)
            rig.Click(*basic, 482); // Initialize: the main window asks (answered OK), the recorder resets
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_TRUE(basicShown);
    ASSERT_TRUE(rig.WaitReceived(DB_INIT_REQ, 1));
    ASSERT_FALSE(rig.notices.empty());
    EXPECT_EQ(rig.notices[0], platform::Resources::Instance().LoadString(5821).toStdString());
    EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 0);
}

// A slider moved and OK pressed while the recorder has stopped answering: the
// record goes out and no answer comes. However the connection then ends, the
// notice of its end also says that the settings may not have been stored,
// once, in the same box; an update that was answered adds nothing to it.
TEST(RemoteSetup, TheConnectionLostBeforeTheUpdateIsAnsweredSaysTheSettingsMayNotBeStored)
{
    const auto text = [](unsigned id) { return platform::Resources::Instance().LoadString(id).toStdString(); };
    const std::string mayNotBeStored = text(IDS_SETUP_MAY_NOT_BE_STORED);
    const std::string checkThem = text(IDS_SETUP_CHECK_AFTER_RECONNECT);
    EXPECT_EQ(mayNotBeStored, "The settings sent may not have been stored.");
    enum class End { Dropped, Goodbye, DroppedAfterTheAnswer };
    const struct {
        End end;
        std::vector<std::string> notice; // the one that follows the end
    } cases[] = {
        {End::Dropped, {text(5079), mayNotBeStored, checkThem}}, // "Disconnected from the recorder."
        {End::Goodbye, {text(5057), mayNotBeStored, checkThem}}, // "The recorder is restarting."
        {End::DroppedAfterTheAnswer, {text(5079)}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(int(c.end));
        SetupRig rig;
        ASSERT_TRUE(rig.StartLive());
        const bool answered = c.end == End::DroppedAfterTheAnswer;
        rig.operate = [&](CRemoteSetupDlg& w) {
            auto* colour = static_cast<CSetupCamColorDlg*>(w.Page(SetupPageId::CamColor));
            ASSERT_NE(colour, nullptr);
            colour->Slider(0).SetPos(80); // channel 1's hue
            colour->SendMessage(WM_IMAGESLIDER_CHANGE, CSetupCamColorDlg::IDC_SLIDER0, 80);
            if (!answered)
                rig.emulator.SetStalled(true); // takes what comes, sends nothing
            rig.Click(w, platform::IDOK);
        };
        rig.viewer->SendMessage(platform::WM_COMMAND,
                                platform::MAKELONG(CViewerDlg::IDC_RSETUP, platform::BN_CLICKED));
        ASSERT_TRUE(
            PumpUntil([&] { return rig.emulator.WaitForHandled(DB_UPDATE_REQ, 1, std::chrono::milliseconds(0)); }));
        EXPECT_EQ(rig.emulator.SetupRecord()[8], 80) << "the recorder took it";
        if (answered) {
            ASSERT_TRUE(PumpUntil([&] { return !rig.messages.empty(); }));
            // "The settings were saved."
            EXPECT_EQ(rig.messages, (std::vector<std::vector<std::string>>{{text(5076)}}));
        } else {
            ASSERT_TRUE(rig.Client()->m_bDbBusy);
            EXPECT_TRUE(rig.messages.empty());
        }
        const std::size_t before = rig.messages.size();
        if (c.end == End::Goodbye) {
            rig.emulator.SetStalled(false);
            rig.emulator.SayGoodbye(34);
        } else {
            rig.emulator.KillClient();
        }
        ASSERT_TRUE(PumpUntil([&] { return rig.Client() == nullptr && rig.messages.size() > before; }));
        QCoreApplication::sendPostedEvents();
        ASSERT_GT(rig.messages.size(), before);
        EXPECT_EQ(rig.messages[before], c.notice);
        // Said once: a farewell's closing that follows says no more of it.
        for (std::size_t i = before + 1; i < rig.messages.size(); ++i)
            EXPECT_EQ(rig.messages[i], (std::vector<std::string>{text(5079)}));
        EXPECT_EQ(rig.emulator.CountReceived(DB_UPDATE_REQ), 1);
    }
}
