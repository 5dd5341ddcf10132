/*
 * Tests an image slider whose channel bitmap sets its size, whose optional thumb bitmap has
 * magenta holes, and whose position maps linearly to pixels across a track that the thumb width
 * and margins shorten. Mouse presses start a drag and post change, begin and end notifications to
 * the parent, carrying the control id and the position; the parent records them, while SetPos only
 * clamps. The fixture adds four bitmaps under fixed ids and removes them afterwards. A separate
 * test covers the off-screen device context that buffers a rectangle and copies it to its target
 * when destroyed.
 */
#include "ui/ImageSlider.h"
#include "ui/OffscreenDC.h"

#include "platform/Resources.h"
#include "platform/Window.h"

#include <QApplication>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <gtest/gtest.h>

#include <vector>

using platform::Rect;


namespace {

// Records the slider notifications its parent receives.
class Parent : public platform::Window {
public:
    // One recorded message: its id, the WPARAM carrying the control id and the LPARAM carrying the
    // position, compared as a whole.
    struct Note {
        unsigned msg;
        platform::WPARAM id;
        platform::LPARAM pos;
        bool operator==(const Note&) const = default;
    };
    std::vector<Note> notes;

    std::vector<Note> Take()
    {
        // Notifications are posted, so pending events are delivered first; otherwise the list
        // could lack the latest ones.
        QCoreApplication::sendPostedEvents(this);
        auto out = notes;
        notes.clear();
        return out;
    }

protected:
    platform::LRESULT OnMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        notes.push_back({msg, w, l});
        return 0;
    }
};

// Sends a synthetic mouse event at row 3; a move carries no button of its own but reports the left
// one as held, as during a drag.
void Mouse(QWidget* w, QEvent::Type type, int x, Qt::MouseButtons held = Qt::NoButton)
{
    const QPoint p(x, 3);
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), QPointF(w->mapToGlobal(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(w, &e);
}
void Press(QWidget* w, int x) { Mouse(w, QEvent::MouseButtonPress, x, Qt::LeftButton); }
void Move(QWidget* w, int x) { Mouse(w, QEvent::MouseMove, x, Qt::LeftButton); }
void Release(QWidget* w, int x) { Mouse(w, QEvent::MouseButtonRelease, x); }

QImage Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

constexpr unsigned kChannel = 61001, kActive = 61002, kThumb = 61003, kThumbActive = 61004, kMissing = 61999;
constexpr int kId = 4242;
const QRgb kChannelColour = qRgb(40, 40, 40), kActiveColour = qRgb(0, 160, 230);
const QRgb kThumbColour = qRgb(250, 250, 0), kThumbActiveColour = qRgb(0, 250, 0), kMagenta = qRgb(255, 0, 255);

class SliderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& res = platform::Resources::Instance();
        // Channel bitmaps are 252 x 12; setting them resizes the slider to that size.
        res.AddBitmap(kChannel, Flat(252, 12, kChannelColour));
        res.AddBitmap(kActive, Flat(252, 12, kActiveColour));
        // An 11 x 8 thumb whose corners are magenta holes.
        QImage thumb = Flat(11, 8, kThumbColour);
        QImage active = Flat(11, 8, kThumbActiveColour);
        for (QImage* t : {&thumb, &active}) {
            t->setPixel(0, 0, kMagenta);
            t->setPixel(10, 0, kMagenta);
        }
        res.AddBitmap(kThumb, thumb);
        res.AddBitmap(kThumbActive, active);
        parent.resize(400, 100);
        slider = new CImageSlider(&parent);
        slider->Create(QString(), platform::WS_CHILD | platform::WS_VISIBLE, Rect(10, 10, 60, 30), &parent, kId);
        // False gives an opaque channel; the key-colour test passes true so that key-coloured
        // pixels show the parent.
        ASSERT_TRUE(slider->SetChannelBitmaps(kChannel, kActive, false));
    }
    void TearDown() override { platform::Resources::Instance().RemoveOverrides(); }

    QImage Shot() { return slider->grab().toImage(); }

    Parent parent;
    CImageSlider* slider = nullptr;
};

} // namespace

TEST_F(SliderTest, ChannelBitmapSizesTheSliderAndPositionMapsToPixels)
{
    // The 50 x 20 size given to Create is replaced by the bitmap's 252 x 12.
    EXPECT_EQ(slider->size(), QSize(252, 12));
    slider->SetPos(50);
    // With no thumb and no margins the track is the full 252 pixels: 50 of 100 gives 126, and 200
    // / 252 * 100 = 79.4 gives 79.
    EXPECT_EQ(slider->PosToPixel(50), 126);
    EXPECT_EQ(slider->PixelToPos(200), 79);
    // The active channel covers x 0 to 126, the plain channel the rest.
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(0, 5), kActiveColour);
    EXPECT_EQ(img.pixel(125, 5), kActiveColour);
    EXPECT_EQ(img.pixel(126, 5), kChannelColour);
    EXPECT_EQ(img.pixel(251, 5), kChannelColour);

    // Unknown ids make both setters fail.
    EXPECT_FALSE(slider->SetChannelBitmaps(kMissing, 0));
    EXPECT_FALSE(slider->SetThumbBitmaps(kThumb, kMissing));
}

TEST_F(SliderTest, ClickAwayFromThePositionJumpsThere)
{
    // A press away from the thumb moves there at once, so the change note comes before the begin
    // note; the release sends the end note at the same value.
    Press(slider, 200);
    EXPECT_TRUE(slider->IsDragging());
    Release(slider, 200);
    EXPECT_FALSE(slider->IsDragging());
    EXPECT_EQ(slider->GetPos(), 79);
    const std::vector<Parent::Note> expect = {
        {WM_IMAGESLIDER_CHANGE, kId, 79}, {WM_IMAGESLIDER_BEGIN, kId, 79}, {WM_IMAGESLIDER_END, kId, 79}};
    EXPECT_EQ(parent.Take(), expect);
}

TEST_F(SliderTest, DraggingTheThumbKeepsItsGrabOffsetAndStopsAtTheEnds)
{
    ASSERT_TRUE(slider->SetThumbBitmaps(kThumb, kThumbActive, true));
    slider->SetMargins(4, 2, 6, 0);
    // track = 252 - 6 - 11 - 4 = 231; pos 50 -> 4 + 115 + 5 = 124
    slider->SetPos(50);
    ASSERT_EQ(slider->PosToPixel(50), 124);

    Press(slider, 127); // on the thumb: 3 pixels right of its centre
    Release(slider, 127);
    // A press and release on the thumb itself keep the position, so only begin and end are sent.
    std::vector<Parent::Note> expect = {{WM_IMAGESLIDER_BEGIN, kId, 50}, {WM_IMAGESLIDER_END, kId, 50}};
    EXPECT_EQ(parent.Take(), expect);

    Press(slider, 127);
    Move(slider, 127 + 46); // centre to 170: (170 - 5 - 4) / 231 * 100 = 69.6
    EXPECT_EQ(slider->GetPos(), 69);
    Move(slider, 900); // past the right end: centre held at 252 - 5 - 6 = 241
    EXPECT_EQ(slider->GetPos(), 100);
    Move(slider, -50); // past the left end
    EXPECT_EQ(slider->GetPos(), 0);
    Move(slider, -60); // still at the end: no change, no message
    Release(slider, -60);
    // Each move that changes the clamped value posts one change note; repeated moves at an end
    // post none.
    expect = {{WM_IMAGESLIDER_BEGIN, kId, 50},
              {WM_IMAGESLIDER_CHANGE, kId, 69},
              {WM_IMAGESLIDER_CHANGE, kId, 100},
              {WM_IMAGESLIDER_CHANGE, kId, 0},
              {WM_IMAGESLIDER_END, kId, 0}};
    EXPECT_EQ(parent.Take(), expect);
}

TEST_F(SliderTest, ThumbIsDrawnThroughItsMaskAndActiveWhileDragging)
{
    ASSERT_TRUE(slider->SetThumbBitmaps(kThumb, kThumbActive, true));
    slider->SetPos(0); // centre at 5: thumb over x 0-10, top at 0
    QImage img = Shot();
    EXPECT_EQ(img.pixel(5, 4), kThumbColour);
    // Holes in the thumb's corners show the channel: active left of the centre, plain right of it.
    EXPECT_EQ(img.pixel(0, 0), kActiveColour);
    EXPECT_EQ(img.pixel(10, 0), kChannelColour);
    EXPECT_EQ(img.pixel(5, 10), kChannelColour); // below the 8-pixel thumb

    // While the drag lasts the active thumb bitmap is drawn; the release brings back the plain
    // one.
    Press(slider, 5);
    img = Shot();
    EXPECT_EQ(img.pixel(5, 4), kThumbActiveColour);
    Release(slider, 5);
    EXPECT_EQ(Shot().pixel(5, 4), kThumbColour);
}

TEST_F(SliderTest, SetPosClampsAndPostsNothing)
{
    slider->SetRange(10, 20);
    slider->SetPos(25);
    EXPECT_EQ(slider->GetPos(), 20);
    slider->SetPos(-3);
    EXPECT_EQ(slider->GetPos(), 10);
    slider->SetRange(0, 5); // not re-clamped
    EXPECT_EQ(slider->GetPos(), 10);
    // SetPos posts no notification; only mouse handling does.
    EXPECT_TRUE(parent.Take().empty());
}

TEST_F(SliderTest, EmptyRangeOrNoTrackDoesNotDivideByZero)
{
    // Range 7 to 7 has a zero span: positions map to pixel 0 and any pixel maps back to 7.
    slider->SetRange(7, 7);
    slider->SetPos(7);
    EXPECT_EQ(slider->PosToPixel(7), 0);
    EXPECT_EQ(slider->PixelToPos(100), 7);
    Press(slider, 100);
    Release(slider, 100);
    EXPECT_EQ(slider->GetPos(), 7);
    (void)Shot();

    // A thumb and margins that fill the whole width leave no track.
    slider->SetRange(0, 100);
    ASSERT_TRUE(slider->SetThumbBitmaps(kThumb, 0, false));
    slider->SetMargins(120, 0, 121, 0); // 252 - 121 - 11 - 120 = 0
    // With a zero track the thumb centre sits at the left margin plus half the thumb, 120 + 5 =
    // 125, and every pixel maps to the minimum 0.
    EXPECT_EQ(slider->PosToPixel(50), 125);
    EXPECT_EQ(slider->PixelToPos(10), 0);
    Press(slider, 30);
    Move(slider, 250);
    Release(slider, 250);
    EXPECT_EQ(slider->GetPos(), 0);
    (void)Shot();
}

TEST_F(SliderTest, DisabledSliderIgnoresTheMouseAndDrawsThePlainChannel)
{
    ASSERT_TRUE(slider->SetThumbBitmaps(kThumb, kThumbActive, true));
    slider->SetPos(50);
    // A disabled slider ignores presses, posts nothing and draws only the plain channel with no
    // thumb.
    slider->EnableWindow(false);
    Press(slider, 200);
    Release(slider, 200);
    EXPECT_EQ(slider->GetPos(), 50);
    EXPECT_TRUE(parent.Take().empty());
    const QImage img = Shot();
    EXPECT_EQ(img.pixel(10, 5), kChannelColour); // no active part
    EXPECT_EQ(img.pixel(126, 4), kChannelColour); // no thumb
}

TEST(OffscreenDCTest, DrawsInTargetCoordinatesAndCopiesOnDestruction)
{
    QImage target(40, 30, QImage::Format_RGB32);
    target.fill(qRgb(9, 9, 9));
    {
        // A device context that paints straight onto the target image.
        platform::Dc dc(&target);
        dc.SetBkColor(platform::RGB(0, 0, 200)); // COLORREF: blue
        const Rect r(10, 5, 30, 25);
        {
            // Buffers the rectangle (10, 5) to (30, 25), exclusive on the right and bottom;
            // drawing uses target coordinates.
            COffscreenDC off(&dc, &r);
            ASSERT_TRUE(off.IsMemDC());
            // Nothing reaches the target before the buffer is copied.
            off.Target()->FillSolidRect(Rect(12, 7, 14, 9), platform::RGB(255, 0, 0));
            EXPECT_EQ(target.pixel(12, 7), qRgb(9, 9, 9));
        }
        {
            // True seeds the buffer from the target, so the red and blue copied there by the first
            // buffer survive this second copy.
            COffscreenDC keep(&dc, &r, true); // starts from what the target shows
            keep.Target()->FillSolidRect(Rect(20, 20, 21, 21), platform::RGB(0, 255, 0));
        }
    }
    EXPECT_EQ(target.pixel(12, 7), qRgb(255, 0, 0));
    EXPECT_EQ(target.pixel(10, 5), qRgb(0, 0, 200)); // filled with the background colour
    EXPECT_EQ(target.pixel(20, 20), qRgb(0, 255, 0));
    EXPECT_EQ(target.pixel(9, 5), qRgb(9, 9, 9)); // outside the rectangle
    EXPECT_EQ(target.pixel(30, 25), qRgb(9, 9, 9));
}

TEST_F(SliderTest, TransparentChannelShowsTheParentThroughItsKeyColour)
{
    // A channel whose left column is the key colour (taken from pixel (0, 0)).
    QImage channel = Flat(252, 12, kChannelColour);
    QImage active = Flat(252, 12, kActiveColour);
    for (int y = 0; y < 12; ++y) {
        channel.setPixel(0, y, kMagenta);
        active.setPixel(0, y, kMagenta);
    }
    platform::Resources::Instance().AddBitmap(kChannel, channel);
    platform::Resources::Instance().AddBitmap(kActive, active);
    // The parent's erase colour is what shows through key-coloured pixels.
    parent.SetEraseColor(platform::RGB(0, 0, 90));
    ASSERT_TRUE(slider->SetChannelBitmaps(kChannel, kActive, true));
    slider->SetPos(50);
    const QImage img = Shot();
    // Column 0 is key-coloured in both bitmaps, so the parent's dark blue shows; column 1 is
    // ordinary active channel.
    EXPECT_EQ(img.pixel(0, 5), qRgb(0, 0, 90));
    EXPECT_EQ(img.pixel(1, 5), kActiveColour);
    EXPECT_EQ(img.pixel(200, 5), kChannelColour);
}

TEST_F(SliderTest, FocusFrameShowsWhileFocusedAndGoesOnRelease)
{
    parent.show();
    QApplication::setActiveWindow(&parent);
    Press(slider, 100);
    // Without keyboard focus the frame cannot be checked, so the test is skipped rather than
    // failed.
    if (!slider->hasFocus()) GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_TRUE(slider->HasFocusFlag());
    const QImage framed = Shot();
    // The focus frame is drawn while the flag set by the press is on.
    EXPECT_TRUE(slider->IsFocusRectDrawn());
    Release(slider, 100);
    EXPECT_TRUE(slider->hasFocus()); // keeps the keyboard focus
    EXPECT_FALSE(slider->HasFocusFlag());
    EXPECT_NE(framed, Shot()); // the opaque channel repaints over the old frame

    // Keys other than Tab stay with the slider, so Enter cannot end its dialog.
    QKeyEvent enter(QEvent::KeyPress, Qt::Key_Return, Qt::NoModifier);
    QApplication::sendEvent(slider, &enter);
    // The slider accepts Enter, so it does not reach a dialog's default button.
    EXPECT_TRUE(enter.isAccepted());
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier);
    QApplication::sendEvent(slider, &tab);
    // Tab leaves the position where the press at x 100 put it.
    EXPECT_EQ(slider->GetPos(), 39); // (100 / 252 * 100)
}
