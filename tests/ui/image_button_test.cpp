/*
 * Checks how the image buttons choose frames, follow hover and enable rules, and send notices, by
 * creating each button on an Owner window and reading back pixels and recorded messages. The
 * bitmap is a strip of eight frames, coded so that FrameColour(s) names frame s. Make sets that
 * strip, which sizes the button to the whole strip, then shrinks the button back to one 30 × 20
 * frame so a grab shows only the current frame. Owner records the WM_IMAGEBUTTON_PRESS parameters
 * and the BN_CLICKED ids in arrival order, and the notice tests compare against these.
 */
#include "ui/ImageButton.h"
#include "FrameCoded.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"

#include <gtest/gtest.h>

using namespace platform;

namespace {

constexpr unsigned kStrip = 64001;   // 8 frames of 30 x 20, frame-coded
constexpr unsigned kMissing = 64999; // never exists

class Owner : public Window {
public:
    // One (wParam, lParam) pair per press notice, in arrival order.
    std::vector<std::pair<WPARAM, LPARAM>> presses;
    // Control ids from BN_CLICKED commands, in arrival order.
    std::vector<int> clicks;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_IMAGEBUTTON_PRESS)
            presses.emplace_back(w, l);
        return 0;
    }
    void OnCommand(int id, int code) override
    {
        if (code == BN_CLICKED)
            clicks.push_back(id);
    }
};

class ImageButtons : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Eight frames side by side, 240 × 20 in all.
        Resources::Instance().AddBitmap(kStrip, FrameCodedStrip(30, 20, 8));
        owner.resize(200, 100);
        owner.show();
    }
    void TearDown() override { Resources::Instance().RemoveOverrides(); }

    template <class B>
    void Make(B& b, int id = 500)
    {
        b.Create("", WS_VISIBLE | WS_TABSTOP, Rect(10, 10, 40, 30), &owner, id);
        // SetBitmap resizes the button to the full strip, so the next line brings it back to one
        // frame.
        ASSERT_TRUE(b.SetBitmap(kStrip));
        b.MoveWindow(10, 10, 30, 20);
    }
    // Reads the centre pixel of the single frame in view.
    static QColor Shown(QWidget& b) { return b.grab().toImage().pixelColor(15, 10); }
    static void Hover(QWidget& b) { SendMouse(&b, QEvent::MouseMove, QPoint(5, 5)); }
    static void Leave(QWidget& b)
    {
        QEvent e(QEvent::Leave);
        QApplication::sendEvent(&b, &e);
    }

    Owner owner;
};

} // namespace

TEST_F(ImageButtons, SetBitmapTakesTheWholeStripSizeAndMissingBitmapsPaintNothing)
{
    CImageButton b;
    b.Create("", WS_VISIBLE, Rect(10, 10, 20, 20), &owner, 500);
    EXPECT_TRUE(b.SetBitmap(kStrip));
    // 8 frames of 30 give a width of 240, and the position is kept.
    EXPECT_EQ(b.size(), QSize(240, 20));
    EXPECT_EQ(b.pos(), QPoint(10, 10));
    EXPECT_FALSE(b.SetBitmap(kMissing));
    EXPECT_FALSE(b.HasBitmap());
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    // Unpainted: whatever lies beneath (here the owner's face) shows.
    b.MoveWindow(10, 10, 30, 20);
    QImage shot = owner.grab().toImage();
    // (100,80) lies outside the button, so equal pixels show the button drew nothing over the
    // owner.
    EXPECT_EQ(shot.pixelColor(15, 15), shot.pixelColor(100, 80));
}

TEST_F(ImageButtons, StateSelectsTheFrame)
{
    CImageButton b;
    Make(b);
    for (int s : {0, 1, 2, 3, 4, 5, 6, 7}) {
        b.SetState(s);
        EXPECT_EQ(Shown(b), FrameColour(s)) << s;
    }
    // Out-of-range states draw frame 0.
    for (int s : {-1, 8, 100}) {
        b.SetState(s);
        EXPECT_EQ(Shown(b), FrameColour(0)) << s;
    }
}

TEST_F(ImageButtons, HoverMovesNormalAndAlternateOnlyAndShowsTheHand)
{
    CImageButton b;
    Make(b);
    struct Case { int state, hovered, left; };
    // Hover moves 0 to 2 and 4 to 6, while 1, 3 and 5 stay. Leaving returns to the state before
    // the hover.
    for (Case c : {Case{0, 2, 0}, Case{4, 6, 4}, Case{1, 1, 1}, Case{3, 3, 3}, Case{5, 5, 5}}) {
        b.SetState(c.state);
        Hover(b);
        EXPECT_EQ(b.GetState(), c.hovered) << c.state;
        EXPECT_EQ(Shown(b), FrameColour(c.hovered)) << c.state;
        Leave(b);
        EXPECT_EQ(b.GetState(), c.left) << c.state;
    }
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ImageButtons, DisabledButtonIgnoresStateHoverAndMouse)
{
    CImageButton b;
    Make(b, 501);
    b.Enable(false);
    // Disabling sets state 3 and the forbidden cursor.
    EXPECT_EQ(b.GetState(), 3);
    EXPECT_EQ(Shown(b), FrameColour(3));
    EXPECT_EQ(b.cursor().shape(), Qt::ForbiddenCursor);
    b.SetState(1);
    EXPECT_EQ(b.GetState(), 3);
    Hover(b);
    SendClick(&b, QPoint(5, 5));
    EXPECT_EQ(b.GetState(), 3);
    EXPECT_TRUE(owner.presses.empty());
    EXPECT_TRUE(owner.clicks.empty());
    b.Enable(true);
    EXPECT_EQ(b.GetState(), 0) << "enabling shows frame 0, not the state asked for while disabled";
    EXPECT_EQ(Shown(b), FrameColour(0));
    EXPECT_EQ(b.cursor().shape(), Qt::PointingHandCursor);
}

TEST_F(ImageButtons, PressAndReleaseNotifyTwiceThenOneClick)
{
    CImageButton b;
    Make(b, 502);
    std::vector<std::string> order;
    // A press sends the button's handle with lParam 0 and no click yet.
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(5, 5));
    ASSERT_EQ(owner.presses.size(), 1u);
    EXPECT_EQ(owner.presses[0], std::make_pair(b.GetSafeHwnd(), LPARAM(0)));
    EXPECT_TRUE(owner.clicks.empty());
    // A release sends lParam 1 and then BN_CLICKED with the button's id.
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(5, 5));
    ASSERT_EQ(owner.presses.size(), 2u);
    EXPECT_EQ(owner.presses[1], std::make_pair(b.GetSafeHwnd(), LPARAM(1)));
    EXPECT_EQ(owner.clicks, std::vector<int>{502});
    EXPECT_EQ(WM_IMAGEBUTTON_PRESS, 0x0BD0u);
}

TEST_F(ImageButtons, TextAndDayButtonsNeverSendPressNotices)
{
    CTextImageButton t;
    Make(t, 503);
    CCalendarDayButton d;
    Make(d, 504);
    d.MoveWindow(60, 10, 30, 20);
    SendClick(&t, QPoint(7, 6));
    SendClick(&d, QPoint(5, 5));
    EXPECT_TRUE(owner.presses.empty());
    EXPECT_EQ(owner.clicks, (std::vector<int>{503, 504}));
    // The text button keeps the press point in its own coordinates.
    EXPECT_EQ(t.m_ptPress, QPoint(7, 6));
}

TEST_F(ImageButtons, TextButtonDrawsStateFrameWithStateColour)
{
    CTextImageButton t;
    Make(t, 505);
    t.SetWindowFont([] { Font f; f.CreatePointFont(8, FW_NORMAL, "Arial"); return f; }());
    t.SetFont(9, 0, FW_BOLD, "Arial Bold");
    t.m_crText[0] = RGB(255, 255, 255);
    t.m_crText[2] = RGB(255, 0, 0);
    t.SetText(0, "\u2588\u2588\u2588\u2588\u2588\u2588", 1); // solid blocks: ink across the centre
    EXPECT_EQ(t.m_crText[3], 0xADADADu);
    t.SetState(2);
    QImage img = t.grab().toImage();
    // Corner (1,1) shows state 2's frame. The centre, covered by the caption's blocks, shows text
    // colour m_crText[2].
    EXPECT_EQ(img.pixelColor(1, 1), FrameColour(2));
    EXPECT_EQ(img.pixelColor(15, 10), QColor(255, 0, 0));
    // Hover: 0 -> 2 only; its cursor is always the arrow.
    t.SetState(0);
    Hover(t);
    EXPECT_EQ(t.GetState(), 2);
    EXPECT_EQ(t.cursor().shape(), Qt::ArrowCursor);
    // Hover leaves state 4 unchanged in the text button, and state 4 draws frame 0.
    t.SetState(4);
    Hover(t);
    EXPECT_EQ(t.GetState(), 4);
    // States outside 1..3 draw frame 0 with colour 0.
    EXPECT_EQ(t.grab().toImage().pixelColor(1, 1), FrameColour(0));
}

TEST_F(ImageButtons, TextButtonWithoutWindowFontKeepsNone)
{
    CTextImageButton t;
    t.SetFont(9, 0, FW_BOLD, "Arial Bold"); // not a window, no font: nothing happens
    EXPECT_FALSE(t.HasWindowFont());
    // The caption still draws, in the DC's own font.
    t.resize(30, 20);
    t.m_crText[0] = RGB(255, 0, 0);
    t.SetText(0, "\u2588\u2588\u2588\u2588\u2588\u2588", 1);
    // Colour 0 at the centre shows the caption was drawn without a window font.
    EXPECT_EQ(t.grab().toImage().pixelColor(15, 10), QColor(255, 0, 0));
}

TEST_F(ImageButtons, DayButtonHoverNeedsDataAndStateTwoDrawsFrameOne)
{
    CCalendarDayButton d;
    Make(d, 506);
    d.m_crText[1] = RGB(0, 0, 255);
    d.m_crText[2] = RGB(0, 255, 0);
    d.SetWindowFont([] { Font f; f.CreatePointFont(8, FW_NORMAL, "Arial"); return f; }());
    d.SetFont(9, FW_BOLD, "Arial Bold");
    d.SetText("\u2588\u2588\u2588\u2588\u2588\u2588");
    d.SetState(1);
    Hover(d);
    EXPECT_EQ(d.GetState(), 1) << "no data: no hover change";
    EXPECT_EQ(d.cursor().shape(), Qt::ArrowCursor);
    // Only with m_bHasData does hover change the state and show the hand cursor.
    d.m_bHasData = 1;
    Hover(d);
    EXPECT_EQ(d.GetState(), 2);
    EXPECT_EQ(d.cursor().shape(), Qt::PointingHandCursor);
    QImage img = d.grab().toImage();
    // State 2 draws frame 1, with the caption in colour m_crText[2]. Leaving returns the state to
    // 1.
    EXPECT_EQ(img.pixelColor(1, 1), FrameColour(1));
    EXPECT_EQ(img.pixelColor(15, 10), QColor(0, 255, 0));
    Leave(d);
    EXPECT_EQ(d.GetState(), 1);
    d.SetState(3);
    // State 3 draws its own frame.
    EXPECT_EQ(d.grab().toImage().pixelColor(1, 1), FrameColour(3));
}
