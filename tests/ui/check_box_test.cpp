/*
 * Tests a check box drawn from bitmaps: how its kind follows from the button style, how mouse,
 * space key and focus change its check state and when the owner gets BN_CLICKED, which bitmap is
 * drawn for each state, how a mask bitmap gives it a shape, how draw modes stretch and tile, the
 * embossed disabled caption, and how checking a radio sends WM_IMAGECHECK_UNCHECK to the rest of
 * its group. LoadLooks registers flat single-colour bitmaps in the Resources singleton, and each
 * test removes them again afterwards. Because every look is one flat colour, a single pixel tells
 * which look was drawn.
 */
#include "ui/ImageCheckBox.h"

#include "platform/Dialog.h"
#include "platform/Edit.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"

#include <gtest/gtest.h>
#include <QKeyEvent>

#include <map>
#include <vector>

using namespace platform;

namespace {

// Resource ids for five looks and a mask. The looks are flat 15 x 15 images, each in a different
// colour.
constexpr unsigned kNormal = 63001, kDown = 63002, kOver = 63003, kDisabled = 63004, kFocus = 63005, kMask = 63006;
// kFaceColour matches the owner's erase colour RGB(0, 0, 90), so it marks pixels where the box
// drew nothing.
const QRgb kNormalColour = qRgb(20, 40, 60), kDownColour = qRgb(0, 170, 230), kOverColour = qRgb(90, 100, 110),
           kDisabledColour = qRgb(41, 50, 60), kFocusColour = qRgb(200, 120, 0), kFaceColour = qRgb(0, 0, 90);

QImage Flat(int w, int h, QRgb c)
{
    QImage img(w, h, QImage::Format_RGB32);
    img.fill(c);
    return img;
}

// A 15 x 15 mask: a black disc on white, with one grey pixel that counts as shape.
QImage DiscMask()
{
    // Pixels with (x-7)^2 + (y-7)^2 <= 36 are black, a disc of radius 6. For example, (7, 1) gives
    // 36 and lies inside, while (0, 0) gives 98 and lies outside.
    QImage m = Flat(15, 15, qRgb(255, 255, 255));
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x)
            if ((x - 7) * (x - 7) + (y - 7) * (y - 7) <= 36)
                m.setPixel(x, y, qRgb(0, 0, 0));
    // (0, 14) gives 49 + 49 = 98, well outside the disc. It is the one non-white pixel off the
    // disc.
    m.setPixel(0, 14, qRgb(128, 128, 128));
    return m;
}

// Counts the unchecking notices that reach it.
template <class Base>
class Counting : public Base {
public:
    int unchecks = 0;

protected:
    // Only counts: every message, the notice included, still goes on to the base class, so
    // behaviour is unchanged.
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_IMAGECHECK_UNCHECK)
            ++unchecks;
        return Base::OnMessage(msg, w, l);
    }
};

using CountingBox = Counting<CImageCheckBox>;

// Records clicks with the checked state the owner reads at that moment.
class Owner : public Window {
public:
    std::vector<std::pair<int, LRESULT>> clicks;

protected:
    void OnCommand(int id, int code) override
    {
        // Reads BM_GETCHECK while the click notice is being handled, which shows whether the state
        // changed before the owner heard. The value is -1 if no child has that id.
        if (code == BN_CLICKED)
            clicks.emplace_back(id, GetDlgItem(id) ? GetDlgItem(id)->SendMessage(BM_GETCHECK) : -1);
    }
};

void LoadLooks()
{
    auto& res = Resources::Instance();
    res.AddBitmap(kNormal, Flat(15, 15, kNormalColour));
    res.AddBitmap(kDown, Flat(15, 15, kDownColour));
    res.AddBitmap(kOver, Flat(15, 15, kOverColour));
    res.AddBitmap(kDisabled, Flat(15, 15, kDisabledColour));
    res.AddBitmap(kFocus, Flat(15, 15, kFocusColour));
    res.AddBitmap(kMask, DiscMask());
}

class CheckBoxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        LoadLooks();
        owner.resize(200, 100);
        // This colour is what shows wherever the box leaves pixels unpainted.
        owner.SetEraseColor(RGB(0, 0, 90));
    }
    void TearDown() override { Resources::Instance().RemoveOverrides(); }

    void Make(CImageCheckBox& b, unsigned style, int id = 490)
    {
        // The box is created 40 x 40 and then moved to 15 x 15 to match its bitmaps. The sixth
        // SetBitmaps argument 0 means no mask and the seventh, the draw mode, is 0.
        b.Create("", WS_VISIBLE | WS_TABSTOP | style, Rect(10, 10, 40, 40), &owner, id);
        b.SetBitmaps(kNormal, kDown, kOver, kDisabled, kFocus, 0, 0, 0, 0);
        b.MoveWindow(10, 10, 15, 15);
    }
    // (7, 7) is the middle of a 15 x 15 box and lies inside the disc mask.
    static QRgb Centre(QWidget& b) { return b.grab().toImage().pixel(7, 7); }
    static LRESULT Check(Window& b) { return b.SendMessage(BM_GETCHECK); }

    Owner owner;
};

} // namespace

TEST(CheckBoxKind, ComesFromTheTemplateStyle)
{
    using K = CImageCheckBox::Kind;
    struct Case { unsigned style; K kind; };
    // The plain BS_CHECKBOX and BS_RADIOBUTTON styles give Other, and WS_GROUP does not change the
    // kind.
    const Case cases[] = {{BS_AUTOCHECKBOX, K::CheckBox}, {BS_AUTORADIOBUTTON, K::Radio},
                          {BS_CHECKBOX, K::Other},        {BS_RADIOBUTTON, K::Other},
                          {BS_PUSHBUTTON, K::Other},      {BS_OWNERDRAW, K::CheckBox}, // 0xB has both low bits
                          {BS_AUTOCHECKBOX | WS_GROUP, K::CheckBox}};
    for (const Case& c : cases)
        EXPECT_EQ(CImageCheckBox::KindFromStyle(c.style), c.kind) << std::hex << c.style;
}

TEST_F(CheckBoxes, ClickTogglesACheckBoxBeforeTheParentHearsOfIt)
{
    CImageCheckBox b;
    Make(b, BS_AUTOCHECKBOX);
    // The type bits read owner-draw after creation, yet the clicks below still toggle like an auto
    // check box.
    EXPECT_EQ(b.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
    SendClick(&b, QPoint(7, 7));
    SendClick(&b, QPoint(7, 7));
    // Each pair is (id, state read during BN_CLICKED): 1 after the first click and 0 after the
    // second, so the toggle happens before the notice.
    EXPECT_EQ(owner.clicks, (std::vector<std::pair<int, LRESULT>>{{490, 1}, {490, 0}}));
}

TEST_F(CheckBoxes, AnotherButtonKindIsNeverChecked)
{
    CImageCheckBox b;
    Make(b, BS_PUSHBUTTON);
    // For the Other kind, BM_SETCHECK is ignored.
    b.SendMessage(BM_SETCHECK, 1);
    EXPECT_EQ(Check(b), 0);
    SendClick(&b, QPoint(7, 7));
    SendKey(&b, Qt::Key_Space);
    EXPECT_EQ(Check(b), 0);
    // Both the mouse click and the space key send BN_CLICKED, hence two.
    EXPECT_EQ(owner.clicks.size(), 2u) << "it still clicks";
}

TEST_F(CheckBoxes, ClickingACheckedRadioLeavesItChecked)
{
    CImageCheckBox r;
    Make(r, BS_AUTORADIOBUTTON);
    SendClick(&r, QPoint(7, 7));
    // An auto radio only sets. The second click neither clears it nor skips the notice.
    SendClick(&r, QPoint(7, 7));
    EXPECT_EQ(Check(r), 1);
    EXPECT_EQ(owner.clicks.size(), 2u);
}

TEST_F(CheckBoxes, DragOutAndReleaseOutsideLeavesTheStateAndShowsUnpushed)
{
    CImageCheckBox b;
    Make(b, BS_AUTOCHECKBOX);
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(7, 7));
    // Pressing alone already sets BST_PUSHED and shows the down look.
    EXPECT_TRUE(b.SendMessage(BM_GETSTATE) & BST_PUSHED);
    EXPECT_EQ(Centre(b), kDownColour);
    // The left button is held during the move, so leaving the box clears pushed and coming back
    // sets it again.
    SendMouse(&b, QEvent::MouseMove, QPoint(40, 7), Qt::NoButton, Qt::LeftButton);
    EXPECT_FALSE(b.SendMessage(BM_GETSTATE) & BST_PUSHED);
    EXPECT_EQ(Centre(b), kNormalColour);
    SendMouse(&b, QEvent::MouseMove, QPoint(8, 8), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(Centre(b), kDownColour) << "back over the box: pushed again";
    SendMouse(&b, QEvent::MouseMove, QPoint(40, 7), Qt::NoButton, Qt::LeftButton);
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(40, 7));
    EXPECT_EQ(Check(b), 0);
    EXPECT_TRUE(owner.clicks.empty());
    // A release outside without any move in between does not click either.
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(7, 7));
    // Only the release position counts: (-3, 7) lies left of the box, with no move event before
    // it.
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(-3, 7));
    EXPECT_EQ(Check(b), 0);
    EXPECT_TRUE(owner.clicks.empty());
}

TEST_F(CheckBoxes, SpaceTogglesOncePerPressAndClicksOnRelease)
{
    CImageCheckBox b;
    Make(b, BS_AUTOCHECKBOX);
    // The repeat flag tells the auto-repeat events apart from the real press and release.
    const auto key = [&](QEvent::Type type, bool repeat) {
        QKeyEvent e(type, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "), repeat);
        QApplication::sendEvent(&b, &e);
    };
    key(QEvent::KeyPress, false);
    EXPECT_EQ(Check(b), 1);
    EXPECT_TRUE(owner.clicks.empty()) << "the click comes with the release";
    // A held key repeats (X sends release and press pairs marked as repeats).
    for (int i = 0; i < 3; ++i) {
        key(QEvent::KeyRelease, true);
        key(QEvent::KeyPress, true);
    }
    // The repeated pairs neither toggle again nor click.
    EXPECT_EQ(Check(b), 1);
    key(QEvent::KeyRelease, false);
    EXPECT_EQ(owner.clicks, (std::vector<std::pair<int, LRESULT>>{{490, 1}}));
    // A full press and release toggles back to 0 and gives the second click.
    SendKey(&b, Qt::Key_Space);
    EXPECT_EQ(Check(b), 0);
    EXPECT_EQ(owner.clicks.size(), 2u);
}

TEST_F(CheckBoxes, EachStateDrawsItsBitmap)
{
    CImageCheckBox b;
    Make(b, BS_AUTOCHECKBOX);
    owner.show();
    // Each case starts from the same reset state. The expected colours give the priority: checked
    // shows the down look over hover, and disabled wins over checked.
    struct Case { const char* name; std::function<void()> set; QRgb shown; };
    const std::vector<Case> cases = {
        {"normal", [] {}, kNormalColour},
        {"hover", [&] { SendMouse(&b, QEvent::MouseMove, QPoint(5, 5)); }, kOverColour},
        {"checked beats hover", [&] { b.SendMessage(BM_SETCHECK, 1); }, kDownColour},
        {"pushed", [&] { b.SendMessage(BM_SETSTATE, 1); }, kDownColour},
        {"disabled beats checked", [&] { b.SendMessage(BM_SETCHECK, 1); b.EnableWindow(false); }, kDisabledColour},
    };
    for (const Case& c : cases) {
        b.EnableWindow(true);
        b.SendMessage(BM_SETCHECK, 0);
        b.SendMessage(BM_SETSTATE, 0);
        // Clears any hover left by the previous case.
        QEvent leave(QEvent::Leave);
        QApplication::sendEvent(&b, &leave);
        c.set();
        EXPECT_EQ(Centre(b), c.shown) << c.name;
    }
    // Without its own disabled bitmap the disabled look is the normal one;
    // without any bitmap the face is the button colour.
    b.SetBitmaps(kNormal, kDown, kOver, 0, kFocus, 0, 0, 0, 0);
    b.EnableWindow(false);
    EXPECT_EQ(Centre(b), kNormalColour);
    b.SetBitmaps(0, 0, 0, 0, 0, 0, 0, 0, 0);
    EXPECT_EQ(Centre(b), qRgb(0xF0, 0xF0, 0xF0));
}

TEST_F(CheckBoxes, FocusShowsTheFocusBitmapWhenNotHovered)
{
    CImageCheckBox b;
    Make(b, BS_AUTOCHECKBOX);
    owner.show();
    QApplication::setActiveWindow(&owner);
    b.SetFocus();
    if (!b.hasFocus())
        GTEST_SKIP() << "the platform gives no keyboard focus";
    EXPECT_EQ(Centre(b), kFocusColour);
    SendMouse(&b, QEvent::MouseMove, QPoint(5, 5));
    // Hover wins over focus.
    EXPECT_EQ(Centre(b), kOverColour);
    // Losing the focus in the middle of a press ends it without a click.
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(7, 7));
    // Losing focus during a press cancels it, so the release over the box neither toggles nor
    // clicks.
    b.clearFocus();
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(7, 7));
    EXPECT_EQ(Check(b), 0);
    EXPECT_TRUE(owner.clicks.empty());
}

TEST_F(CheckBoxes, MaskCutsTheShapeAndLetsTheBackgroundShow)
{
    CImageCheckBox b;
    // Created 50 x 50, but a mask makes SetBitmaps resize the box to the mask's size while keeping
    // its position.
    b.Create("", WS_VISIBLE | BS_AUTOCHECKBOX, Rect(10, 10, 60, 60), &owner, 490);
    b.SetBitmaps(kNormal, kDown, kNormal, kNormal, kNormal, kMask, 0, 0, 0);
    EXPECT_EQ(b.size(), QSize(15, 15)) << "natural size: the mask's size";
    EXPECT_EQ(b.pos(), QPoint(10, 10));

    const QImage mask = DiscMask();
    int shapePixels = 0, maskPixels = 0;
    // Adds up the region's rectangles. Matching the count of non-white mask pixels shows the
    // region covers exactly the mask shape.
    for (const QRect& r : b.GetShape().QtRegion())
        shapePixels += r.width() * r.height();
    for (int y = 0; y < 15; ++y)
        for (int x = 0; x < 15; ++x) {
            // Any pixel that is not pure white counts as shape, which is how the grey one at (0,
            // 14) gets in.
            const bool inShape = mask.pixel(x, y) != qRgb(255, 255, 255);
            maskPixels += inShape;
            EXPECT_EQ(b.GetShape().PtInRegion(x, y), inShape) << x << "," << y;
        }
    EXPECT_EQ(shapePixels, maskPixels);
    EXPECT_EQ(b.mask(), b.GetShape().QtRegion());

    // Black mask pixels show the bitmap, white ones what lies under the box.
    owner.show();
    QImage shot = owner.grab().toImage();
    EXPECT_EQ(shot.pixel(10 + 7, 10 + 7), kNormalColour);
    b.clearMask(); // the offscreen platform keeps no shape; look at the raw face
    shot = owner.grab().toImage();
    EXPECT_EQ(shot.pixel(10 + 0, 10 + 0), kFaceColour);
    // (14, 7) gives 49 > 36, outside the disc, so the erase colour shows there.
    EXPECT_EQ(shot.pixel(10 + 14, 10 + 7), kFaceColour);
    EXPECT_EQ(shot.pixel(10 + 0, 10 + 14), kNormalColour) << "grey counts as black";

    // A click outside the shape but inside the box is not a click on it.
    b.SetWindowRgn(b.GetShape());
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(7, 7));
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(0, 0));
    EXPECT_EQ(Check(b), 0);
}

TEST_F(CheckBoxes, DrawModesStretchAndTile)
{
    // A 5 x 5 look: a 2 x 2 marker in its top-left corner on the normal colour.
    constexpr unsigned kSmall = 63010;
    QImage small = Flat(5, 5, kNormalColour);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x)
            small.setPixel(x, y, kDownColour);
    Resources::Instance().AddBitmap(kSmall, small);
    CImageCheckBox b;
    b.Create("", WS_VISIBLE | BS_AUTOCHECKBOX, Rect(0, 0, 20, 20), &owner, 490);
    struct Case { short mode; QPoint probe; QRgb shown; };
    // Mode 1 stretches 5 pixels to 20 (a factor of 4), so the marker covers 0..7. Mode 2 repeats
    // every 5 pixels: (16, 11) falls at (1, 1) of its tile, inside the marker, and (8, 8) falls at
    // (3, 3), outside it. Mode 7 behaves like 2, and mode -3 like 0, which draws once and leaves
    // (10, 10) unpainted.
    const Case cases[] = {
        {0, QPoint(1, 1), kDownColour},    {0, QPoint(10, 10), kFaceColour}, // natural: the rest is untouched
        {1, QPoint(7, 7), kDownColour},    {1, QPoint(10, 10), kNormalColour}, // stretched 4x
        {2, QPoint(6, 6), kDownColour},    {2, QPoint(16, 11), kDownColour},   // tiled every 5 pixels
        {2, QPoint(8, 8), kNormalColour},  {7, QPoint(16, 16), kDownColour},   // above 1 tiles
        {-3, QPoint(10, 10), kFaceColour},                                    // below 0 is natural
    };
    for (const Case& c : cases) {
        b.SetBitmaps(kSmall, kSmall, kSmall, kSmall, kSmall, 0, c.mode, 0, 0);
        // Without a mask, SetBitmaps keeps the created 20 x 20 size. The assert stops the loop if
        // it changes.
        ASSERT_EQ(b.size(), QSize(20, 20)) << "no mask: the size stays";
        owner.show();
        EXPECT_EQ(owner.grab().toImage().pixel(c.probe), c.shown) << c.mode << " at " << c.probe.x();
    }
}

TEST_F(CheckBoxes, DisabledCaptionIsEmbossed)
{
    CImageCheckBox b;
    // The caption is one full-block character, so each emboss layer draws as a solid block that
    // can be located by colour.
    b.Create(QString(QChar(0x2588)), WS_VISIBLE | BS_AUTOCHECKBOX, Rect(0, 0, 40, 20), &owner, 490);
    Font f;
    f.CreatePointFont(12, FW_BOLD, "Arial");
    b.SetWindowFont(f);
    b.SetBitmaps(kNormal, kDown, kNormal, kDisabled, kNormal, 0, 1, 0, 0);
    b.EnableWindow(false);
    const QImage img = b.grab().toImage();
    // The grey block sits one pixel up and left of the light one: light shows
    // only along the right and bottom edges.
    QRect grey, light;
    // Collects the bounding box of every pure grey 0x6D pixel and of every white pixel.
    for (int y = 0; y < img.height(); ++y)
        for (int x = 0; x < img.width(); ++x) {
            if (img.pixel(x, y) == qRgb(0x6D, 0x6D, 0x6D))
                grey |= QRect(x, y, 1, 1);
            if (img.pixel(x, y) == qRgb(255, 255, 255))
                light |= QRect(x, y, 1, 1);
        }
    ASSERT_FALSE(grey.isEmpty());
    ASSERT_FALSE(light.isEmpty());
    EXPECT_EQ(light.right(), grey.right() + 1);
    EXPECT_EQ(light.bottom(), grey.bottom() + 1);
    // Mode 1 stretches the disabled look behind the caption, so a corner pixel shows
    // kDisabledColour.
    EXPECT_EQ(img.pixel(1, 1), kDisabledColour);
}

// ------------------------------------------------------------- radio groups

namespace {

// Group A: radios 500, 501, an edit 502, radio 503. Group B: radios 510, 511.
// Group C: a lone check box 520.
const DialogTemplate kRadioTpl{930, 200, 200, WS_POPUP, "",
                               {{500, ControlKind::RadioButton, 0, 0, 15, 15, WS_GROUP, ""},
                                {501, ControlKind::RadioButton, 0, 20, 15, 15, 0, ""},
                                {502, ControlKind::Edit, 0, 40, 60, 20, 0, ""},
                                {503, ControlKind::RadioButton, 0, 60, 15, 15, 0, ""},
                                {510, ControlKind::RadioButton, 0, 80, 15, 15, WS_GROUP, ""},
                                {511, ControlKind::RadioButton, 0, 100, 15, 15, 0, ""},
                                {520, ControlKind::CheckBox, 0, 120, 15, 15, WS_GROUP, ""}}};

// Binds each template control to a counting wrapper, so tests can read both check states and
// unchecking notices per control.
class RadioDialog : public Dialog {
public:
    RadioDialog(QWidget* owner) : Dialog(&kRadioTpl, owner) {}
    CountingBox a1, a2, a3, b1, b2, c1;
    Counting<Edit> edit;

    // Listed in template order, with the edit between a2 and a3. Checks leaves the edit out.
    std::vector<Window*> All() { return {&a1, &a2, &edit, &a3, &b1, &b2, &c1}; }
    std::vector<int> Unchecks()
    {
        return {a1.unchecks, a2.unchecks, edit.unchecks, a3.unchecks, b1.unchecks, b2.unchecks, c1.unchecks};
    }
    std::vector<LRESULT> Checks()
    {
        std::vector<LRESULT> out;
        for (CImageCheckBox* b : {&a1, &a2, &a3, &b1, &b2, &c1})
            out.push_back(b->SendMessage(BM_GETCHECK));
        return out;
    }

protected:
    void DoDataExchange() override
    {
        SubclassDlgItem(500, &a1);
        SubclassDlgItem(501, &a2);
        SubclassDlgItem(502, &edit);
        SubclassDlgItem(503, &a3);
        SubclassDlgItem(510, &b1);
        SubclassDlgItem(511, &b2);
        SubclassDlgItem(520, &c1);
    }
    bool OnInitDialog() override
    {
        // Mode 1 stretches each look over its 15 x 15 control.
        for (CImageCheckBox* b : {&a1, &a2, &a3, &b1, &b2, &c1})
            b->SetBitmaps(kNormal, kDown, kNormal, kNormal, kNormal, 0, 1, 0, 0);
        return true;
    }
};

// Delivers the notices posted during checking, so the counts can be read afterwards.
void Drain() { QCoreApplication::sendPostedEvents(); }

} // namespace

TEST(RadioGroups, CheckingOneUnchecksTheRestOfItsGroupOnly)
{
    LoadLooks();
    struct Case {
        const char* how;
        std::function<void(RadioDialog&)> check; // checks a1
    };
    const std::vector<Case> cases = {
        {"click", [](RadioDialog& d) { SendClick(&d.a1, QPoint(7, 7)); }},
        {"program", [](RadioDialog& d) { d.a1.SendMessage(BM_SETCHECK, 1); }},
        {"space", [](RadioDialog& d) { SendKey(&d.a1, Qt::Key_Space); }},
        {"already checked", [](RadioDialog& d) { d.a1.SendMessage(BM_SETCHECK, 1); Drain(); d.a1.SendMessage(BM_SETCHECK, 1); }},
    };
    for (const Case& c : cases) {
        Window owner;
        RadioDialog dlg(&owner);
        ASSERT_TRUE(dlg.Create(&owner));
        // a2 starts checked in group A and b1 in group B. c1 is a check box alone in group C.
        dlg.a2.SendMessage(BM_SETCHECK, 1);
        dlg.b1.SendMessage(BM_SETCHECK, 1);
        dlg.c1.SendMessage(BM_SETCHECK, 1);
        Drain();
        // The set-up checks above may already have sent notices, so only the increase is compared.
        const std::vector<int> before = dlg.Unchecks();
        ASSERT_EQ(dlg.Checks(), (std::vector<LRESULT>{0, 1, 0, 1, 0, 1})) << c.how;

        c.check(dlg);
        Drain();
        // The already-checked case checks a1 twice, with a Drain between. Each other member of
        // group A then gets two notices, so checking an already-checked radio notifies again.
        const int rounds = std::string(c.how) == "already checked" ? 2 : 1;
        std::vector<int> got = dlg.Unchecks();
        for (size_t i = 0; i < got.size(); ++i)
            got[i] -= before[i];
        //                                  a1 a2      edit    a3      b1 b2 c1
        EXPECT_EQ(got, (std::vector<int>{0, rounds, rounds, rounds, 0, 0, 0})) << c.how;
        // a2 is unchecked, while b1 and c1 in the other groups keep their checks.
        EXPECT_EQ(dlg.Checks(), (std::vector<LRESULT>{1, 0, 0, 1, 0, 1})) << c.how;
    }
    Resources::Instance().RemoveOverrides();
}

TEST(RadioGroups, UncheckingNoticeIsSilentAndUncheckingDoesNotPost)
{
    LoadLooks();
    Window owner;
    RadioDialog dlg(&owner);
    ASSERT_TRUE(dlg.Create(&owner));
    dlg.a1.SendMessage(BM_SETCHECK, 1);
    Drain();
    const std::vector<int> before = dlg.Unchecks();
    dlg.a1.SendMessage(BM_SETCHECK, 0);
    // a2 already gets this notice while unchecked, so a1 must stay unchecked.
    dlg.a2.SendMessage(WM_IMAGECHECK_UNCHECK); // already unchecked: nothing changes
    Drain();
    EXPECT_EQ(dlg.a1.SendMessage(BM_GETCHECK), 0);
    std::vector<int> after = dlg.Unchecks();
    // Removing the notice sent by hand must give back the earlier counts, so neither unchecking a1
    // nor handling the notice sent any more.
    after[1] -= 1; // the one sent by hand
    EXPECT_EQ(after, before);
    Resources::Instance().RemoveOverrides();
}
