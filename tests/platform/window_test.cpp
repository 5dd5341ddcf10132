/*
 * Tests the Win32-style Window and Dialog layer built on Qt. Messages and calls posted from
 * workers run later on the UI thread in posting order, while SendMessage runs at once there or
 * blocks a worker until the UI thread handles it. WM_COMMAND and timers go to their own handlers.
 * Dialogs take their size, controls and frame from a DialogTemplate and end with a code, with or
 * without the key filter. Also covered are button and static clicks, dragging through the position
 * rule, colour-key masks and erase-then-paint order, driven by synthetic events and event pumping
 * on the test thread.
 */
#include "platform/Controls.h"
#include "platform/Dialog.h"
#include "platform/PostCall.h"
#include "platform/Window.h"
#include "platform/TestUtil.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QTimer>
#include <atomic>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// Records every message that reaches OnMessage and whether it ran on the application's thread, and
// keeps timer ids and command pairs apart, so a test can tell which handler a message was routed
// to. answer is what OnMessage returns, which SendMessage hands back.
class Recorder : public Window {
public:
    struct Msg { unsigned msg; WPARAM w; LPARAM l; bool onUiThread; };
    std::vector<Msg> messages;
    std::vector<unsigned> timers;
    std::vector<std::pair<int, int>> commands;
    LRESULT answer = 0;

protected:
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        messages.push_back({msg, w, l, QThread::currentThread() == qApp->thread()});
        return answer;
    }
    void OnTimer(unsigned id) override { timers.push_back(id); }
    void OnCommand(int id, int code) override { commands.emplace_back(id, code); }
};

} // namespace

TEST(WindowMessages, PostFromWorkerArrivesOnUiThreadInOrder)
{
    Recorder w;
    std::thread worker([&] {
        for (int i = 0; i < 3; ++i)
            w.PostMessage(WM_USER + 7, WPARAM(i), -i);
    });
    worker.join();
    EXPECT_TRUE(w.messages.empty()) << "posting must not run the handler at once";
    // Nothing arrives until events are processed on this thread, which is why the list is still
    // empty after the worker has joined.
    ASSERT_TRUE(PumpUntil([&] { return w.messages.size() == 3; }));
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(w.messages[i].msg, WM_USER + 7);
        EXPECT_EQ(w.messages[i].w, WPARAM(i));
        EXPECT_EQ(w.messages[i].l, -i);
        EXPECT_TRUE(w.messages[i].onUiThread);
    }
}

TEST(WindowMessages, SendRunsDirectlyOnUiThreadAndBlocksFromWorker)
{
    Recorder w;
    w.answer = 1234;
    // On the UI thread SendMessage calls the handler directly and returns its answer with no event
    // loop involved.
    EXPECT_EQ(w.SendMessage(WM_USER + 1, 5, 6), 1234);
    ASSERT_EQ(w.messages.size(), 1u);
    EXPECT_TRUE(w.messages[0].onUiThread);

    std::atomic<LRESULT> got{0};
    std::atomic<bool> done{false};
    std::thread worker([&] {
        got = w.SendMessage(WM_USER + 2);
        done = true;
    });
    // The worker's SendMessage blocks until the UI thread handles it, so this thread must pump
    // events before joining. Joining first would wait forever.
    ASSERT_TRUE(PumpUntil([&] { return done.load(); }));
    worker.join();
    EXPECT_EQ(got.load(), 1234);
    ASSERT_EQ(w.messages.size(), 2u);
    EXPECT_TRUE(w.messages[1].onUiThread);
}

// A call posted from a worker runs on the UI thread, in turn with the
// messages posted around it, and sees what the worker wrote before posting.
TEST(WindowMessages, PostedCallsRunOnUiThreadInTurnWithMessagesAndGoWithTheWindow)
{
    Recorder w;
    int written = 0;
    struct Call { int read; std::size_t messagesBefore; bool onUiThread; };
    std::vector<Call> calls;
    std::thread worker([&] {
        w.PostMessage(WM_USER + 1);
        written = 42;
        // The call reads written on the UI thread. It is expected to see 42 because the post
        // happens after the write, and to run after the first message and before the second.
        PostCall(w, [&] { calls.push_back({written, w.messages.size(), QThread::currentThread() == qApp->thread()}); });
        w.PostMessage(WM_USER + 2);
    });
    worker.join();
    EXPECT_TRUE(calls.empty()) << "posting must not run the call at once";
    ASSERT_TRUE(PumpUntil([&] { return w.messages.size() == 2; }));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].read, 42);
    EXPECT_EQ(calls[0].messagesBefore, 1u) << "between the two messages, as posted";
    EXPECT_TRUE(calls[0].onUiThread);

    bool ran = false;
    {
        Recorder gone;
        // gone is destroyed at the end of this block with its call still queued. sendPostedEvents
        // then delivers everything pending, and the call must not run.
        PostCall(gone, [&] { ran = true; });
    }
    QCoreApplication::sendPostedEvents();
    EXPECT_FALSE(ran) << "a call queued to a deleted window is dropped with it";
}

TEST(WindowMessages, WmCommandArrivesAsOnCommand)
{
    Recorder w;
    // MAKELONG(77, 5) puts id 77 in the low word and code 5 in the high word. The window splits
    // them into OnCommand(77, 5) and does not also pass the message to OnMessage.
    w.PostMessage(WM_COMMAND, MAKELONG(77, 5), 0);
    ASSERT_TRUE(PumpUntil([&] { return !w.commands.empty(); }));
    EXPECT_EQ(w.commands[0], std::make_pair(77, 5));
    EXPECT_TRUE(w.messages.empty());
}

TEST(WindowTimers, FireByIdAndStopWhenKilled)
{
    Recorder w;
    // SetTimer returns the id it was given. A 1 ms interval lets both timers fire soon under
    // PumpUntil.
    EXPECT_EQ(w.SetTimer(7, 1), 7u);
    EXPECT_EQ(w.SetTimer(9, 1), 9u);
    ASSERT_TRUE(PumpUntil([&] {
        return std::count(w.timers.begin(), w.timers.end(), 7u) > 0 && std::count(w.timers.begin(), w.timers.end(), 9u) > 0;
    }));
    EXPECT_TRUE(w.KillTimer(7));
    EXPECT_FALSE(w.KillTimer(7));
    EXPECT_FALSE(w.HasTimer(7));
    // Drain what was already queued, then only id 9 may still come.
    QCoreApplication::processEvents();
    w.timers.clear();
    ASSERT_TRUE(PumpUntil([&] { return w.timers.size() >= 3; }));
    for (unsigned id : w.timers)
        EXPECT_EQ(id, 9u);
    w.KillTimer(9);
}

namespace {

// A dialog with test hooks. DoDataExchange binds template control 11 to member when subclass is
// set, OnInitDialog counts its runs and calls onInit, and message WM_USER + 50 ends the dialog
// with wParam as its code.
class TestDialog : public Dialog {
public:
    using Dialog::Dialog;
    std::function<void(TestDialog&)> onInit;
    int inits = 0;
    Button member;
    bool subclass = false;

protected:
    void DoDataExchange() override
    {
        if (subclass)
            SubclassDlgItem(11, &member);
    }
    bool OnInitDialog() override
    {
        ++inits;
        if (onInit)
            onInit(*this);
        // A failed assertion in onInit skips its EndDialog: end here, so the
        // test fails instead of running the dialog for ever.
        if (testing::Test::HasFatalFailure())
            EndDialog(-1);
        return true;
    }
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM) override
    {
        if (msg == WM_USER + 50)
            EndDialog(int(w));
        return 0;
    }
};

// Template 900 is 200 by 120 with WS_POPUP and no caption, which the skin test expects to be
// frameless. It has an owner-draw button 11, a static 12, and an OK button whose trailing true
// field the controls test expects to leave it hidden.
const DialogTemplate kTpl{900, 200, 120, WS_POPUP, "Test",
                          {{11, ControlKind::Button, 10, 80, 60, 24, BS_OWNERDRAW, "One"},
                           {12, ControlKind::Static, 10, 10, 100, 16, SS_LEFT, "Label"},
                           {IDOK, ControlKind::Button, 120, 80, 60, 24, 0, "OK", true}}};

} // namespace

TEST(DialogModal, EndsWithItsCode)
{
    TestDialog dlg(&kTpl);
    // The posted message is handled only once DoModal's loop runs, so DoModal returns 42 and the
    // dialog is hidden afterwards.
    dlg.onInit = [](TestDialog& d) { d.PostMessage(WM_USER + 50, 42); };
    EXPECT_EQ(dlg.DoModal(), 42);
    EXPECT_FALSE(dlg.isVisible());
    // Ending inside OnInitDialog returns without running a loop.
    dlg.onInit = [](TestDialog& d) { d.EndDialog(7); };
    EXPECT_EQ(dlg.DoModal(), 7);
    EXPECT_EQ(dlg.inits, 2);
}

TEST(DialogModal, ControlsComeFromTheTemplate)
{
    TestDialog dlg(&kTpl);
    dlg.subclass = true;
    dlg.onInit = [](TestDialog& d) {
        // The template's 200 by 120 becomes the dialog size. Control 11's fields 10, 80, 60, 24
        // become its geometry as x, y, width and height.
        EXPECT_EQ(d.size(), QSize(200, 120));
        EXPECT_EQ(d.GetDlgItem(11), &d.member);
        EXPECT_EQ(d.member.geometry(), QRect(10, 80, 60, 24));
        EXPECT_EQ(d.member.GetWindowText(), QStringLiteral("One"));
        EXPECT_EQ(d.member.GetStyle() & BS_TYPEMASK, BS_OWNERDRAW);
        EXPECT_TRUE(d.member.IsCreated());
        ASSERT_NE(d.GetDlgItem(12), nullptr);
        EXPECT_EQ(d.GetDlgItem(12)->GetWindowText(), QStringLiteral("Label"));
        ASSERT_NE(d.GetDlgItem(IDOK), nullptr);
        EXPECT_TRUE(d.GetDlgItem(IDOK)->isHidden());
        // There is no control 13 in the template, so there is no item.
        EXPECT_EQ(d.GetDlgItem(13), nullptr);
        d.EndDialog(1);
    };
    EXPECT_EQ(dlg.DoModal(), 1);
    // After the modal run the member is no longer a window.
    EXPECT_FALSE(dlg.member.IsCreated());
}

TEST(DialogModal, SkinnedDialogsAreFramelessCaptionedOnesAreNot)
{
    TestDialog skinned(&kTpl);
    skinned.onInit = [](TestDialog& d) {
        EXPECT_TRUE(d.windowFlags() & Qt::FramelessWindowHint);
        d.EndDialog(1);
    };
    skinned.DoModal();
    // With WS_CAPTION the dialog keeps its frame and takes the template's title.
    static const DialogTemplate captioned{901, 100, 80, WS_POPUP | WS_CAPTION | WS_SYSMENU, "Viewer", {}};
    TestDialog framed(&captioned);
    framed.onInit = [](TestDialog& d) {
        EXPECT_FALSE(d.windowFlags() & Qt::FramelessWindowHint);
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Viewer"));
        d.EndDialog(1);
    };
    framed.DoModal();
}

TEST(DialogKeys, EnterAndEscapeEndUnfilteredDialogs)
{
    // Each key gets a fresh dialog. The key is sent from a zero-delay timer so it arrives once
    // DoModal's loop is running rather than inside OnInitDialog.
    for (auto [key, code] : {std::pair{Qt::Key_Return, IDOK}, std::pair{Qt::Key_Escape, IDCANCEL}}) {
        TestDialog dlg(&kTpl);
        QLineEdit* edit = nullptr;
        // A copy: clang before 16 lets no lambda refer to a structured binding.
        dlg.onInit = [&, key = key](TestDialog& d) {
            edit = new QLineEdit(&d);
            QTimer::singleShot(0, &d, [&, k = key] { SendKey(edit, k); });
        };
        EXPECT_EQ(dlg.DoModal(), code);
    }
}

TEST(DialogKeys, FilteredDialogKeepsEnterEscapeAndSwallowsAltF4)
{
    TestDialog dlg(&kTpl);
    QLineEdit* edit = nullptr;
    int editReturns = 0;
    bool closedEarly = false;
    dlg.onInit = [&](TestDialog& d) {
        // With the filter on, Return and Escape no longer end the dialog. Return reaches the
        // focused edit once, and neither Alt+F4 nor close() hides the dialog, so only
        // EndDialog(99) ends it.
        d.SetKeyFilter(true);
        edit = new QLineEdit(&d);
        QObject::connect(edit, &QLineEdit::returnPressed, [&] { ++editReturns; });
        QTimer::singleShot(0, &d, [&] {
            SendKey(edit, Qt::Key_Return);
            SendKey(edit, Qt::Key_Escape);
            SendKey(edit, Qt::Key_F4, Qt::AltModifier);
            SendKey(&d, Qt::Key_F4, Qt::AltModifier);
            // The window manager's close request (what Alt+F4 becomes under X).
            d.close();
            closedEarly = !d.isVisible();
            d.EndDialog(99);
        });
    };
    EXPECT_EQ(dlg.DoModal(), 99);
    EXPECT_FALSE(closedEarly);
    EXPECT_EQ(editReturns, 1) << "Enter reaches the focused control as a plain key";
}

TEST(DialogModeless, DestroyWindowDeletesAutoDeletePages)
{
    Window owner;
    // QPointer clears when the dialog object is deleted. The test pumps events until it does, so
    // the deletion may come after DestroyWindow returns.
    QPointer<TestDialog> page = new TestDialog(&kTpl, &owner);
    page->SetAutoDelete(true);
    ASSERT_TRUE(page->Create(&owner));
    EXPECT_TRUE(page->IsCreated());
    EXPECT_EQ(page->inits, 1);
    EXPECT_TRUE(page->DestroyWindow());
    ASSERT_TRUE(PumpUntil([&] { return page.isNull(); }));

    // Without auto-delete the object outlives DestroyWindow, and a second DestroyWindow on an
    // uncreated dialog returns false.
    TestDialog kept(&kTpl, &owner);
    kept.Create(&owner);
    EXPECT_TRUE(kept.DestroyWindow());
    EXPECT_FALSE(kept.IsCreated());
    EXPECT_FALSE(kept.DestroyWindow());
}

TEST(Controls, ButtonClicksOnReleaseInside)
{
    Recorder parent;
    parent.resize(200, 100);
    Button b;
    b.Create("B", WS_VISIBLE, Rect(10, 10, 60, 40), &parent, 321);
    parent.show();
    // Press and release both land inside the button, giving one BN_CLICKED to the parent with
    // control id 321.
    SendClick(&b, QPoint(5, 5));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], std::make_pair(321, BN_CLICKED));
    // Pressed inside, released outside: no click.
    SendMouse(&b, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(&b, QEvent::MouseButtonRelease, QPoint(80, 5));
    EXPECT_EQ(parent.commands.size(), 1u);
    // A disabled button gets no mouse at all.
    b.EnableWindow(false);
    SendClick(&b, QPoint(5, 5));
    EXPECT_EQ(parent.commands.size(), 1u);
}

TEST(Controls, NotifyingStaticReportsItsPress)
{
    Recorder parent;
    parent.resize(200, 100);
    Static notifying, plain;
    notifying.Create("N", WS_VISIBLE | SS_NOTIFY, Rect(10, 10, 60, 30), &parent, 790);
    plain.Create("P", WS_VISIBLE, Rect(10, 40, 60, 60), &parent, 791);
    parent.show();
    // On the press, not the release.
    SendMouse(&notifying, QEvent::MouseButtonPress, QPoint(5, 5));
    ASSERT_EQ(parent.commands.size(), 1u);
    EXPECT_EQ(parent.commands[0], std::make_pair(790, STN_CLICKED));
    SendMouse(&notifying, QEvent::MouseButtonRelease, QPoint(5, 5));
    // A static without the notify style lets the mouse through to its parent.
    EXPECT_TRUE(plain.testAttribute(Qt::WA_TransparentForMouseEvents));
    SendClick(&plain, QPoint(5, 5));
    EXPECT_EQ(parent.commands.size(), 1u);
}

namespace {
// OnWindowPosChanging receives each proposed position before it is applied. This one raises x to
// minX and counts its calls in rules.
class SnapWindow : public Window {
public:
    int minX = 0;
    int rules = 0;

protected:
    void OnWindowPosChanging(WindowPos& p) override
    {
        ++rules;
        if (p.x < minX)
            p.x = minX;
    }
};
} // namespace

TEST(WindowDrag, DragRectMovesWindowThroughItsPositionRule)
{
    SnapWindow w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.MoveWindow(100, 100, 200, 100);
    w.SetDragRect(Rect(0, 0, 200, 30));
    w.minX = 90;
    w.show();
    ASSERT_EQ(w.pos(), QPoint(100, 100));
    SendMouse(&w, QEvent::MouseButtonPress, QPoint(10, 10));
    // The press at (10, 10) is inside the drag rectangle. Moving to (60, 30) with the left button
    // held shifts the window by (50, 20), from (100, 100) to (150, 120).
    SendMouse(&w, QEvent::MouseMove, QPoint(60, 30), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), QPoint(150, 120));
    // (20, 10) local is now global (170, 130): 160 px left of the press point.
    SendMouse(&w, QEvent::MouseMove, QPoint(-150, 10), Qt::NoButton, Qt::LeftButton);
    // The proposed x is 150 − 160 = −10, below minX 90, so the rule sets it to 90 and y stays 120.
    EXPECT_EQ(w.pos(), QPoint(90, 120)) << "the window's own rule clamps the move";
    SendMouse(&w, QEvent::MouseButtonRelease, QPoint(-150, 10));
    QPoint after = w.pos();
    // After the release, a move without a held button leaves the window where it is.
    SendMouse(&w, QEvent::MouseMove, QPoint(50, 50));
    EXPECT_EQ(w.pos(), after);
    // A press outside the drag rectangle does not drag.
    SendMouse(&w, QEvent::MouseButtonPress, QPoint(10, 60));
    SendMouse(&w, QEvent::MouseMove, QPoint(50, 90), Qt::NoButton, Qt::LeftButton);
    EXPECT_EQ(w.pos(), after);
    SendMouse(&w, QEvent::MouseButtonRelease, QPoint(50, 90));

    // A child window with a drag area moves within its parent.
    SnapWindow child;
    child.Create("", WS_VISIBLE, Rect(20, 40, 60, 70), &w, 5);
    child.SetDragRect(Rect(0, 0, 40, 10));
    // Pressing at (5, 5) and moving to (15, 8) moves the child by (10, 3), from (20, 40) to (30,
    // 43), relative to its parent.
    SendMouse(&child, QEvent::MouseButtonPress, QPoint(5, 5));
    SendMouse(&child, QEvent::MouseMove, QPoint(15, 8), Qt::NoButton, Qt::LeftButton);
    SendMouse(&child, QEvent::MouseButtonRelease, QPoint(15, 8));
    EXPECT_EQ(child.pos(), QPoint(30, 43));
}

namespace {
// Paints face as the whole background in OnEraseBkgnd. The colour-key mask is taken from what is
// painted.
class SkinWindow : public Window {
public:
    QImage face;

protected:
    bool OnEraseBkgnd(Dc& dc) override
    {
        dc.BitBlt(0, 0, face.width(), face.height(), Bitmap(face), 0, 0, SRCCOPY);
        return true;
    }
};
} // namespace

TEST(WindowLayered, ColourKeyMaskHasHolesExactlyAtMagentaAndAlphaIsKept)
{
    SkinWindow w;
    w.setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    w.face = QImage(40, 30, QImage::Format_RGB32);
    w.face.fill(QColor(31, 41, 51));
    const QList<QPoint> holes{{0, 0}, {1, 0}, {0, 1}, {39, 29}, {20, 15}};
    for (QPoint p : holes)
        w.face.setPixelColor(p, QColor(255, 0, 255));
    // (254, 0, 255) differs from the key by one in red and must stay solid, so the match is exact.
    w.face.setPixelColor(5, 5, QColor(254, 0, 255)); // near magenta is not a hole
    w.resize(40, 30);
    // Mask holes are expected exactly at the (255, 0, 255) pixels, corners and centre included.
    // Alpha 255 maps to opacity 1.0, and 128 later maps to about 128 / 255 ≈ 0.502.
    w.SetLayeredAttributes(kColorKey, 255, LWA_COLORKEY | LWA_ALPHA);
    EXPECT_EQ(w.GetLayeredAlpha(), 255);
    EXPECT_DOUBLE_EQ(w.windowOpacity(), 1.0);
    QRegion m = w.mask();
    ASSERT_FALSE(m.isEmpty());
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            EXPECT_EQ(m.contains(QPoint(x, y)), !holes.contains(QPoint(x, y))) << x << "," << y;

    w.SetLayeredAttributes(kColorKey, 128, LWA_COLORKEY | LWA_ALPHA);
    EXPECT_EQ(w.GetLayeredAlpha(), 128);
    EXPECT_NEAR(w.windowOpacity(), 128 / 255.0, 0.01);
}

TEST(WindowPaint, EraseThenPaintOnOneDc)
{
    // Erase records 1 and fills the client area, then paint records 2 and fills a 2 by 2 corner on
    // the same Dc. Pixel (1, 1) showing the paint colour and (5, 5) the background proves that
    // erase ran first.
    struct Order : Window {
        std::vector<int> calls;
        bool OnEraseBkgnd(Dc& dc) override
        {
            calls.push_back(1);
            dc.FillSolidRect(GetClientRect(), RGB(10, 20, 30));
            return true;
        }
        void OnPaint(Dc& dc) override
        {
            calls.push_back(2);
            dc.FillSolidRect(0, 0, 2, 2, RGB(200, 100, 50));
        }
    } w;
    w.resize(8, 8);
    QImage img = w.grab().toImage();
    EXPECT_EQ(w.calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(img.pixelColor(5, 5), QColor(10, 20, 30));
    EXPECT_EQ(img.pixelColor(1, 1), QColor(200, 100, 50));
}
