/*
 * Drives the motion, region-mask and schedule grid controls with synthetic mouse events and direct
 * owner calls, then checks the state bytes they write, the region box and pixels grabbed from
 * their painting. The Grids fixture puts flat single-colour bitmaps in the resource table, so a
 * grabbed pixel tells which picture was drawn. Each Make helper creates a control on the shared
 * owner, loads its bitmaps, points m_pStates at the caller's vector and lays out cells, in that
 * order, before any event is sent. The mask helper also points m_pBox at the fixture's box array.
 * TearDown removes the added bitmaps again.
 */
#include "ui/MaskGridCtrl.h"
#include "ui/MotionGridCtrl.h"
#include "ui/ScheduleGridCtrl.h"

#include "platform/Resources.h"
#include "platform/TestUtil.h"

#include <gtest/gtest.h>
#include <QPaintEvent>

#include <vector>

using namespace platform;

namespace {

// Each colour is distinct, so a pixel read back names its source: background and overlay for the
// grid bitmaps, and one colour per schedule state picture.
const QRgb kBackground = qRgb(30, 40, 50), kOverlay = qRgb(0, 170, 230), kState2 = qRgb(200, 30, 40),
           kState3 = qRgb(240, 240, 0), kState1 = qRgb(10, 200, 90);

// A solid RGB32 image of w by h pixels in one colour.
QImage Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// The owner's layout: row by row from the top, column by column from the left.
void AddCells(CCellGridCtrl& grid, int columns, int rows, int cw, int ch)
{
    // Cell (c, r) spans c·cw to (c+1)·cw across and r·ch to (r+1)·ch down; with cw 36, column 2
    // covers x 72 to 108.
    for (int r = 0; r < rows; ++r)
        for (int c = 0; c < columns; ++c)
            grid.AddCell(Rect(c * cw, r * ch, (c + 1) * cw, (r + 1) * ch));
}

void Press(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonPress, p); }
void Release(QWidget* w, QPoint p) { SendMouse(w, QEvent::MouseButtonRelease, p); }
// Press, then two moves with only the left button held (halfway, then the target), then release.
// When from equals to, the grid sees this as a click, which the motion test relies on.
void Drag(QWidget* w, QPoint from, QPoint to)
{
    Press(w, from);
    SendMouse(w, QEvent::MouseMove, (from + to) / 2, Qt::NoButton, Qt::LeftButton);
    SendMouse(w, QEvent::MouseMove, to, Qt::NoButton, Qt::LeftButton);
    Release(w, to);
}

// Returns the indexes of the non-zero bytes in ascending order, so a whole state array can be
// compared with a short list.
std::vector<size_t> Set(const std::vector<unsigned char>& bytes)
{
    std::vector<size_t> out;
    for (size_t i = 0; i < bytes.size(); ++i)
        if (bytes[i])
            out.push_back(i);
    return out;
}

// A bottom-up picture of blue, green, red bytes whose top half (as shown) is
// `top` and bottom half `bottom`.
std::vector<unsigned char> Picture(int w, int h, QRgb top, QRgb bottom)
{
    // Three bytes per pixel and w·h pixels, with no row padding.
    std::vector<unsigned char> px(size_t(w) * h * 3);
    for (int row = 0; row < h; ++row) {
        // Rows are stored bottom-up, so the first h/2 rows are the lower half on screen. For h
        // 576, rows 0 to 287 get bottom and rows 288 to 575 get top.
        const QRgb c = row < h / 2 ? bottom : top; // row 0 is the bottom row
        for (int x = 0; x < w; ++x) {
            unsigned char* p = &px[(size_t(row) * w + x) * 3];
            p[0] = qBlue(c);
            p[1] = qGreen(c);
            p[2] = qRed(c);
        }
    }
    return px;
}

class Grids : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& res = Resources::Instance();
        // These ids get flat bitmaps: 2320, 2322 and 2324 the background, 2321, 2323 and 2325 the
        // overlay, and 1770 to 1775 the schedule colours. Grabs can then be compared with known
        // values.
        for (unsigned id : {2320u, 2322u, 2324u})
            res.AddBitmap(id, Flat(400, 400, kBackground));
        for (unsigned id : {2321u, 2323u, 2325u})
            res.AddBitmap(id, Flat(400, 400, kOverlay));
        res.AddBitmap(1771, Flat(350, 360, kBackground));
        res.AddBitmap(1770, Flat(350, 360, kState1));
        res.AddBitmap(1772, Flat(350, 360, kBackground));
        res.AddBitmap(1773, Flat(350, 360, kState1));
        res.AddBitmap(1774, Flat(350, 360, kState2));
        res.AddBitmap(1775, Flat(350, 360, kState3));
        owner.resize(420, 420);
    }
    // Removes the added bitmaps, so later tests see the table without them.
    void TearDown() override { Resources::Instance().RemoveOverrides(); }

    void MakeMotion(CMotionGridCtrl& g, std::vector<unsigned char>& states)
    {
        // 360 by 288 is exactly 10 columns by 8 rows of 36-pixel cells.
        g.Create("", WS_VISIBLE, Rect(0, 0, 360, 288), &owner, 437);
        g.LoadBitmaps(Resources::Instance());
        // Holds 99 bytes for each of 16 channels. The index (channel × 9 + row) × 11 + column
        // leaves room for 9 rows of 11, more than the 10 × 8 cells laid out.
        states.assign(16 * 99, 0);
        // The control writes marks through this pointer into the caller's vector, so the test
        // reads them straight from states.
        g.m_pStates = states.data();
        AddCells(g, 10, 8, 36, 36);
    }
    void MakeMask(CMaskGridCtrl& g, std::vector<unsigned char>& states, bool tall)
    {
        // 356 is 89 columns of 4 pixels. The heights 292 and 244 give the row counts the expected
        // indexes assume: 73 when tall and 61 otherwise.
        g.Create("", WS_VISIBLE, Rect(0, 0, 356, tall ? 292 : 244), &owner, 996);
        g.m_bTall = tall ? 1 : 0;
        g.LoadBitmaps(Resources::Instance(), &owner);
        // 89 bytes per row, Rows() rows per channel, 16 channels.
        states.assign(size_t(16) * 89 * g.Rows(), 0);
        g.m_pStates = states.data();
        // The control writes each channel's selected bounds into the fixture's box, in four blocks
        // of 16 bytes (see Box).
        g.m_pBox = box;
        AddCells(g, 89, g.Rows(), 4, 4);
    }
    void MakeSchedule(CScheduleGridCtrl& g, std::vector<unsigned char>& states, int mode)
    {
        g.Create("", WS_VISIBLE, Rect(0, 0, 350, 360), &owner, 437);
        g.LoadBitmaps(Resources::Instance(), mode);
        // One byte per day and hour, indexed day × 24 + hour. The loops below add cells 50 wide
        // and 15 high.
        states.assign(7 * 24, 0);
        g.m_pStates = states.data();
        for (int h = 0; h < 24; ++h)
            for (int d = 0; d < 7; ++d)
                g.AddCell(Rect(50 * d, 15 * h, 50 * d + 50, 15 * h + 15));
    }
    std::vector<int> Box(int channel) const
    {
        // Returns the channel's left column, right column, top row and bottom row, in the order
        // the tests compare them.
        return {box[channel], box[16 + channel], box[32 + channel], box[48 + channel]};
    }

    Window owner;
    // Zero-filled, so a channel the test never selects reads as 0.
    unsigned char box[64] = {};
};

} // namespace

TEST_F(Grids, StateBytesFollowTheIndexOfEachLayout)
{
    struct Case { int channel, column, row; size_t index; };
    // Motion: (channel x 9 + row) x 11 + column, on 10 x 8 cells of 36.
    for (Case c : {Case{0, 0, 0, 0}, Case{3, 4, 2, 323}, Case{15, 9, 7, 1571}}) {
        CMotionGridCtrl g;
        std::vector<unsigned char> states;
        MakeMotion(g, states);
        g.m_nChannel = c.channel;
        // Clicks the centre of cell (column, row). For channel 3, column 4, row 2 the index is (3
        // × 9 + 2) × 11 + 4 = 323.
        SendClick(&g, QPoint(36 * c.column + 18, 36 * c.row + 18));
        EXPECT_EQ(Set(states), std::vector<size_t>{c.index}) << c.channel << ":" << c.column << "," << c.row;
    }
    // Schedule: day x 24 + hour, on 7 x 24 cells of 50 x 15.
    for (Case c : {Case{0, 0, 0, 0}, Case{0, 3, 10, 82}, Case{0, 6, 23, 167}}) {
        CScheduleGridCtrl g;
        std::vector<unsigned char> states;
        MakeSchedule(g, states, 0);
        // Day 3, hour 10 is clicked at (175, 157) and marks byte 3 × 24 + 10 = 82.
        SendClick(&g, QPoint(50 * c.column + 25, 15 * c.row + 7));
        EXPECT_EQ(Set(states), std::vector<size_t>{c.index}) << c.column << "," << c.row;
    }
    // Region: (channel x rows + row) x 89 + column; a 2 x 2 band from (column, row).
    struct MaskCase { bool tall; int channel, column, row; size_t index; };
    for (MaskCase c : {MaskCase{true, 2, 10, 5, 13449}, MaskCase{false, 15, 87, 59, 86773}, MaskCase{false, 0, 0, 0, 0}}) {
        CMaskGridCtrl g;
        std::vector<unsigned char> states;
        MakeMask(g, states, c.tall);
        g.m_nChannel = c.channel;
        // Drags from just inside cell (column, row) to just inside (column + 1, row + 1), the
        // smallest band the grid takes. With tall, channel 2, column 10, row 5 the index is (2 ×
        // 73 + 5) × 89 + 10 = 13449. The band also marks the next column (+1) and the next row
        // (+89).
        Drag(&g, QPoint(4 * c.column + 1, 4 * c.row + 1), QPoint(4 * c.column + 6, 4 * c.row + 6));
        EXPECT_EQ(Set(states), (std::vector<size_t>{c.index, c.index + 1, c.index + 89, c.index + 90}))
            << c.channel << ":" << c.column << "," << c.row;
        EXPECT_EQ(Box(c.channel), (std::vector<int>{c.column, c.column + 1, c.row, c.row + 1}));
    }
}

TEST_F(Grids, MotionBandInvertsMixedCellsAndClickToggles)
{
    CMotionGridCtrl g;
    std::vector<unsigned char> states;
    MakeMotion(g, states);
    g.SelectCell(Rect(36, 36, 72, 72));   // (1, 1)
    g.SelectCell(Rect(72, 72, 108, 108)); // (2, 2)
    g.SelectCell(Rect(0, 0, 36, 36));     // (0, 0), outside the band
    // On channel 0 the index is row × 11 + column, so (1,1) is 12 and (2,2) is 24.
    EXPECT_EQ(Set(states), (std::vector<size_t>{0, 12, 24}));
    // The band covers cells (1..2, 1..2) and inverts each one. The two marked cells clear, (2,1) =
    // 13 and (1,2) = 23 are set, and (0,0) outside the band is left alone.
    Drag(&g, QPoint(40, 40), QPoint(100, 100));
    EXPECT_EQ(g.GetCellState(Rect(36, 36, 72, 72)), 0);
    EXPECT_EQ(g.GetCellState(Rect(72, 72, 108, 108)), 0);
    EXPECT_EQ(g.GetCellState(Rect(72, 36, 108, 72)), 1);
    EXPECT_EQ(g.GetCellState(Rect(36, 72, 72, 108)), 1);
    EXPECT_EQ(Set(states), (std::vector<size_t>{0, 13, 23})) << "(0,0) stays, (2,1) and (1,2) flip on";
    // A plain click toggles the one cell under it; a drag back to the press point is a click too.
    SendClick(&g, QPoint(10, 10));
    Drag(&g, QPoint(50, 10), QPoint(50, 10));
    // The click at (10,10) cleared (0,0), and the zero-length drag toggled (1,0), index 1, on.
    EXPECT_EQ(Set(states), (std::vector<size_t>{1, 13, 23}));
    g.ClearCell(Rect(36, 0, 72, 36));
    g.SelectAll();
    // Counts the 10 × 8 laid-out cells, not the 99 bytes of the channel.
    EXPECT_EQ(Set(states).size(), 80u);
    g.ClearAll();
    EXPECT_TRUE(Set(states).empty());
}

TEST_F(Grids, RegionSelectionNeedsTwoCellsEachWayAndEveryPressStartsAnew)
{
    CMaskGridCtrl g;
    std::vector<unsigned char> states;
    MakeMask(g, states, true);
    g.m_nChannel = 1;
    struct Case { const char* what; QPoint from, to; std::vector<int> box; size_t marked; };
    // Cells are 4 pixels square. (9,13) is column 2, row 3, and (19,18) is column 4, row 4, which
    // makes a 3 × 2 band. (349,285) to (355,291) reaches the last column, 88, and the last tall
    // row, 72.
    const Case cases[] = {
        {"3 x 2 band", QPoint(9, 13), QPoint(19, 18), {2, 4, 3, 4}, 6},
        {"one cell", QPoint(9, 13), QPoint(9, 13), {0, 0, 0, 0}, 0},
        {"one row", QPoint(9, 13), QPoint(30, 14), {0, 0, 0, 0}, 0},
        {"one column", QPoint(9, 13), QPoint(10, 40), {0, 0, 0, 0}, 0},
        {"outside every cell", QPoint(360, 10), QPoint(380, 30), {0, 0, 0, 0}, 0},
        {"2 x 2 at the far corner", QPoint(349, 285), QPoint(355, 291), {87, 88, 71, 72}, 4},
    };
    for (const Case& c : cases) {
        // Something else is selected, and the box holds stale values.
        g.SelectCellsInRect(Rect(100, 100, 120, 120));
        // Old marks plus 0x55 in every box byte show whether each press clears the selection and
        // rewrites channel 1's box, to zeros when the band is refused.
        std::fill(box, box + 64, 0x55);
        Drag(&g, c.from, c.to);
        EXPECT_EQ(Box(1), c.box) << c.what;
        EXPECT_EQ(Set(states).size(), c.marked) << c.what << ": the press cleared the old selection";
        EXPECT_EQ(Box(0), (std::vector<int>{0x55, 0x55, 0x55, 0x55})) << "other channels keep theirs";
    }
    // SelectCellsInRect marks only cells wholly inside and leaves the box alone.
    std::fill(box, box + 64, 0x55);
    g.ClearAll();
    // Cells 1 and 2 span 4 to 12, wholly inside 2 to 13. Cell 0 starts before 2 and cell 3 ends at
    // 16, past 13.
    g.SelectCellsInRect(Rect(2, 2, 13, 13)); // cells 1 and 2 across and down
    EXPECT_EQ(Set(states).size(), 4u);
    EXPECT_EQ(g.GetCellState(Rect(0, 0, 4, 4)), 0);
    EXPECT_EQ(g.GetCellState(Rect(4, 4, 8, 8)), 1);
    EXPECT_EQ(Box(1), (std::vector<int>{0x55, 0x55, 0x55, 0x55}));
}

TEST_F(Grids, ScheduleClicksCycleByModeAndBandsPaint)
{
    struct Case { int mode; std::vector<int> cycle; int band; };
    // In modes 3 and 4 a click steps a cell through 1, 2, 3, 0 and a band paints m_nValue. In
    // modes 0 and 2 a click toggles between 1 and 0 and a band paints 1.
    const Case cases[] = {{3, {1, 2, 3, 0, 1}, 2}, {4, {1, 2, 3, 0, 1}, 2}, {0, {1, 0, 1}, 1}, {2, {1, 0, 1}, 1}};
    for (const Case& c : cases) {
        CScheduleGridCtrl g;
        std::vector<unsigned char> states;
        MakeSchedule(g, states, c.mode);
        g.m_nValue = 2;
        for (int expected : c.cycle) {
            SendClick(&g, QPoint(125, 37)); // day 2, hour 2
            // The click at (125,37) is day 2, hour 2, which is byte 2 × 24 + 2 = 50.
            EXPECT_EQ(states[50], expected) << "mode " << c.mode;
        }
        Drag(&g, QPoint(10, 5), QPoint(60, 20)); // days 0-1, hours 0-1
        // Day d, hour h is byte d × 24 + h, giving 0, 1, 24 and 25. Byte 2 (day 0, hour 2) lies
        // outside the band.
        for (size_t i : {0u, 1u, 24u, 25u})
            EXPECT_EQ(states[i], c.band) << "mode " << c.mode << " byte " << i;
        EXPECT_EQ(states[2], 0);
    }
    // A paint value beyond a byte keeps its low byte in the array.
    CScheduleGridCtrl g;
    std::vector<unsigned char> states;
    MakeSchedule(g, states, 3);
    // Only the low byte, 0x02, fits in the array. The cell itself still reports 0x102, as
    // GetCellState shows below.
    g.m_nValue = 0x102;
    Drag(&g, QPoint(10, 5), QPoint(12, 8));
    EXPECT_EQ(states[0], 2);
    EXPECT_EQ(g.GetCellState(Rect(0, 0, 50, 15)), 0x102);
}

TEST_F(Grids, ReadOnlyEditorsIgnoreEveryPressAndRelease)
{
    CMotionGridCtrl motion;
    std::vector<unsigned char> motionStates;
    MakeMotion(motion, motionStates);
    CScheduleGridCtrl schedule;
    std::vector<unsigned char> scheduleStates;
    MakeSchedule(schedule, scheduleStates, 3);
    motion.m_bReadOnly = 1;
    schedule.m_bReadOnly = 1;
    // With m_bReadOnly set, a press never starts tracking, so neither the click nor the drag
    // writes a state.
    for (CCellGridCtrl* g : std::initializer_list<CCellGridCtrl*>{&motion, &schedule}) {
        SendClick(g, QPoint(20, 10));
        Drag(g, QPoint(5, 5), QPoint(100, 100));
        EXPECT_FALSE(g->IsTracking());
    }
    EXPECT_TRUE(Set(motionStates).empty());
    EXPECT_TRUE(Set(scheduleStates).empty());
    // The owner still sets cells.
    motion.SelectCell(Rect(0, 0, 36, 36));
    // Rect(0,15,50,30) is day 0, hour 1, which is byte 1.
    schedule.SetCellState(CGridCell(Rect(0, 15, 50, 30), 3));
    EXPECT_EQ(Set(motionStates), std::vector<size_t>{0});
    EXPECT_EQ(scheduleStates[1], 3);
}

TEST(GridTint, ClampsAtBothEnds)
{
    struct Case { unsigned char in[3], out[3]; };
    // Tint with 1 subtracts 80 from byte 0 and adds 80 to bytes 1 and 2, clamped to 0..255. So 50
    // − 80 clamps to 0, 200 + 80 clamps to 255, and 10 + 80 is 90. The inputs 80 and 175 sit
    // exactly on the edges.
    const Case cases[] = {{{50, 200, 10}, {0, 255, 90}},   {{80, 175, 175}, {0, 255, 255}},
                          {{81, 174, 0}, {1, 254, 80}},    {{255, 0, 255}, {175, 80, 255}},
                          {{0, 255, 0}, {0, 255, 80}}};
    for (const Case& c : cases) {
        unsigned char px[3] = {c.in[0], c.in[1], c.in[2]};
        CMotionGridCtrl::Tint(px, 1);
        EXPECT_EQ(std::vector<int>(px, px + 3), std::vector<int>(c.out, c.out + 3)) << int(c.in[0]);
    }
}

TEST_F(Grids, WithoutAPictureCellsShowTheOverlayAndMotionCellsAreOutlined)
{
    CMotionGridCtrl motion;
    std::vector<unsigned char> states;
    MakeMotion(motion, states);
    motion.SelectCell(Rect(36, 0, 72, 36));
    QImage img = motion.grab().toImage();
    // Without a picture, a marked cell shows the overlay bitmap and an unmarked one the
    // background.
    EXPECT_EQ(img.pixel(54, 18), kOverlay);
    EXPECT_EQ(img.pixel(18, 18), kBackground);
    // x 35 and x 36 are the last column of cell 0 and the first of cell 1, and both are black even
    // though only cell 1 is marked.
    EXPECT_EQ(img.pixel(36, 18), qRgb(0, 0, 0)) << "outline of a marked cell";
    EXPECT_EQ(img.pixel(35, 18), qRgb(0, 0, 0)) << "outline of an unmarked cell";

    CMaskGridCtrl mask;
    std::vector<unsigned char> maskStates;
    MakeMask(mask, maskStates, false);
    // Selects cells 2 and 3 across and down, which lie wholly inside 8 to 16.
    mask.SelectCellsInRect(Rect(8, 8, 16, 16));
    img = mask.grab().toImage();
    EXPECT_EQ(img.pixel(10, 10), kOverlay);
    EXPECT_EQ(img.pixel(7, 10), kBackground) << "no outlines on the region grid";

    CScheduleGridCtrl schedule;
    std::vector<unsigned char> scheduleStates;
    MakeSchedule(schedule, scheduleStates, 3);
    struct Case { int state; QRgb shown; };
    // States 1 to 3 show their own picture, and 0 shows the background bitmap. The values 7 and -1
    // also read as background.
    for (Case c : {Case{0, kBackground}, Case{1, kState1}, Case{2, kState2}, Case{3, kState3}, Case{7, kBackground},
                   Case{-1, kBackground}}) {
        schedule.SetCellState(CGridCell(Rect(50, 15, 100, 30), c.state));
        EXPECT_EQ(schedule.grab().toImage().pixel(75, 22), c.shown) << c.state;
    }
    // Two-value mode has pictures for states 0 and 1 only.
    schedule.LoadBitmaps(Resources::Instance(), 0);
    schedule.SetCellState(CGridCell(Rect(50, 15, 100, 30), 2));
    EXPECT_EQ(schedule.grab().toImage().pixel(75, 22), kBackground);
}

TEST_F(Grids, PictureIsStretchedTheRightWayUpAndMarkedCellsTintOrGoBlack)
{
    const QRgb top = qRgb(10, 200, 50), bottom = qRgb(100, 100, 100);
    // On screen the top half is top and the bottom half is bottom. Drawn on the 360 × 288 motion
    // grid, the halves meet at y 144.
    const std::vector<unsigned char> px = Picture(720, 576, top, bottom);

    CMotionGridCtrl motion;
    std::vector<unsigned char> states;
    MakeMotion(motion, states);
    ASSERT_TRUE(motion.SetImage(&owner, px.data(), 0, 720, 576));
    EXPECT_EQ(motion.grab().toImage().pixel(18, 18), kBackground) << "no picture until the flag says so";
    motion.m_bHasImage = 1;
    // Marks the bottom-left cell, in the lower half. Tinting bottom (100,100,100) gives blue 20
    // and green and red 180.
    motion.SelectCell(Rect(0, 252, 36, 288));
    const QImage img = motion.grab().toImage();
    EXPECT_EQ(img.pixel(18, 18), top);
    EXPECT_EQ(img.pixel(18, 270), qRgb(180, 180, 20)) << "tinted: blue -80, green and red +80";
    EXPECT_EQ(img.pixel(54, 270), bottom);

    CMaskGridCtrl mask;
    std::vector<unsigned char> maskStates;
    MakeMask(mask, maskStates, false);
    ASSERT_TRUE(mask.SetImage(px.data(), 0, 720, 576));
    mask.m_bHasImage = 1;
    mask.SelectCellsInRect(Rect(0, 0, 8, 8));
    const QImage m = mask.grab().toImage();
    // A marked region cell is drawn black over the picture rather than tinted.
    EXPECT_EQ(m.pixel(2, 2), qRgb(0, 0, 0));
    EXPECT_EQ(m.pixel(20, 20), top);
    EXPECT_EQ(m.pixel(20, 200), bottom);
}

TEST_F(Grids, PicturesLargerThanTheBufferAreRefused)
{
    CMotionGridCtrl motion;
    std::vector<unsigned char> states;
    MakeMotion(motion, states);
    CMaskGridCtrl mask;
    std::vector<unsigned char> maskStates;
    MakeMask(mask, maskStates, true);
    const QRgb first = qRgb(0, 0, 200);
    const std::vector<unsigned char> small = Picture(352, 240, first, first);
    ASSERT_TRUE(motion.SetImage(&owner, small.data(), 0, 352, 240));
    ASSERT_TRUE(mask.SetImage(small.data(), 0, 352, 240));
    motion.m_bHasImage = mask.m_bHasImage = 1;

    // Large enough for every size that is accepted.
    const std::vector<unsigned char> big(size_t(1440) * 576 * 3, 0xFF);
    struct Case { int w, h; bool taken; };
    // Every refused size is either not positive or has more than 720 × 576 = 414720 pixels. 1440 ×
    // 288 has exactly that many and is taken.
    for (Case c : {Case{721, 576, false}, Case{720, 577, false}, Case{1440, 576, false}, Case{0, 576, false},
                   Case{-720, -576, false}, Case{1 << 16, 1 << 16, false}, Case{1440, 288, true}}) {
        EXPECT_EQ(motion.SetImage(&owner, big.data(), 0, c.w, c.h), c.taken) << c.w << "x" << c.h;
        EXPECT_EQ(mask.SetImage(big.data(), 0, c.w, c.h), c.taken) << c.w << "x" << c.h;
        if (!c.taken) {
            EXPECT_EQ(motion.grab().toImage().pixel(100, 100), first) << "the old picture stays";
            EXPECT_EQ(mask.grab().toImage().pixel(100, 100), first);
        }
    }
    // A null buffer is refused as well.
    EXPECT_FALSE(motion.SetImage(&owner, nullptr, 0, 16, 16));
}

TEST_F(Grids, RegionPaintAsksTheOwnerToRedrawItsStrip)
{
    struct Owner : Window {
        // Collects every region the page is asked to paint.
        QRegion painted;
        void paintEvent(QPaintEvent* e) override
        {
            painted += e->region();
            Window::paintEvent(e);
        }
    } page;
    page.resize(407, 420);
    CMaskGridCtrl g;
    // A 356 × 292 grid at (25,72), so its bottom edge is at y 364.
    g.Create("", WS_VISIBLE, Rect(25, 72, 381, 364), &page, 996);
    g.m_bTall = 1;
    g.LoadBitmaps(Resources::Instance(), &page);
    page.show();
    // Waits for the first paint after show, then clears the record, so only what the grid's
    // repaint causes is seen.
    ASSERT_TRUE(PumpUntil([&] { return !page.painted.isEmpty(); }));
    page.painted = QRegion();
    g.repaint();
    ASSERT_TRUE(PumpUntil([&] { return !page.painted.isEmpty(); }));
    // Repainting the grid leads the page to repaint a full-width strip from y 370 to 390, below
    // the grid, but not the grid's own area.
    EXPECT_TRUE(page.painted.contains(QRect(0, 370, 407, 20)));
    EXPECT_FALSE(page.painted.intersects(g.geometry()));
}
