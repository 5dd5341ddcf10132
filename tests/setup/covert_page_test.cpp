// The covert page in its frame: rows by the recorder's channel count, the
// ticked-row rule on its On and Off buttons, and values other than 0 and 1.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupCovertDlg.h"
#include "setup/SetupMenuDlg.h"

#include "net/NetClient.h"
#include "platform/Resources.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>
#include <vector>

using namespace platform;

namespace {

class CovertPageTest : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (frame)
            frame->DestroyWindow();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // The window on a recorder of `channels` channels (0: no connection), on the covert page.
    CSetupCovertDlg& Open(int channels)
    {
        if (channels > 0) {
            client = std::make_unique<CNetClient>(nullptr, nullptr);
            client->m_hello.channel_num = std::uint8_t(channels);
        }
        env.client = [this] { return client.get(); };
        frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        Click(*frame->Menu(SetupMenuId::Display), 451);
        auto* page = static_cast<CSetupCovertDlg*>(frame->Page(SetupPageId::Covert));
        EXPECT_NE(page, nullptr);
        return *page;
    }
    static void Click(Window& parent, int id)
    {
        parent.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    std::vector<int> Covert(int n = 16) const
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i)
            v.push_back(record.Get(setupdb::kCamCovert, i));
        return v;
    }
    // 1 where a row shows On, 0 where it shows Off.
    static std::vector<int> Shown(CSetupCovertDlg& page, int n)
    {
        std::vector<int> v;
        for (int i = 0; i < n; ++i) {
            EXPECT_NE(page.OnButton(i).GetState(), page.OffButton(i).GetState()) << "row " << i;
            v.push_back(page.OnButton(i).GetState() == 1 ? 1 : 0);
        }
        return v;
    }

    std::unique_ptr<CNetClient> client;
    RemoteSetupEnv env;
    SetupDbRecord record;
    std::unique_ptr<CRemoteSetupDlg> frame;
};

} // namespace

TEST_F(CovertPageTest, ShowsTheRecordersChannelsOnly)
{
    struct Case {
        int channels, rows;
    };
    for (const Case c : {Case{4, 4}, Case{8, 8}, Case{16, 16}, Case{0, 16}}) {
        CSetupCovertDlg& page = Open(c.channels);
        EXPECT_EQ(page.ChannelCount(), c.rows) << c.channels;
        EXPECT_EQ(page.geometry(), QRect(197, 83, 403, 417));
        for (int i = 0; i < 16; ++i) {
            const bool shown = i < c.rows;
            EXPECT_EQ(page.Rows().TickBox(i).isVisibleTo(&page), shown) << c.channels << " row " << i;
            EXPECT_EQ(page.Rows().ChannelLabel(i).isVisibleTo(&page), shown) << c.channels << " row " << i;
            EXPECT_EQ(page.OnButton(i).isVisibleTo(&page), shown) << c.channels << " row " << i;
            EXPECT_EQ(page.OffButton(i).isVisibleTo(&page), shown) << c.channels << " row " << i;
        }
        EXPECT_EQ(page.Rows().ChannelLabel(2).GetWindowText(),
                  Resources::Instance().LoadString(5152) + QStringLiteral("03"));
        EXPECT_EQ(page.Rows().TickBox(1).geometry(), QRect(6, 30, 15, 15));
        EXPECT_EQ(page.OffButton(1).geometry(), QRect(236, 29, 100, 17));

        // All Check ticks the recorder's rows only; Return All unticks them.
        Click(page, SetupChannelRows::IDC_ALL_CHECK);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(page.Rows().IsTicked(i), i < c.rows) << c.channels << " row " << i;
        Click(page, SetupChannelRows::IDC_RETURN_ALL);
        for (int i = 0; i < 16; ++i)
            EXPECT_FALSE(page.Rows().IsTicked(i));
        TearDown();
    }
}

TEST_F(CovertPageTest, AValueGoesToItsRowAndToTheOtherTickedRows)
{
    CSetupCovertDlg& page = Open(4);
    page.Rows().SetTicked(0, true);
    page.Rows().SetTicked(2, true);
    record.Set(setupdb::kCamCovert, 5, 1); // a channel the recorder does not have: never written

    Click(page, CSetupCovertDlg::IDC_ON0 + 1); // row 2, unticked: only itself
    EXPECT_EQ(Covert(6), (std::vector<int>{0, 1, 0, 0, 0, 1}));
    Click(page, CSetupCovertDlg::IDC_ON0 + 0); // row 1, ticked: rows 1 and 3
    EXPECT_EQ(Covert(6), (std::vector<int>{1, 1, 1, 0, 0, 1}));
    EXPECT_EQ(Shown(page, 4), (std::vector<int>{1, 1, 1, 0}));
    Click(page, CSetupCovertDlg::IDC_OFF0 + 2); // row 3, ticked: rows 3 and 1
    EXPECT_EQ(Covert(6), (std::vector<int>{0, 1, 0, 0, 0, 1}));
    EXPECT_EQ(Shown(page, 4), (std::vector<int>{0, 1, 0, 0}));
}

TEST_F(CovertPageTest, AnUnknownValueShowsOffAndStaysUntilItsRowIsSet)
{
    record.Set(setupdb::kCamCovert, 0, 2);
    record.Set(setupdb::kCamCovert, 1, 1);
    CSetupCovertDlg& page = Open(4);
    EXPECT_EQ(Shown(page, 4), (std::vector<int>{0, 1, 0, 0}));

    page.Rows().SetTicked(1, true);
    page.Rows().SetTicked(3, true);
    Click(page, CSetupCovertDlg::IDC_OFF0 + 1); // rows 2 and 4; row 1 is not ticked
    EXPECT_EQ(Covert(4), (std::vector<int>{2, 0, 0, 0}));
    Click(page, CSetupCovertDlg::IDC_ON0 + 2);
    EXPECT_EQ(Covert(4), (std::vector<int>{2, 0, 1, 0}));
    page.Rows().SetTicked(0, true);
    Click(page, CSetupCovertDlg::IDC_ON0 + 3); // now row 1 is ticked too
    EXPECT_EQ(Covert(4), (std::vector<int>{1, 1, 1, 1}));

    // Leaving the page and coming back shows what was written.
    Click(*frame->Menu(SetupMenuId::Display), 451 + 1); // the camera name page takes its place
    Click(*frame, CRemoteSetupDlg::IDC_TAB_REC);
    EXPECT_EQ(frame->Page(SetupPageId::Covert), nullptr);
    Click(*frame, CRemoteSetupDlg::IDC_TAB_DISPLAY);
    Click(*frame->Menu(SetupMenuId::Display), 451);
    auto* again = static_cast<CSetupCovertDlg*>(frame->Page(SetupPageId::Covert));
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(Shown(*again, 4), (std::vector<int>{1, 1, 1, 1}));
    EXPECT_FALSE(again->Rows().IsTicked(0)) << "rows open unticked";
}
