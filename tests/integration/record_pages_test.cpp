// The record pages against the recorder emulator: the configuration record
// fetched over the connection, a mode-0 rate raised until the budget stops
// it and a motion cell marked in the remote setup window, OK, and the
// record the recorder keeps differs from what it sent exactly there.
#include "CatalogueFixture.h"

#include "platform/TestUtil.h"
#include "setup/GridEditorPages.h"
#include "setup/RecGridPage.h"
#include "setup/RemoteSetupDlg.h"

#include <QCoreApplication>

using namespace nettest;

namespace {

void Click(platform::Window& target, int id)
{
    target.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
    QCoreApplication::sendPostedEvents();
}

void Drag(platform::Window& page, CImageSlider& slider, int pos)
{
    slider.SetPos(pos);
    page.SendMessage(WM_IMAGESLIDER_CHANGE, platform::WPARAM(slider.GetDlgCtrlID()), pos);
}

constexpr int kRate0 = 656, kRes0 = 4044, kMotion = 768;

} // namespace

TEST(RecordPages, ARateAndAMotionCellGoBackToTheRecorderAndNothingElse)
{
    CatalogueRig rig; // four channels, NTSC
    ASSERT_TRUE(rig.ok);
    std::vector<std::uint8_t> seeded(SetupDbRecord::kSize);
    for (std::size_t i = 0; i < seeded.size(); ++i)
        seeded[i] = std::uint8_t(i * 7 + 3);
    seeded[2] = 0; // NTSC: a budget of 120
    const std::uint8_t rates[4] = {8, 8, 7, 7};
    for (int j = 0; j < 16; ++j) {
        seeded[std::size_t(kRate0 + j)] = j < 4 ? rates[j] : 0;
        seeded[std::size_t(kRes0 + j)] = 0; // 4CIF
    }
    const int cell = kMotion + 99 * 1 + 11 * 4 + 3; // channel 2, row 5, column 4
    seeded[std::size_t(cell)] = 0;
    rig.emulator.SetSetupRecord(seeded);

    rig.client->RequestSetupDb();
    ASSERT_TRUE(WaitUntil([&] { return rig.host.setupDbStores.load() == 1; }));
    SetupDbRecord record;
    {
        std::lock_guard<std::mutex> lock(rig.host.m);
        record.Assign(rig.host.setupDb.data(), rig.host.setupDb.size());
    }

    RemoteSetupEnv env;
    env.client = [&] { return rig.client.get(); };
    env.grabMotion = [](CMotionGridCtrl*, int) {}; // no main window: the no-picture background
    CRemoteSetupDlg frame(nullptr, &record, 255, env);
    frame.Create(nullptr);
    auto* rates0 = static_cast<CRecGridPage*>(frame.ShowPage(SetupPageId::RecMode0));
    ASSERT_NE(rates0, nullptr);
    Click(*rates0, CRecGridPage::IDC_TAB0 + 1);
    Drag(*rates0, rates0->Slider(1), 3);
    // Channel 1 up as far as it goes: the others use 4 x (3 + 7 + 7), (120 - 68) / 4 = 13.
    for (int pos = 9; pos <= 30; ++pos)
        Drag(*rates0, rates0->Slider(0), pos);
    EXPECT_EQ(rates0->Slider(0).GetPos(), 13);

    frame.ShowMotionAreaPage();
    auto* motion = static_cast<CMotionAreaDlg*>(frame.Page(SetupPageId::MotionArea));
    ASSERT_NE(motion, nullptr);
    Click(*motion, CGridEditorPage::IDC_CHANNEL0 + 1);
    const platform::Rect r = CMotionAreaDlg::Cell(3, 4);
    SendMouse(&motion->MotionGrid(), QEvent::MouseButtonPress, QPoint(r.left + 5, r.top + 5));
    SendMouse(&motion->MotionGrid(), QEvent::MouseButtonRelease, QPoint(r.left + 5, r.top + 5));
    ASSERT_TRUE(motion->IsRefreshing());
    Click(frame, platform::IDOK);
    EXPECT_EQ(frame.Page(SetupPageId::MotionArea), nullptr);

    {
        std::lock_guard<std::mutex> lock(rig.host.m);
        const auto bytes = record.NetworkBytes();
        rig.host.setupDb.assign(bytes.begin(), bytes.end());
    }
    rig.client->SendSetupDb();
    ASSERT_TRUE(rig.owner.WaitNotify(NOTIFY_SETUP_SAVED, 0));
    std::vector<std::uint8_t> expected = seeded;
    expected[std::size_t(kRate0)] = 13;
    expected[std::size_t(kRate0 + 1)] = 3;
    expected[std::size_t(cell)] = 1;
    const std::vector<std::uint8_t> stored = rig.emulator.SetupRecord();
    ASSERT_EQ(stored.size(), expected.size());
    for (std::size_t i = 0; i < stored.size(); ++i)
        EXPECT_EQ(int(stored[i]), int(expected[i])) << "byte " << i;
    int used = 0;
    for (int j = 0; j < 4; ++j)
        used += 4 * stored[std::size_t(kRate0 + j)];
    EXPECT_LE(used, 120);
    frame.DestroyWindow();
}
