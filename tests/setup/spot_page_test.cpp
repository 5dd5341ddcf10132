// The spot monitor page: the mode and the group dwell copy it makes, dwell
// sliders by channel and by group, what the Duration tab offers by mode and
// channel count, and the event switches.
#include "SetupPageRig.h"

#include "setup/SetupSpotDlg.h"

using namespace setuptest;
using P = CSetupSpotDlg;

namespace {

// A recorder description with only the channel count changed.
Recorder Channels(int n)
{
    Recorder r;
    r.channels = n;
    return r;
}

// Every dwell byte differs, so a copy from one channel to another shows in the record.
void PutDwells(SetupPageRig& rig) // 5, 10, ... 80
{
    for (int i = 0; i < 16; ++i)
        rig.Put(604 + i, 5 * (i + 1));
}

} // namespace

// Groups of four give each group its first channel's dwell: 608 was 25, so 608 to 611 become 25.
// Groups of eight take 604's 5 and 612's 45. Modes 0 and 5 and the Off buttons leave the dwells
// unchanged.
TEST(SpotPage, ChoosingAModeCopiesGroupDwells)
{
    struct Case {
        const char* what;
        int id;
        std::vector<int> dwells; // 604..619 afterwards (empty: as before)
        int mode;                // byte 600 afterwards
    };
    // The Off case expects mode 3, the value the record holds before the click.
    const Case cases[] = {
        {"groups of four", P::IDC_MODE_ON0 + 1, {5, 5, 5, 5, 25, 25, 25, 25, 45, 45, 45, 45, 65, 65, 65, 65}, 1},
        {"groups of eight", P::IDC_MODE_ON0 + 2, {5, 5, 5, 5, 5, 5, 5, 5, 45, 45, 45, 45, 45, 45, 45, 45}, 2},
        {"one camera", P::IDC_MODE_ON0 + 0, {}, 0},
        {"motion", P::IDC_MODE_ON0 + 5, {}, 5},
        {"an Off button does nothing", P::IDC_MODE_OFF0 + 1, {}, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        PutDwells(rig);
        rig.Put(600, 3);
        P& page = rig.Open<P>(SetupPageId::Spot);
        // The received mode 3 shows as its pressed On button before any click.
        EXPECT_EQ(page.ModeOn(3).GetState(), 1);
        SetupPageRig::Click(page, c.id);
        EXPECT_EQ(rig.At(600), c.mode);
        for (int i = 0; i < 16; ++i)
            EXPECT_EQ(rig.At(604 + i), c.dwells.empty() ? 5 * (i + 1) : c.dwells[std::size_t(i)]) << i;
        // Only the chosen mode's On button is pressed; mode 4 has no On button here to check.
        for (int m : {0, 1, 2, 3, 5})
            EXPECT_EQ(page.ModeOn(m).GetState(), m == c.mode ? 1 : 0) << m;
        // Duration for the stepping modes, Event On/Off for the event modes.
        EXPECT_EQ(page.Tab(1).isVisibleTo(&page), c.mode < 4);
        // The two tabs swap at mode 4, so exactly one of them is visible after each choice.
        EXPECT_EQ(page.Tab(2).isVisibleTo(&page), c.mode >= 4);
        // Byte 601 must match the snapshot taken before the page opened.
        EXPECT_EQ(rig.At(601), rig.before.Data()[601]);
    }
}

// In groups of four, only the first slider of each group shows, while all 16 channel labels stay
// visible.
TEST(SpotPage, GroupSlidersWriteTheirGroups)
{
    SetupPageRig rig;
    // Mode 1 leaves PutDwells' distinct dwells in place until a slider moves.
    rig.Put(600, 1); // the fixture's dwells are all different
    P& page = rig.Open<P>(SetupPageId::Spot);
    SetupPageRig::Click(page, P::IDC_TAB_DURATION);
    EXPECT_EQ(page.CurrentView(), P::View::Duration);
    // Group mode uses background 2, and one-camera mode uses 1 (see the next test).
    EXPECT_EQ(page.BackgroundIndex(), 2);
    for (int i = 0; i < 16; ++i) {
        // Sliders 0, 4, 8 and 12 stand for groups 1 to 4.
        EXPECT_EQ(page.Slider(i).isVisibleTo(&page), i % 4 == 0) << i;
        EXPECT_EQ(page.Rows().ChannelLabel(i).isVisibleTo(&page), true) << i;
    }
    // The sliders keep their per-row places, 67 plus 23 per row, so slider 4 is at 159.
    EXPECT_EQ(page.Slider(4).geometry().top(), 67 + 23 * 4);

    // Group 2 (channels 5-8) to position 6: 30 seconds for each.
    SetupPageRig::Drag(page, page.Slider(4), 6);
    // Each step is 5 seconds: position 6 gives 30, written to all four channels of the group.
    EXPECT_EQ(rig.Changed(), (std::vector<int>{608, 609, 610, 611}));
    for (int b = 608; b < 612; ++b)
        EXPECT_EQ(rig.At(b), 30);
    EXPECT_EQ(page.Label(P::IDC_GROUP4_READOUT0 + 1).GetWindowText(), P::SecondsText(30));

    // Ticking a group's box ticks the group; groups 1 and 3 ticked move together.
    rig.Mark();
    // Ticking row 0 and clicking its box ticks the whole group, rows 0 to 3; row 8 does the same
    // for rows 8 to 11.
    page.Rows().SetTicked(0, true);
    SetupPageRig::Click(page, SetupChannelRows::IDC_TICK0);
    page.Rows().SetTicked(8, true);
    SetupPageRig::Click(page, SetupChannelRows::IDC_TICK0 + 8);
    EXPECT_TRUE(page.Rows().IsTicked(3));
    EXPECT_TRUE(page.Rows().IsTicked(11));
    // Group 1's slider also writes group 3, since both groups are ticked: position 3 gives 15
    // seconds.
    SetupPageRig::Drag(page, page.Slider(0), 3);
    EXPECT_EQ(rig.Changed(), (std::vector<int>{604, 605, 606, 607, 612, 613, 614, 615}));
    EXPECT_EQ(rig.At(614), 15);
    // Group 3 has readout offset 2, and its readout follows the value written into its channels.
    EXPECT_EQ(page.Label(P::IDC_GROUP4_READOUT0 + 2).GetWindowText(), P::SecondsText(15));
}

// Received dwells that do not fit a step are shown at a nearby position and are not written back.
TEST(SpotPage, ReceivedDwellsShowAtAStepAndStay)
{
    SetupPageRig rig;
    rig.Put(600, 0);
    rig.Put(604, 12);
    rig.Put(605, 250);
    P& page = rig.Open<P>(SetupPageId::Spot);
    SetupPageRig::Click(page, P::IDC_TAB_DURATION);
    // One-camera mode uses background 1.
    EXPECT_EQ(page.BackgroundIndex(), 1);
    // 12 seconds shows at position 2, which reads 10 seconds.
    EXPECT_EQ(page.Slider(0).GetPos(), 2);
    EXPECT_EQ(page.Label(P::IDC_READOUT0).GetWindowText(), P::SecondsText(10));
    // 250 seconds shows at position 48, which reads 240 seconds.
    EXPECT_EQ(page.Slider(1).GetPos(), 48);
    EXPECT_EQ(page.Label(P::IDC_READOUT0 + 1).GetWindowText(), P::SecondsText(240));
    EXPECT_TRUE(rig.Changed().empty());
    // One camera at a time: a slider writes its channel, and ticked rows with a ticked row.
    page.Rows().SetTicked(0, true);
    page.Rows().SetTicked(5, true);
    // Row 1 is not ticked, so only its own channel 605 changes.
    SetupPageRig::Drag(page, page.Slider(1), 1);
    EXPECT_EQ(rig.Changed(), std::vector<int>{605});
    // Row 0 is ticked and takes ticked row 5 with it. Changed still lists 605 from the drag
    // before, since no Mark came between.
    SetupPageRig::Drag(page, page.Slider(0), 4);
    EXPECT_EQ(rig.Changed(), (std::vector<int>{604, 605, 609}));
    EXPECT_EQ(rig.At(609), 20);
}

// Clicking Duration where it offers nothing leaves the Mode view. This happens when the chosen
// grouping covers every channel.
TEST(SpotPage, WhatDurationOffersByModeAndChannels)
{
    struct Case {
        const char* what;
        int channels, mode;
        bool duration;
    };
    // Groups of four on 8 channels make two groups, so Duration opens. Eight on 8 and sixteen on
    // 16 make one group, so it does not.
    const Case cases[] = {
        {"groups of four on 4 channels", 4, 1, false},
        {"groups of four on 8 channels", 8, 1, true},
        {"groups of eight on 8 channels", 8, 2, false},
        {"all sixteen", 16, 3, false},
        {"one camera on 4 channels", 4, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetupPageRig rig;
        rig.Put(600, c.mode);
        P& page = rig.Open<P>(SetupPageId::Spot, Channels(c.channels));
        SetupPageRig::Click(page, P::IDC_TAB_DURATION);
        EXPECT_EQ(page.CurrentView(), c.duration ? P::View::Duration : P::View::Mode);
        // Mode 2 needs more than 4 channels and mode 3 more than 8.
        EXPECT_EQ(page.ModeOn(2).IsButtonEnabled(), c.channels > 4);
        EXPECT_EQ(page.ModeOn(3).IsButtonEnabled(), c.channels > 8);
        EXPECT_TRUE(rig.Changed().empty());
    }
}

// Mode 4 can be received but has no On button to press. The event tab is still offered for it.
TEST(SpotPage, EventSwitchesInTheEventModes)
{
    SetupPageRig rig;
    rig.Put(600, 4); // received, not offered
    rig.Put(620 + 2, 2);
    P& page = rig.Open<P>(SetupPageId::Spot, Channels(8));
    for (int m : {0, 1, 2, 3, 5})
        EXPECT_NE(page.ModeOn(m).GetState(), 1) << m;
    EXPECT_FALSE(page.ModeOn(4).isVisibleTo(&page));
    EXPECT_TRUE(page.Tab(2).isVisibleTo(&page));
    SetupPageRig::Click(page, P::IDC_TAB_EVENT);
    EXPECT_EQ(page.CurrentView(), P::View::Event);
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(page.EventOn(i).isVisibleTo(&page), i < 8) << i;
    // Any event byte other than 1 shows as Off, as 2 does here.
    EXPECT_EQ(page.EventOff(2).GetState(), 1) << "2 shows as Off";

    page.Rows().SetTicked(0, true);
    page.Rows().SetTicked(2, true);
    // Row 1 is not ticked, so its click writes only 621. Row 0 is ticked and also writes row 2's
    // byte 622.
    SetupPageRig::Click(page, P::IDC_EVENT_ON0 + 1); // unticked: alone
    SetupPageRig::Click(page, P::IDC_EVENT_ON0 + 0); // ticked: with row 3
    // The three writes each set their channel's event byte to 1.
    EXPECT_EQ(rig.Changed(), (std::vector<int>{620, 621, 622}));
    EXPECT_EQ(rig.At(622), 1);
    EXPECT_EQ(page.EventOn(2).GetState(), 1);
    // Event clicks never touch byte 600.
    EXPECT_EQ(rig.At(600), 4) << "the mode stays as received";
}
