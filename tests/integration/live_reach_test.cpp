// Every channel within reach of the layout and channel buttons, whichever way
// the recorder answers a live request: with the channels asked for alone, or
// with every channel it has. Each press waits for the recorder's answer, so
// the next press meets the active channels that answer left behind.
#include "ViewerRig.h"

#include "video/DisplayDlg.h"

using namespace viewertest;

namespace {

std::uint32_t Be32(const std::vector<std::uint8_t>& p)
{
    return p.size() < 4 ? 0xFFFFFFFFu : std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3];
}

struct Paging {
    int button;                       // offset from the one-tile layout button
    std::vector<std::uint16_t> pages; // shown at each press, starting from another layout
};

class LiveReach : public ::testing::TestWithParam<emu::LiveAnswer> {
protected:
    static emu::EmulatorConfig Config()
    {
        emu::EmulatorConfig c = ViewerRig::Quiet();
        c.channels = 16;
        c.liveAnswer = GetParam();
        return c;
    }

    // An operator's press of a main window button that asks the recorder for
    // the shown channels; true once its answer has been handled.
    bool Press(int button)
    {
        const int sent = rig.emulator.CountReceived(LIVE_REQ);
        const int answered = rig.Client()->m_nLiveCounter.load();
        // A click comes after what the window was sent before it.
        QCoreApplication::sendPostedEvents();
        rig.viewer->SendMessage(platform::WM_COMMAND,
                                platform::MAKELONG(std::uint16_t(button), std::uint16_t(platform::BN_CLICKED)));
        if (!rig.WaitReceived(LIVE_REQ, sent + 1)
            || !PumpUntil([&] { return rig.Client()->m_nLiveCounter.load() > answered; }))
            return false;
        QCoreApplication::sendPostedEvents();
        return true;
    }
    std::uint32_t Asked() { return Be32(rig.Payloads(LIVE_REQ).back()); }
    CDisplayDlg& Display() { return *rig.viewer->m_pDisplayDlg; }
    std::uint16_t Shown() { return Display().GetShownChannelMask(); }
    int Layout()
    {
        int mode = -1;
        Display().GetLayout(&mode, nullptr);
        return mode;
    }

    // Presses the layout button once for each page, checking what each shows and asks for.
    void PageThrough(const Paging& paging)
    {
        for (std::size_t i = 0; i < paging.pages.size(); ++i) {
            SCOPED_TRACE(testing::Message() << "press " << i + 1);
            ASSERT_TRUE(Press(CViewerDlg::IDC_LAYOUT1 + paging.button));
            EXPECT_EQ(Shown(), paging.pages[i]);
            EXPECT_EQ(Asked(), paging.pages[i]);
        }
        EXPECT_EQ(rig.viewer->m_btnLayout[paging.button].GetState(), 1);
    }

    ViewerRig rig{Config()};
};

} // namespace

TEST_P(LiveReach, LayoutButtonsPageThroughEveryChannel)
{
    ASSERT_TRUE(rig.StartLive());
    const Paging tables[] = {
        {1, {0x000F, 0x00F0, 0x0F00, 0xF000, 0x000F}}, // 4 tiles: the second press shows 5-8
        {5, {0x01FF, 0xFF80, 0x01FF}},                 // 9 tiles: 8 and 9 on both pages
        {2, {0x003F, 0x0FC0, 0xF000, 0x003F}},         // 6 tiles
    };
    for (const Paging& paging : tables) {
        SCOPED_TRACE(testing::Message() << "layout button " << CViewerDlg::IDC_LAYOUT1 + paging.button);
        PageThrough(paging);
    }
    // The recorder streams the page shown, whatever its answer named.
    EXPECT_EQ(rig.emulator.StreamMask(), 0x003Fu);
}

TEST_P(LiveReach, ChannelButtonsReachEveryChannelFromSingleView)
{
    ASSERT_TRUE(rig.StartLive());
    // Channel 5 alone, then channel 2 by its button, then every other one.
    for (int channel : {4, 1, 0, 2, 3, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}) {
        SCOPED_TRACE(channel + 1);
        ASSERT_TRUE(Press(CViewerDlg::IDC_CH1 + channel));
        EXPECT_EQ(Layout(), 0);
        EXPECT_EQ(Shown(), 1u << channel);
        EXPECT_EQ(Asked(), 1u << channel);
        for (int b = 0; b < 16; ++b)
            EXPECT_EQ(rig.viewer->m_btnChannel[b].GetState(), b == channel ? 1 : 0) << "button " << b + 1;
    }
}

TEST_P(LiveReach, HiddenChannelsStayOutOfEveryPage)
{
    // Channels 5 to 8 are covert, and the operator may not see covert channels.
    rig.emulator.SetAccount(0, "admin", "admin", 0xFF & ~(1u << 5));
    rig.emulator.SetCovert(0x00F0);
    ASSERT_TRUE(rig.StartLive());
    std::uint16_t active = 0;
    Display().GetActiveMask(&active);
    EXPECT_EQ(active, 0xFF0F);

    // Four tiles: the page of channels 5 to 8 is passed over.
    PageThrough(Paging{1, {0x000F, 0x0F00, 0xF000, 0x000F}});
    // Their buttons show none of them alone.
    ASSERT_TRUE(Press(CViewerDlg::IDC_CH1 + 2));
    for (int channel = 4; channel < 8; ++channel) {
        SCOPED_TRACE(channel + 1);
        ASSERT_TRUE(Press(CViewerDlg::IDC_CH1 + channel));
        EXPECT_EQ(Shown(), 0x0004u);
        EXPECT_EQ(rig.viewer->m_btnChannel[2].GetState(), 1);
        EXPECT_EQ(rig.viewer->m_btnChannel[channel].GetState(), 0);
    }
    Display().GetActiveMask(&active);
    EXPECT_EQ(active & 0x00F0, 0);
}

INSTANTIATE_TEST_SUITE_P(RecorderKinds, LiveReach,
                         ::testing::Values(emu::LiveAnswer::AskedChannels, emu::LiveAnswer::AllChannels),
                         [](const testing::TestParamInfo<emu::LiveAnswer>& info) {
                             return info.param == emu::LiveAnswer::AllChannels ? "AnswersAll" : "AnswersAsked";
                         });
