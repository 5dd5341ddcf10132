// The PTZ camera, controller and speed pages, the serial and smart pages in
// their frame: rows by channel count, tabs, the id and speed sliders with the
// ticked-row rule, list choices through the frame's pop-up, the Up, Next and
// Prev links, stored values outside the pages' ranges, and the value sliders'
// thumb as the skin draws it.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/SetupMenuDlg.h"
#include "setup/system/SetupNavigation.h"
#include "setup/system/SetupPtzDevicePage.h"
#include "setup/system/SetupPtzSpeedDlg.h"
#include "setup/system/SetupSerialDlg.h"
#include "setup/system/SetupSmallPagesDlg.h"
#include "setup/system/SetupSmartDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <QImage>
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

using namespace platform;

namespace {

class PtzPagesTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (frame)
            frame->DestroyWindow();
        frame.reset();
        client.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window on a recorder of `channels` channels (0: no connection).
    CRemoteSetupDlg& OpenFrame(int channels, bool sub52 = false)
    {
        if (channels > 0) {
            client = std::make_unique<CNetClient>(nullptr, nullptr);
            client->m_hello.channel_num = std::uint8_t(channels);
            client->m_bSub52 = sub52;
        }
        env.client = [this] { return client.get(); };
        frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        return *frame;
    }
    template <class Page>
    Page& Open(SetupPageId slot, int channels, bool sub52 = false)
    {
        OpenFrame(channels, sub52).ShowPage(slot);
        auto* page = dynamic_cast<Page*>(frame->Page(slot));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static void Click(Window& parent, int id)
    {
        parent.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    static void Drag(Window& page, CImageSlider& slider, int id, int pos)
    {
        slider.SetPos(pos);
        page.SendMessage(WM_IMAGESLIDER_CHANGE, WPARAM(id), LPARAM(slider.GetPos()));
    }
    // Opens the list of a value label and picks entry `index`.
    void Pick(CSetupPage& page, int labelId, int row, int index)
    {
        Click(page, labelId);
        ASSERT_NE(frame->ListPopup(), nullptr) << "no list for label " << labelId;
        frame->OnListPopupSelect(&page, row, index);
    }
    std::vector<int> Bytes(setupdb::Bytes f, int n) const
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(record.Get(f, i));
        return v;
    }

    std::unique_ptr<CNetClient> client;
    RemoteSetupEnv env;
    SetupDbRecord record;
    std::unique_ptr<CRemoteSetupDlg> frame;
};

QString Off()
{
    return Resources::Instance().LoadString(5340);
}

} // namespace

TEST_F(PtzPagesTest, CameraPageRowsTabsAndUp)
{
    struct Case {
        int channels;
        bool sub52;
        int rows;
        bool up;
    };
    for (const Case c : {Case{4, false, 4, false}, Case{8, true, 8, true}, Case{0, false, 16, true}}) {
        auto& page = Open<CSetupPtzCameraDlg>(SetupPageId::PtzCamera, c.channels, c.sub52);
        EXPECT_EQ(page.geometry(), QRect(197, 83, 403, 417));
        EXPECT_EQ(page.Tab(), ptzsetup::kTabId);
        EXPECT_EQ(page.TabButton(0).GetState(), 1);
        for (int r = 0; r < 16; ++r) {
            const bool shown = r < c.rows;
            EXPECT_EQ(page.ChannelRows().TickBox(r).isVisibleTo(&page), shown) << c.channels << " row " << r;
            EXPECT_EQ(page.Slider(r).isVisibleTo(&page), shown) << c.channels << " row " << r;
            EXPECT_EQ(page.ValueLabel(r).isVisibleTo(&page), shown) << c.channels << " row " << r;
        }
        EXPECT_EQ(page.UpButton().isVisibleTo(&page), c.up) << c.channels;
        EXPECT_EQ(page.ValueLabel(1).geometry(), QRect(315, 54, 72, 14));
        EXPECT_EQ(page.Slider(1).geometry(), QRect(103, 56, 190, 9));

        // All Check ticks the recorder's rows; a tab switch unticks them and
        // moves the value column.
        Click(page, SetupChannelRows::IDC_ALL_CHECK);
        EXPECT_EQ(page.ChannelRows().IsTicked(c.rows - 1), true);
        Click(page, CSetupPtzDevicePage::IDC_TAB0 + ptzsetup::kTabBaud);
        EXPECT_EQ(page.Tab(), ptzsetup::kTabBaud);
        for (int r = 0; r < 16; ++r)
            EXPECT_FALSE(page.ChannelRows().IsTicked(r));
        EXPECT_FALSE(page.Slider(0).isVisibleTo(&page));
        EXPECT_EQ(page.ValueLabel(1).geometry(), QRect(165, 54, 180, 14));
        TearDown();
    }
}

TEST_F(PtzPagesTest, CameraIdsBySliderAndList)
{
    record.Set(setupdb::kPtzCameraId, 0, 255);
    record.Set(setupdb::kPtzCameraId, 1, 4);
    record.Set(setupdb::kPtzCameraId, 2, 1);
    record.Set(setupdb::kPtzCameraId, 5, 9); // a channel the recorder does not have
    auto& page = Open<CSetupPtzCameraDlg>(SetupPageId::PtzCamera, 4);
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "255");
    EXPECT_EQ(page.ValueLabel(3).GetWindowText(), Off());
    EXPECT_EQ(page.Slider(1).GetPos(), 4);

    // Rows 1 and 3 ticked: "+1" on row 1 raises both from their own ids.
    page.ChannelRows().SetTicked(0, true);
    page.ChannelRows().SetTicked(2, true);
    Pick(page, CSetupPtzCameraDlg::IDC_VALUE0, 0, 7);
    EXPECT_EQ(Bytes(setupdb::kPtzCameraId, 6), (std::vector<int>{255, 4, 2, 0, 0, 9}));
    EXPECT_EQ(page.ValueLabel(2).GetWindowText(), "2");
    EXPECT_EQ(page.Slider(2).GetPos(), 2);
    // "-1" on the unticked row 2 changes it alone.
    Pick(page, CSetupPtzCameraDlg::IDC_VALUE0 + 1, 1, 6);
    EXPECT_EQ(Bytes(setupdb::kPtzCameraId, 4), (std::vector<int>{255, 3, 2, 0}));

    // The slider of ticked row 3 carries row 1 along; an unticked row's only itself.
    Drag(page, page.Slider(2), CSetupPtzDevicePage::IDC_SLIDER0 + 2, 7);
    EXPECT_EQ(Bytes(setupdb::kPtzCameraId, 4), (std::vector<int>{7, 3, 7, 0}));
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "7");
    EXPECT_EQ(page.Slider(0).GetPos(), 7);
    Drag(page, page.Slider(3), CSetupPtzDevicePage::IDC_SLIDER0 + 3, 0);
    Drag(page, page.Slider(1), CSetupPtzDevicePage::IDC_SLIDER0 + 1, 0);
    EXPECT_EQ(Bytes(setupdb::kPtzCameraId, 4), (std::vector<int>{7, 0, 7, 0}));
    EXPECT_EQ(page.ValueLabel(1).GetWindowText(), Off());

    // Without tables from the recorder the protocol and baud lists offer
    // nothing, and open all the same: their frame alone.
    for (int tab : {ptzsetup::kTabProtocol, ptzsetup::kTabBaud}) {
        Click(page, CSetupPtzDevicePage::IDC_TAB0 + tab);
        Click(page, CSetupPtzCameraDlg::IDC_VALUE0);
        ASSERT_NE(frame->ListPopup(), nullptr) << tab;
        EXPECT_EQ(frame->ListPopup()->Count(), 0) << tab;
        EXPECT_EQ(frame->ListPopup()->height(), 10) << tab;
        if (tab == ptzsetup::kTabProtocol) {
            EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "") << "no name for a protocol the recorder did not send";
        }
    }
}

TEST_F(PtzPagesTest, ControllerEditsItsOneRow)
{
    for (int i = 0; i < 16; ++i)
        record.Set(setupdb::kPtzKeyboardId, i, std::uint8_t(i == 0 ? 1 : 40 + i));
    auto& page = Open<CSetupPtzControllerDlg>(SetupPageId::PtzController, 16);
    EXPECT_FALSE(page.UpButton().isVisibleTo(&page));
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "1");
    Pick(page, CSetupPtzControllerDlg::IDC_VALUE, 0, 6); // "-1" at 1
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), Off());
    Drag(page, page.Slider(0), CSetupPtzDevicePage::IDC_SLIDER0, 200);
    EXPECT_EQ(record.Get(setupdb::kPtzKeyboardId, 0), 200);
    for (int i = 1; i < 16; ++i)
        EXPECT_EQ(record.Get(setupdb::kPtzKeyboardId, i), 40 + i);
    // Without a rate offered, the Baud Rate tab says so.
    Click(page, CSetupPtzDevicePage::IDC_TAB0 + ptzsetup::kTabBaud);
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "None");
}

TEST_F(PtzPagesTest, SpeedSlidersSnapAndFollowTicks)
{
    record.Set(setupdb::kPtzPanLow, 0, 0);
    record.Set(setupdb::kPtzPanLow, 1, 12);
    auto& page = Open<CSetupPtzSpeedDlg>(SetupPageId::PtzSpeed, 8);
    EXPECT_EQ(page.ValueLabel(0).GetWindowText(), "1");
    EXPECT_EQ(page.ValueLabel(1).GetWindowText(), "10"); // a stored 12 shows 10...
    EXPECT_EQ(record.Get(setupdb::kPtzPanLow, 1), 12);   // ...and is kept
    EXPECT_FALSE(page.Slider(8).isVisibleTo(&page));

    // Rows 2 and 5 ticked, Tilt High: row 2's slider to 6 sets both.
    Click(page, CSetupPtzSpeedDlg::IDC_TAB0 + 3);
    page.Rows().SetTicked(1, true);
    page.Rows().SetTicked(4, true);
    Drag(page, page.Slider(1), CSetupPtzSpeedDlg::IDC_SLIDER0 + 1, 6);
    EXPECT_EQ(record.Get(setupdb::kPtzTiltHigh, 1), 5);
    EXPECT_EQ(record.Get(setupdb::kPtzTiltHigh, 4), 5);
    EXPECT_EQ(page.Slider(4).GetPos(), 6);
    EXPECT_EQ(page.ValueLabel(4).GetWindowText(), "6");
    // Dragged to the left end it snaps back to 1 and stores 0; an unticked row goes alone.
    Drag(page, page.Slider(2), CSetupPtzSpeedDlg::IDC_SLIDER0 + 2, 0);
    EXPECT_EQ(page.Slider(2).GetPos(), 1);
    EXPECT_EQ(record.Get(setupdb::kPtzTiltHigh, 2), 0);
    EXPECT_EQ(record.Get(setupdb::kPtzTiltHigh, 1), 5);
    for (int t : {0, 1, 2})
        EXPECT_EQ(record.Get(ptzsetup::PtzSpeedModel::Field(t), 4), 0) << t;
    // A tab switch unticks the rows.
    Click(page, CSetupPtzSpeedDlg::IDC_TAB0);
    EXPECT_FALSE(page.Rows().IsTicked(1));
    EXPECT_EQ(page.TabButton(0).GetState(), 1);
    EXPECT_EQ(page.TabButton(3).GetState(), 0);
}

TEST_F(PtzPagesTest, LinksBetweenTheSystemPages)
{
    struct Case {
        SetupPageId from;
        SetupPageArgs fromArgs;
        int button;
        SetupPageId to;
        int kind, account; // the arguments the target was made with
        bool follow = false; // through the table alone (the page's own tests press its button)
    };
    const SetupPageArgs none;
    SetupPageArgs accountThree;
    accountThree.kind = 1;
    accountThree.account = 3;
    const Case cases[] = {
        {SetupPageId::Basic, none, 483, SetupPageId::Deinterlace, 0, 0},
        {SetupPageId::Deinterlace, none, 482, SetupPageId::Basic, 0, 0},
        {SetupPageId::Account, accountThree, 480, SetupPageId::LiveChannel, 0, 3, true},
        {SetupPageId::LiveChannel, accountThree, 482, SetupPageId::Account, 1, 3},
        {SetupPageId::PtzCamera, none, CSetupPtzDevicePage::IDC_NEXT, SetupPageId::PtzSpeed, 0, 0},
        {SetupPageId::PtzCamera, none, CSetupPtzDevicePage::IDC_UP, SetupPageId::Serial, 0, 0},
        {SetupPageId::PtzSpeed, none, CSetupPtzSpeedDlg::IDC_PREV, SetupPageId::PtzCamera, 0, 0},
        {SetupPageId::PtzSpeed, none, CSetupPtzSpeedDlg::IDC_UP, SetupPageId::Serial, 0, 0},
        {SetupPageId::PtzController, none, CSetupPtzDevicePage::IDC_UP, SetupPageId::Serial, 0, 0},
        {SetupPageId::Serial, none, CSetupSerialDlg::IDC_TELEMETRY, SetupPageId::PtzCamera, 0, 0},
        {SetupPageId::Serial, none, CSetupSerialDlg::IDC_KEYBOARD, SetupPageId::PtzController, 0, 0},
    };
    OpenFrame(16, true);
    for (const Case& c : cases) {
        frame->ShowPage(c.from, c.fromArgs);
        CSetupPage* from = frame->Page(c.from);
        ASSERT_NE(from, nullptr) << int(c.from);
        if (c.follow)
            NavigateSetupPage(*frame, c.from, c.button, c.fromArgs.account);
        else
            Click(*from, c.button);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSetupPage* to = frame->Page(c.to);
        ASSERT_NE(to, nullptr) << int(c.from) << " " << c.button;
        EXPECT_EQ(frame->Page(c.from), nullptr) << int(c.from) << " " << c.button;
        EXPECT_EQ(to->Args().kind, c.kind) << int(c.from) << " " << c.button;
        EXPECT_EQ(to->Args().account, c.account) << int(c.from) << " " << c.button;
        frame->DestroyPagesExcept(nullptr);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Every link of the table is among the cases, and other buttons have none.
    int links = 0;
    for (int slot = 0; slot < kSetupPageCount; ++slot)
        for (int button = 470; button < 500; ++button)
            links += FindSetupPageLink(SetupPageId(slot), button) != nullptr;
    EXPECT_EQ(links, int(std::size(cases)));
}

TEST_F(PtzPagesTest, SerialRoleWritesOnceAndKeepsUnknownValues)
{
    auto& page = Open<CSetupSerialDlg>(SetupPageId::Serial, 16, true);
    EXPECT_EQ(page.ValueLabel().GetWindowText(), "Keyboard Input");
    Pick(page, CSetupSerialDlg::IDC_VALUE, 0, 1);
    EXPECT_EQ(record.Get(setupdb::kSerialRole), 1);
    EXPECT_EQ(page.ValueLabel().GetWindowText(), "Telemetry Output");
    // The same choice again, another row or an index past the list write nothing.
    record.Set(setupdb::kSerialRole, 1);
    for (auto [row, index] : {std::pair{0, 1}, std::pair{1, 0}, std::pair{0, 2}})
        frame->OnListPopupSelect(&page, row, index);
    EXPECT_EQ(record.Get(setupdb::kSerialRole), 1);
    TearDown();

    // A role the list does not name shows nothing and opens no list.
    record.Set(setupdb::kSerialRole, 7);
    auto& odd = Open<CSetupSerialDlg>(SetupPageId::Serial, 16, true);
    EXPECT_EQ(odd.ValueLabel().GetWindowText(), "");
    Click(odd, CSetupSerialDlg::IDC_VALUE);
    EXPECT_EQ(frame->ListPopup(), nullptr);
    EXPECT_EQ(record.Get(setupdb::kSerialRole), 7);
}

TEST_F(PtzPagesTest, SmartSwitchesAndValue)
{
    record.Set(setupdb::kSmartSetting, 0, 2);
    record.Set(setupdb::kSmartSetting, 1, 5);
    record.Set(setupdb::kSmartSetting, 2, 1);
    auto& page = Open<CSetupSmartDlg>(SetupPageId::Smart, 16);
    const QString unit = Resources::Instance().LoadString(5871);
    EXPECT_EQ(page.ValueLabel().GetWindowText(), "05 " + unit);
    EXPECT_EQ(CSetupSmartDlg::ValueText(99), "99 " + unit);
    // A stored 2 shows Off and stays until a button of its row is pressed.
    EXPECT_EQ(page.OffButton(0).GetState(), 1);
    EXPECT_EQ(page.OnButton(1).GetState(), 1);
    Click(page, CSetupSmartDlg::IDC_OFF_THIRD);
    EXPECT_EQ(record.Get(setupdb::kSmartSetting, 0), 2);
    EXPECT_EQ(record.Get(setupdb::kSmartSetting, 2), 0);
    EXPECT_EQ(page.OffButton(1).GetState(), 1);
    Click(page, CSetupSmartDlg::IDC_ON_FIRST);
    EXPECT_EQ(record.Get(setupdb::kSmartSetting, 0), 1);
    EXPECT_EQ(page.OnButton(0).GetState(), 1);
    EXPECT_EQ(page.OffButton(0).GetState(), 0);
    // The slider's left end stores 0 with its own text.
    Drag(page, page.Slider(), CSetupSmartDlg::IDC_SLIDER, 0);
    EXPECT_EQ(record.Get(setupdb::kSmartSetting, 1), 0);
    EXPECT_EQ(page.ValueLabel().GetWindowText(), Resources::Instance().LoadString(5243));
}

TEST_F(PtzPagesTest, ValueSlidersShowTheirThumbAtBothEndsOfTheRange)
{
    // Whether the slider, as it paints itself with the skin, has a light
    // (thumb) pixel on its middle row in x [from, to): the track is dark and
    // its filled part the accent blue, so only the thumb is light.
    const auto thumbIn = [](CImageSlider& slider, int from, int to) {
        const QImage shot = slider.grab().toImage();
        for (int x = from; x < to; ++x) {
            const QColor c = shot.pixelColor(x, shot.height() / 2);
            if (c.red() > 200 && c.green() > 200 && c.blue() > 200)
                return true;
        }
        return false;
    };
    const std::pair<const char*, std::function<CImageSlider&()>> sliders[] = {
        {"auto delete", [&]() -> CImageSlider& { return Open<CSetupAutoDeleteDlg>(SetupPageId::AutoDelete, 16).Slider(); }},
        {"camera id", [&]() -> CImageSlider& { return Open<CSetupPtzCameraDlg>(SetupPageId::PtzCamera, 16).Slider(3); }},
        {"controller id",
         [&]() -> CImageSlider& { return Open<CSetupPtzControllerDlg>(SetupPageId::PtzController, 16).Slider(0); }},
    };
    const int thumb = Resources::Instance().LoadBitmap(setuplook::kSliderThumb).Width();
    ASSERT_GT(thumb, 0);
    for (const auto& [name, open] : sliders) {
        CImageSlider& slider = open();
        const int w = slider.width();
        ASSERT_EQ(slider.size(), QSize(190, 9)) << name;
        slider.SetPos(slider.GetRangeMin());
        EXPECT_TRUE(thumbIn(slider, 0, thumb)) << name << " at its minimum";
        EXPECT_FALSE(thumbIn(slider, thumb, w)) << name << " at its minimum";
        slider.SetPos(slider.GetRangeMax());
        EXPECT_TRUE(thumbIn(slider, w - thumb, w)) << name << " at its maximum";
        EXPECT_FALSE(thumbIn(slider, 0, w - thumb)) << name << " at its maximum";
        TearDown();
    }
}
