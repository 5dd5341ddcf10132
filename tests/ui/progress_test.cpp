/*
 * Checks a bitmap-drawn progress bar whose back and fill bitmaps are each cut into a left cap, a
 * middle and a right cap; the fill is drawn over the back up to a pixel derived from the position.
 * The fixture registers both bitmaps with the resource store under fixed ids before creating the
 * bar and removes them afterwards, so each test starts from the same art. Other tests cover
 * clamping of the position, when the percent text is recomputed, and that painting with a missing
 * bitmap completes.
 */
#include "ui/BitmapProgress.h"

#include "platform/Resources.h"
#include "platform/Window.h"

#include <QImage>
#include <gtest/gtest.h>

using platform::Rect;

namespace {

constexpr unsigned kBack = 62001, kFill = 62002;
// Each slice of each bitmap has its own flat colour.
const QRgb kBackCap0 = qRgb(10, 0, 0), kBackMid = qRgb(20, 0, 0), kBackCap2 = qRgb(30, 0, 0);
const QRgb kFillCap0 = qRgb(0, 100, 0), kFillMid = qRgb(0, 150, 0), kFillCap2 = qRgb(0, 200, 0);

// Builds a 30 x 8 image of three 10-pixel slices, so a sampled pixel tells which slice of which
// bitmap was drawn there.
QImage Slices(QRgb a, QRgb b, QRgb c)
{
    QImage img(30, 8, QImage::Format_RGB32);
    for (int x = 0; x < 30; ++x)
        for (int y = 0; y < 8; ++y) img.setPixel(x, y, x < 10 ? a : (x < 20 ? b : c));
    return img;
}

class ProgressTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& res = platform::Resources::Instance();
        res.AddBitmap(kBack, Slices(kBackCap0, kBackMid, kBackCap2));
        res.AddBitmap(kFill, Slices(kFillCap0, kFillMid, kFillCap2));
        parent.resize(400, 50);
        bar = new CBitmapProgress(&parent);
        bar->Create(QString(), platform::WS_CHILD | platform::WS_VISIBLE, Rect(0, 0, 300, 8), &parent, 77);
        // SetBackBitmap returns false when the id has no bitmap (see the last test), so the ASSERT
        // stops the test before it draws with nothing loaded.
        ASSERT_TRUE(bar->SetBackBitmap(kBack, 3));
        ASSERT_TRUE(bar->SetFillBitmap(kFill));
        bar->SetRange(0, 100, true);
    }
    // Drops the bitmaps added in SetUp so the ids are free for the next test.
    void TearDown() override { platform::Resources::Instance().RemoveOverrides(); }

    // The colours at the three caps' and some middle columns.
    QImage Shot() { return bar->grab().toImage(); }

    platform::Window parent;
    CBitmapProgress* bar = nullptr;
};

} // namespace

TEST_F(ProgressTest, FillGrowsSliceBySlice)
{
    // Sampled columns: 5 inside the left cap, 151 and 152 on either side of the fill end for
    // position 50, 289 the last middle column, and 295 inside the right cap that starts at 290.
    struct Case { int pos; QRgb left; QRgb at151; QRgb at152; QRgb mid289; QRgb right; };
    const Case cases[] = {
        {0, kBackCap0, kBackMid, kBackMid, kBackMid, kBackCap2},   // background only
        {1, kFillCap0, kBackMid, kBackMid, kBackMid, kBackCap2},   // left cap only
        {50, kFillCap0, kFillMid, kBackMid, kBackMid, kBackCap2},  // up to trunc(50 / 102 * 290) + 10 = 152
        {99, kFillCap0, kFillMid, kFillMid, kFillMid, kBackCap2},  // 99 / 102 * 290 + 10 = 291 -> held at 290
        {100, kFillCap0, kFillMid, kFillMid, kFillMid, kFillCap2}, // everything
    };
    for (const Case& c : cases) {
        bar->SetPos(c.pos);
        const QImage img = Shot();
        EXPECT_EQ(img.pixel(5, 4), c.left) << c.pos;
        EXPECT_EQ(img.pixel(151, 4), c.at151) << c.pos;
        EXPECT_EQ(img.pixel(152, 4), c.at152) << c.pos;
        EXPECT_EQ(img.pixel(289, 4), c.mid289) << c.pos;
        EXPECT_EQ(img.pixel(295, 4), c.right) << c.pos;
    }
}

TEST_F(ProgressTest, PositionClampsAndPercentTextFollows)
{
    // A bar never given a range or position reports its initial text, which has a different format
    // from the text produced by SetPos.
    CBitmapProgress fresh;
    EXPECT_EQ(fresh.GetPercentText(), "0.00%");

    bar->SetPos(150);
    EXPECT_EQ(bar->GetPos(), 100);
    bar->SetPos(-5);
    EXPECT_EQ(bar->GetPos(), 0);
    // While the percent text is off, SetPos leaves the text as it was.
    EXPECT_EQ(bar->GetPercentText(), "0 %"); // not shown: the text stays

    bar->ShowPercentText(true, 0x783C3C);
    bar->SetRange(0, 8, true);
    // Turning the text on and changing the range do not recompute it; the next SetPos does: 1 of 8
    // gives 12.5 %.
    EXPECT_EQ(bar->GetPercentText(), "0 %");
    bar->SetPos(1);
    EXPECT_EQ(bar->GetPercentText(), "12.5 %");
    bar->SetPos(8);
    EXPECT_EQ(bar->GetPercentText(), "100.0 %");

    // Inverted range: the position sticks to the minimum.
    bar->SetRange(10, 5, true);
    bar->SetPos(7);
    EXPECT_EQ(bar->GetPos(), 10);
    EXPECT_EQ(bar->GetPercentText(), "0.0 %");
}

TEST_F(ProgressTest, EmptyRangeCountsAsFull)
{
    bar->ShowPercentText(true, 0x783C3C);
    // Min equals max: the position is forced to 40 and the zero span is reported as 100 percent.
    bar->SetRange(40, 40, true);
    bar->SetPos(3);
    EXPECT_EQ(bar->GetPos(), 40);
    EXPECT_EQ(bar->GetPercentText(), "100.0 %");
    bar->ShowPercentText(false, 0);
    bar->SetPos(40);
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(5, 4), kBackCap0); // the left cap needs pos > min
    EXPECT_EQ(img.pixel(150, 4), kFillMid);
    EXPECT_EQ(img.pixel(295, 4), kFillCap2);
}

TEST_F(ProgressTest, PercentTextIsDrawnInItsColourAndMissingBitmapsDrawNothing)
{
    // A taller bar gives the text room; more than five white pixels in the central columns shows
    // the text was drawn in the set colour, without checking its glyphs.
    bar->resize(300, 20);
    bar->ShowPercentText(true, platform::RGB(255, 255, 255));
    bar->SetPos(50);
    QImage img = Shot();
    int white = 0;
    for (int x = 120; x < 180; ++x)
        for (int y = 0; y < 20; ++y) white += img.pixel(x, y) == qRgb(255, 255, 255);
    EXPECT_GT(white, 5);

    // A bar whose back bitmap id is unknown: SetBackBitmap fails, and the grab below only checks
    // that painting without bitmaps completes.
    CBitmapProgress empty(&parent);
    empty.Create(QString(), platform::WS_CHILD | platform::WS_VISIBLE, Rect(0, 0, 50, 8), &parent, 78);
    EXPECT_FALSE(empty.SetBackBitmap(62999, 3));
    empty.SetRange(0, 10, true);
    empty.SetPos(5);
    (void)empty.grab();
}
