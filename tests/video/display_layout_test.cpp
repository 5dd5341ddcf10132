// Tile layouts, pages, masks and the painting rule of the display window.
#include "video/DisplayLayout.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The main window places the display at 815 x 548 with border 1: these are
// the cell edges that placement must produce.
struct Edge {
    // First and last pixel of a cell. Between one cell's b and the next cell's a lies a single
    // pixel of border, for example 406 to 408 in kCol2.
    int a, b;
};
const Edge kCol2[] = {{2, 406}, {408, 813}};
const Edge kRow2[] = {{2, 273}, {275, 546}};
const Edge kCol3[] = {{2, 270}, {272, 541}, {543, 813}};
const Edge kRow3[] = {{2, 181}, {183, 363}, {365, 546}};
const Edge kCol4[] = {{2, 202}, {204, 405}, {407, 608}, {610, 813}};
const Edge kRow4[] = {{2, 136}, {138, 273}, {275, 410}, {412, 546}};

// The left and top edges come from cell (c0, r0) and the right and bottom edges from cell (c1,
// r1), so Q(0, 0, 1, 1) spans {2, 2, 405, 273}.
TileRect R(const Edge* cols, const Edge* rows, int c0, int r0, int c1, int r1)
{
    return TileRect{cols[c0].a, rows[r0].a, cols[c1].b, rows[r1].b};
}
TileRect Q(int c, int r) { return R(kCol4, kRow4, c, r, c, r); }
TileRect Q(int c0, int r0, int c1, int r1) { return R(kCol4, kRow4, c0, r0, c1, r1); }
TileRect T(int c, int r) { return R(kCol3, kRow3, c, r, c, r); }

CDisplayLayout PlacedLayout()
{
    CDisplayLayout l;
    // Same size and border as the main window places the display.
    l.SetLayoutRects(815, 548, 1);
    return l;
}

} // namespace

TEST(DisplayLayout, TileRectanglesOfEverySelectableMode)
{
    struct Case {
        int mode;
        std::vector<TileRect> places;
    };
    // Places are listed in drawing order. The large tiles come first, as in mode 5, where Q(0, 0,
    // 2, 2) covers nine of the sixteen cells.
    const std::vector<Case> cases = {
        {0, {TileRect{2, 2, 813, 546}}},
        {1, {R(kCol2, kRow2, 0, 0, 0, 0), R(kCol2, kRow2, 1, 0, 1, 0), R(kCol2, kRow2, 0, 1, 0, 1),
             R(kCol2, kRow2, 1, 1, 1, 1)}},
        {2, {R(kCol3, kRow3, 0, 0, 1, 1), T(2, 0), T(2, 1), T(0, 2), T(1, 2), T(2, 2)}},
        {3, {Q(0, 0, 1, 1), Q(2, 0, 3, 1), Q(0, 2, 1, 3), Q(2, 2), Q(3, 2), Q(2, 3), Q(3, 3)}},
        {5, {Q(0, 0, 2, 2), Q(3, 0), Q(3, 1), Q(3, 2), Q(0, 3), Q(1, 3), Q(2, 3), Q(3, 3)}},
        {6, {T(0, 0), T(1, 0), T(2, 0), T(0, 1), T(1, 1), T(2, 1), T(0, 2), T(1, 2), T(2, 2)}},
        {7, {Q(0, 0, 1, 1), Q(2, 0, 3, 1), Q(0, 2), Q(1, 2), Q(2, 2), Q(3, 2), Q(0, 3), Q(1, 3), Q(2, 3), Q(3, 3)}},
        {13, {Q(0, 0), Q(1, 0), Q(2, 0), Q(3, 0), Q(0, 1), Q(0, 2), Q(1, 1, 2, 2), Q(3, 1), Q(3, 2), Q(0, 3), Q(1, 3),
              Q(2, 3), Q(3, 3)}},
        {14, {Q(0, 0), Q(1, 0), Q(2, 0), Q(3, 0), Q(0, 1), Q(1, 1), Q(2, 1), Q(3, 1), Q(0, 2), Q(1, 2), Q(2, 2),
              Q(3, 2), Q(0, 3), Q(1, 3), Q(2, 3), Q(3, 3)}},
    };
    CDisplayLayout l = PlacedLayout();
    for (const Case& c : cases) {
        // The place count per mode must match TilesPerPage before any rectangle is compared.
        ASSERT_EQ(CDisplayLayout::TilesPerPage(c.mode), int(c.places.size())) << "mode " << c.mode;
        for (size_t p = 0; p < c.places.size(); ++p)
            EXPECT_EQ(l.PlaceRect(c.mode, int(p)), c.places[p]) << "mode " << c.mode << " place " << p;
    }
    // The literal corners of the 16-tile layout and the 4-tile layout.
    EXPECT_EQ(l.PlaceRect(14, 0), (TileRect{2, 2, 202, 136}));
    EXPECT_EQ(l.PlaceRect(14, 15), (TileRect{610, 412, 813, 546}));
    EXPECT_EQ(l.PlaceRect(1, 3), (TileRect{408, 275, 813, 546}));
    // Never-selected modes still get drawable tiles.
    for (int mode : {4, 8, 9, 10, 11, 12})
        for (int p = 0; p < CDisplayLayout::TilesPerPage(mode); ++p)
            EXPECT_FALSE(l.PlaceRect(mode, p).IsEmpty()) << mode << "/" << p;
}

TEST(DisplayLayout, PagesIncludingPartialLastPages)
{
    struct Case {
        int mode, page;
        std::uint16_t positions;
    };
    // Each mask marks the positions on a page. A partial last page keeps only what is left: in
    // mode 2, page 2 is positions 12 to 15 (0xF000). The 9-tile mode instead backs up to positions
    // 7 to 15 (0xFF80). A page past the end, or a mode past 14, gives 0.
    const Case cases[] = {
        {0, 0, 0x0001},  {0, 15, 0x8000}, {1, 0, 0x000F},  {1, 3, 0xF000},  {2, 0, 0x003F}, {2, 1, 0x0FC0},
        {2, 2, 0xF000},  {3, 1, 0x3F80},  {3, 2, 0xC000},  {5, 1, 0xFF00},  {6, 0, 0x01FF}, {6, 1, 0xFF80},
        {7, 1, 0xFC00},  {13, 0, 0x1FFF}, {13, 1, 0xE000}, {14, 0, 0xFFFF}, {1, 4, 0x0000}, {15, 0, 0x0000},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CDisplayLayout::PagePositions(c.mode, c.page), c.positions) << c.mode << "/" << c.page;
}

TEST(DisplayLayout, PageCountRowsByChannelCount)
{
    // One entry per mode from 0 to 14; a mode's page count is the channel count divided by its
    // tiles per page, rounded up. For example, 16 channels in the 6-tile mode give 3 pages, and 8
    // channels in the 7-tile mode give 2.
    EXPECT_EQ(CDisplayLayout::PageCountsFor(4), (PageCountRow{4, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(CDisplayLayout::PageCountsFor(8), (PageCountRow{8, 2, 2, 2, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1}));
    EXPECT_EQ(CDisplayLayout::PageCountsFor(16), (PageCountRow{16, 4, 3, 3, 3, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1}));
    // A default layout uses the 16-channel row, starts in mode 14 and shows every position.
    CDisplayLayout l;
    EXPECT_EQ(l.PageCounts(), CDisplayLayout::PageCountsFor(16));
    EXPECT_EQ(l.Mode(), 14);
    EXPECT_EQ(l.PageMask(), 0xFFFF);
}

TEST(DisplayLayout, NineTileSecondPageRepeatsPositionsSevenAndEight)
{
    CDisplayLayout l = PlacedLayout();
    l.SetActiveChannels(0xFFFF, false);
    l.SetKeepPage(false);
    ASSERT_TRUE(l.SelectLayout(6));
    EXPECT_EQ(l.PositionRect(7), l.PlaceRect(6, 7));
    EXPECT_EQ(l.PositionRect(8), l.PlaceRect(6, 8));
    ASSERT_TRUE(l.SelectLayout(6)); // the same button again: page 1
    EXPECT_EQ(l.Page(), 1);
    // On page 1, positions 7 to 15 are drawn in places 0 to 8, so position 7 takes the first
    // place.
    EXPECT_EQ(l.PositionRect(7), l.PlaceRect(6, 0));
    EXPECT_EQ(l.PositionRect(8), l.PlaceRect(6, 1));
    EXPECT_EQ(l.PositionRect(15), l.PlaceRect(6, 8));
}

TEST(DisplayLayout, SelectLayoutPagingAndKeepPage)
{
    CDisplayLayout l = PlacedLayout();
    l.SetActiveChannels(0xFFFF, false);
    // Keep-page starts set: pressing the current layout keeps its page.
    EXPECT_TRUE(l.SelectLayout(14));
    EXPECT_EQ(l.Page(), 0);
    l.SetKeepPage(false);
    EXPECT_TRUE(l.SelectLayout(1));
    EXPECT_EQ(l.Page(), 0);
    std::vector<int> pages;
    for (int i = 0; i < 5; ++i) {
        EXPECT_TRUE(l.SelectLayout(1));
        pages.push_back(l.Page());
    }
    // The 4-tile mode has four pages here, so the fifth press wraps to page 0 and the next one
    // goes to 1. Page 1 covers positions 4 to 7 (0x00F0).
    EXPECT_EQ(pages, (std::vector<int>{1, 2, 3, 0, 1}));
    EXPECT_EQ(l.PageMask(), 0x00F0);
    // A different layout starts at its first page.
    EXPECT_TRUE(l.SelectLayout(2));
    EXPECT_EQ(l.Page(), 0);
}

TEST(DisplayLayout, SelectLayoutSkipsPagesWithoutActiveChannels)
{
    CDisplayLayout l = PlacedLayout();
    l.SetActiveChannels(0x8000, false); // only channel 16
    int computed = 0;
    EXPECT_TRUE(l.SelectLayout(1, &computed));
    // Only bit 15 is active, so pages 0 to 2 are passed over and page 3 holds it. `computed`
    // counts the 4 pages tried.
    EXPECT_EQ(l.Page(), 3);
    EXPECT_EQ(computed, 4);

    // No active channel: false, page still computed.
    CDisplayLayout none = PlacedLayout();
    EXPECT_FALSE(none.SelectLayout(2, &computed));
    EXPECT_EQ(none.Page(), 0);
    // Without any active channel, the 6-tile mode still lands on page 0 with positions 0 to 5.
    EXPECT_EQ(none.PageMask(), 0x003F);
    EXPECT_EQ(computed, 1);

    // Active channels on no page (a 4-channel row with channel 10 active):
    // seventeen advances, then page 0 once more.
    CDisplayLayout four = PlacedLayout();
    four.SetPageCounts(CDisplayLayout::PageCountsFor(4));
    four.SetActiveChannels(0x0200, false);
    EXPECT_TRUE(four.SelectLayout(1, &computed));
    EXPECT_EQ(four.Page(), 0);
    EXPECT_EQ(computed, 19);

    // A table of zero pages does not divide by zero.
    PageCountRow zero{};
    four.SetPageCounts(zero);
    four.SetKeepPage(false);
    EXPECT_TRUE(four.SelectLayout(1));
    EXPECT_EQ(four.Page(), 0);
    // Modes outside 0 to 14 are refused.
    EXPECT_FALSE(four.SelectLayout(-1));
    EXPECT_FALSE(four.SelectLayout(15));
}

TEST(DisplayLayout, MasksPositionsAndSingleView)
{
    CDisplayLayout l = PlacedLayout();
    EXPECT_TRUE(l.SetActiveChannels(0x000B, false));
    // Setting the same mask again reports no change.
    EXPECT_FALSE(l.SetActiveChannels(0x000B, false));
    EXPECT_EQ(l.PaintMask(), 0x000B);
    l.SetShownMask(0);
    // Marking a channel drawn adds it to the active mask too: 0x000B becomes 0x002B.
    l.MarkChannelDrawn(5);
    EXPECT_EQ(l.ActiveMask(), 0x002B);
    EXPECT_EQ(l.PaintMask(), 0x0020);
    EXPECT_EQ(l.DrawnMask(), 0x0020);
    l.ClearDrawnMask();
    EXPECT_EQ(l.DrawnMask(), 0);
    l.MarkChannelDrawn(16); // out of range: ignored
    l.MarkChannelDrawn(-1);
    EXPECT_EQ(l.ActiveMask(), 0x002B);

    // Swapping positions 0 and 3 moves channel 3 to position 0 and channel 0 to position 3, so
    // both lookups give 3.
    ASSERT_TRUE(l.SwapPositions(0, 3));
    EXPECT_EQ(l.ChannelAt(0), 3);
    EXPECT_EQ(l.PositionOf(0), 3);
    EXPECT_FALSE(l.SwapPositions(0, 16));

    // Single view of an inactive channel changes nothing.
    EXPECT_FALSE(l.ShowSingleChannel(2));
    EXPECT_EQ(l.Mode(), 14);
    // Channel 3 (index 3) sits at position 0 now.
    ASSERT_TRUE(l.ShowSingleChannel(3));
    EXPECT_EQ(l.Mode(), 0);
    EXPECT_EQ(l.Page(), 0);
    // The single-view page equals the position of the channel, here 0, so only bit 0 is on the
    // page.
    EXPECT_EQ(l.PageMask(), 0x0001);
    EXPECT_EQ(l.PaintMask(), 0);
    EXPECT_TRUE(l.KeepPage());
    EXPECT_EQ(l.ShownChannelMask(), 0x0008);
    int index = -1;
    // The channel's bit must be in the given mask; `index` counts the set bits below it.
    EXPECT_EQ(l.GetSingleViewChannel(0x000B, &index), 3);
    EXPECT_EQ(index, 2); // bits 0 and 1 lie below channel 3
    EXPECT_EQ(l.GetSingleViewChannel(0x0003, &index), -1);
    EXPECT_TRUE(l.IsSingleViewChannel(3, 0xFFFF));
    EXPECT_FALSE(l.IsSingleViewChannel(3, 0x0007));
    EXPECT_FALSE(l.IsSingleViewChannel(0, 0xFFFF));
    EXPECT_EQ(l.ChannelRect(3), (TileRect{2, 2, 813, 546}));

    // Reset with an empty mask puts the map back in order.
    l.SetActiveChannels(0, true);
    EXPECT_EQ(l.ChannelAt(0), 0);
    EXPECT_EQ(l.ChannelAt(3), 3);
    l.SetActiveChannels(0x0001, false);
    l.SwapPositions(0, 1);
    // Only an empty mask restores the identity map; with a non-empty one, channel 1 stays at
    // position 0.
    l.SetActiveChannels(0x0002, true); // not empty: the map stays
    EXPECT_EQ(l.ChannelAt(0), 1);

    // Outside single view there is no single-view channel.
    l.RestoreLayout(14, 0);
    EXPECT_EQ(l.GetSingleViewChannel(0xFFFF, &index), -1);
}

TEST(DisplayLayout, PaintStepsOfPartialPages)
{
    CDisplayLayout l = PlacedLayout();
    auto steps = [&](int mode, int page) {
        l.RestoreLayout(mode, page);
        std::vector<std::pair<int, bool>> out;
        for (auto s : l.PaintSteps())
            out.emplace_back(s.position, s.emptyPlace);
        return out;
    };
    using V = std::vector<std::pair<int, bool>>;
    // In the 6-tile mode, page 2 has four positions (12 to 15). The two places left over are drawn
    // as empty, using positions 4 and 5.
    EXPECT_EQ(steps(2, 2), (V{{12, false}, {13, false}, {14, false}, {15, false}, {4, true}, {5, true}}));
    EXPECT_EQ(steps(3, 2), (V{{14, false}, {15, false}, {2, true}, {3, true}, {4, true}, {5, true}, {6, true}}));
    EXPECT_EQ(steps(7, 1).size(), 10u);
    EXPECT_EQ(steps(13, 1).size(), 13u);
    // The second 9-tile page starts at position 7, per the page mask 0xFF80.
    EXPECT_EQ(steps(6, 1).front().first, 7);
    // In mode 0, page 9 draws only position 9.
    EXPECT_EQ(steps(0, 9), (V{{9, false}}));
    // An empty place draws in the tile of its position on the first page, which
    // is the free place of the partial page.
    l.RestoreLayout(2, 2);
    EXPECT_EQ(l.PositionRect(4), l.PlaceRect(2, 4));
    // Position 12 is the first position of page 2 and so takes place 0.
    EXPECT_EQ(l.PositionRect(12), l.PlaceRect(2, 0));
}

TEST(DisplayLayout, PaintingDecisionTable)
{
    enum { ON = 1, OFF = 0 };
    DisplayLinkState none;
    // Three fields fill in order with no gaps: connected, live, playback, a sub flag, and a zero
    // video-loss mask.
    DisplayLinkState live{true, true, false, false, 0};
    DisplayLinkState play{true, false, true, false, 0};
    DisplayLinkState playSub{true, false, true, true, 0};
    DisplayLinkState connectedIdle{true, false, false, false, 0};
    struct Case {
        const char* name;
        bool onPage, inPaint, drawn, hidden, loss;
        DisplayLinkState link;
        TilePicture expect;
    };
    using P = TilePicture;
    const Case cases[] = {
        {"live hidden beats drawn", ON, ON, ON, ON, OFF, live, P::Hidden},
        {"live drawn", ON, ON, ON, OFF, ON, live, P::Stored},
        {"live undrawn loss", ON, ON, OFF, OFF, ON, live, P::VideoLoss},
        {"live undrawn", ON, ON, OFF, OFF, OFF, live, P::Idle},
        {"playback+sub hidden", ON, ON, ON, ON, OFF, playSub, P::Hidden},
        {"playback+sub undrawn loss is idle", ON, ON, OFF, OFF, ON, playSub, P::Idle},
        {"playback drawn ignores hidden", ON, ON, ON, ON, OFF, play, P::Stored},
        {"no link drawn", ON, ON, ON, OFF, OFF, none, P::Stored},
        {"no link undrawn", ON, ON, OFF, OFF, OFF, none, P::Idle},
        {"not painted, no link", ON, OFF, ON, ON, ON, none, P::Idle},
        {"not painted, live loss first", ON, OFF, ON, ON, ON, live, P::VideoLoss},
        {"not painted, live hidden", OFF, ON, ON, ON, OFF, live, P::Hidden},
        {"not painted, live", ON, OFF, ON, OFF, OFF, live, P::Idle},
        {"not painted, playback+sub hidden", ON, OFF, OFF, ON, OFF, playSub, P::Hidden},
        {"not painted, playback hidden", ON, OFF, OFF, ON, OFF, play, P::Idle},
        {"not painted, connected idle", ON, OFF, ON, ON, ON, connectedIdle, P::Idle},
    };
    // The rows show the order of the rules. In live view and in playback with the sub flag, hidden
    // beats drawn. Plain playback draws a stored picture even when hidden. Live view off the paint
    // mask shows video loss before hidden.
    for (const Case& c : cases)
        EXPECT_EQ(CDisplayLayout::DecidePicture(c.onPage, c.inPaint, c.drawn, c.hidden, c.loss, c.link), c.expect)
            << c.name;

    // Through the layout: the mask bits come from the channel at the position.
    CDisplayLayout l = PlacedLayout();
    // After the swap, position 0 holds channel 2, which is drawn, and position 2 holds channel 0,
    // whose bit is the only one set in the loss mask.
    l.SwapPositions(0, 2);
    l.MarkChannelDrawn(2);
    DisplayLinkState lossOn2 = live;
    lossOn2.videoLossMask = 0x0001;
    EXPECT_EQ(l.DecidePicture(0, false, lossOn2), TilePicture::Stored);
    EXPECT_EQ(l.DecidePicture(2, false, lossOn2), TilePicture::VideoLoss);
}

TEST(DisplayLayout, FrameRateAndPtzChoice)
{
    // Half the rate, rounded up: 25 gives 13, 1 gives 1, 60 gives 30.
    EXPECT_EQ(CDisplayLayout::FramesPerSecond(25), 13);
    EXPECT_EQ(CDisplayLayout::FramesPerSecond(0), 0);
    EXPECT_EQ(CDisplayLayout::FramesPerSecond(1), 1);
    EXPECT_EQ(CDisplayLayout::FramesPerSecond(60), 30);

    CDisplayLayout l = PlacedLayout();
    l.SetActiveChannels(0xFFFF, false);
    l.SetKeepPage(false);
    l.SelectLayout(1); // positions 0..3
    EXPECT_EQ(l.ChoosePtzChannel(9, 0x0000), 9);  // position 0 shown, channel 1 has video: keep
    // Channels 1 and 2 (bits 0 and 1) have lost video, so the first shown channel with video is 2.
    EXPECT_EQ(l.ChoosePtzChannel(9, 0x0003), 2);  // first shown channel without loss
    // Every shown channel has lost video, so there is no choice.
    EXPECT_EQ(l.ChoosePtzChannel(9, 0x000F), std::nullopt);
    l.SelectLayout(1); // positions 4..7
    // Page 1 shows positions 4 to 7, which do not include 0. Bit 4 is lost, so the choice falls to
    // the channel with bit 5.
    EXPECT_EQ(l.ChoosePtzChannel(0, 0x0010), 5);
}
