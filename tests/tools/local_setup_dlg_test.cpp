// The local setup dialog, its menu, value list and pages, offscreen, over an
// edit copy of its own.
#include "tools/LocalAudioBufDlg.h"
#include "tools/LocalCameraNameDlg.h"
#include "tools/LocalDeinterlaceDlg.h"
#include "tools/LocalGlobalDlg.h"
#include "tools/LocalSetupDlg.h"
#include "tools/LocalSetupMenuDlg.h"
#include "tools/OpacityDlg.h"
#include "tools/ValueListDlg.h"

#include "platform/Edit.h"
#include "platform/TestUtil.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QCloseEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace platform;

namespace {

// Answers the next modal message dialog with OK and keeps its first line.
class MessageWatch {
public:
    // A zero-interval timer fires on every pass of whatever event loop is running, including a
    // modal dialog's own loop. Each pass looks for one visible modal CMessageDlg, records its
    // first line and presses Return on it. The early return handles at most one dialog per tick.
    // The watch keeps working until it goes out of scope and its timer stops.
    MessageWatch()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            for (QWidget* w : QApplication::topLevelWidgets()) {
                auto* msg = qobject_cast<CMessageDlg*>(w);
                if (msg && msg->isVisible() && msg->IsModal()) {
                    // The dialog keeps its lines as UTF-8 bytes, so only the first one is
                    // converted and kept.
                    lines.push_back(QString::fromUtf8(msg->m_szLines[0]));
                    SendKey(msg, Qt::Key_Return);
                    return;
                }
            }
        });
        m_timer.start(0);
    }
    // Holds first lines in the order the dialogs were answered; LocationComesFromTheFolderBrowser
    // expects exactly one.
    QStringList lines;

private:
    QTimer m_timer;
};

// Every test gets a fresh copy and environment. Tests set displayMode, portable and folder before
// or after Open as each needs, because the lambdas read the fixture's fields through this.
class LocalSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A known starting path that later tests check is left alone, or replaced only by the
        // folder browser.
        copy.Location = "/data/cams";
        // Read on each call, so a test that sets displayMode before Open decides what the dialog
        // sees.
        env.displayMode = [this] { return displayMode; };
        // Counts calls and keeps the caption so tests can assert on both. It answers with folder,
        // and an empty folder is how tests model a cancelled browse.
        env.browseFolder = [this](QWidget*, const QString& caption, const QString&) {
            ++browsed;
            browseCaption = caption;
            return folder;
        };
    }
    void TearDown() override
    {
        // Destroys the window before dropping the pointer. It then delivers deferred deletes, so
        // children removed with deleteLater are gone before the next test starts.
        if (frame)
            frame->DestroyWindow();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    CLocalSetupDlg& Open()
    {
        // portable is copied into env only here, so a test must set it before calling Open.
        env.portable = portable;
        // The frame edits the fixture's copy. The 200 passed here comes back from GetLayeredAlpha
        // in the first test.
        frame = std::make_unique<CLocalSetupDlg>(nullptr, &copy, 200, env);
        frame->Create(nullptr);
        frame->show();
        return *frame;
    }
    // Lets posted notices (slider moves) arrive and deferred deletes happen.
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Press(QWidget* w, QPoint at = QPoint(20, 5))
    {
        // A full press and release at one point. The default (20, 5) lies inside the skin labels
        // the tests press.
        SendMouse(w, QEvent::MouseButtonPress, at);
        SendMouse(w, QEvent::MouseButtonRelease, at);
    }
    static void Click(Window& parent, int id)
    {
        // Packs the id into the low word and BN_CLICKED into the high word, the way a button
        // notifies its parent.
        parent.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
    }
    static void MoveSlider(CLocalSliderPage& page, int row, int pos)
    {
        // Sets the position, then reports whatever the slider kept. If SetPos limits the value,
        // the page is told the limited value, not the requested one.
        page.Slider(row).SetPos(pos);
        page.SendMessage(WM_IMAGESLIDER_CHANGE, WPARAM(CLocalSliderPage::IDC_SLIDER0 + row),
                         LPARAM(page.Slider(row).GetPos()));
    }

    // The edit copy the dialog writes into; tests read its fields back to see what a control
    // changed.
    LocalSetupCopy copy;
    LocalSetupEnv env;
    int displayMode = 0;
    bool portable = false;
    QString folder;
    QString browseCaption;
    int browsed = 0;
    // Owned by the fixture so TearDown can destroy it even when an assertion ends a test early.
    std::unique_ptr<CLocalSetupDlg> frame;
};

} // namespace

TEST_F(LocalSetupTest, OpensOnGlobalAndShowsOnePageAtATime)
{
    CLocalSetupDlg& f = Open();
    // The frame and both children have fixed sizes and places. The Set button and menu entry 0
    // start in state 1, the state the loop below expects for the chosen entry.
    EXPECT_EQ(f.size(), QSize(618, 546));
    EXPECT_EQ(f.GetLayeredAlpha(), 200);
    ASSERT_NE(f.MenuDlg(), nullptr);
    EXPECT_EQ(f.MenuDlg()->geometry(), QRect(14, 74, 174, 430));
    ASSERT_NE(f.GlobalDlg(), nullptr);
    EXPECT_EQ(f.GlobalDlg()->geometry(), QRect(197, 83, 403, 417));
    EXPECT_EQ(f.SetButton().GetState(), 1);
    EXPECT_EQ(f.MenuDlg()->Entry(0).GetState(), 1);

    struct Step {
        int entry;
        std::function<Window*()> page;
    };
    // Visits every other entry in turn and ends back on Global. That way each page is built once
    // and the one before it is replaced.
    const Step steps[] = {
        {1, [&] { return f.OpacityDlg(); }},     {2, [&] { return f.AudioBufDlg(); }},
        {3, [&] { return f.CameraNameDlg(); }},  {4, [&] { return f.DeinterlaceDlg(); }},
        {0, [&] { return f.GlobalDlg(); }},
    };
    for (const Step& s : steps) {
        Click(*f.MenuDlg(), CLocalSetupMenuDlg::IDC_GLOBAL + s.entry);
        Settle();
        ASSERT_NE(s.page(), nullptr) << s.entry;
        EXPECT_TRUE(s.page()->isVisible());
        // Counts the page pointers that are not null. Exactly one means switching pages destroys
        // the previous page and clears its slot, rather than just hiding it.
        const int open = (f.GlobalDlg() != nullptr) + (f.OpacityDlg() != nullptr) + (f.AudioBufDlg() != nullptr)
                         + (f.CameraNameDlg() != nullptr) + (f.DeinterlaceDlg() != nullptr);
        EXPECT_EQ(open, 1) << s.entry;
        // Only the chosen entry shows state 1; every other entry shows 0.
        for (int k = 0; k < CLocalSetupMenuDlg::kEntries; ++k)
            EXPECT_EQ(f.MenuDlg()->Entry(k).GetState(), k == s.entry ? 1 : 0);
    }
}

TEST_F(LocalSetupTest, WhileVideoIsShownAudioBufferAndDrawingModeStayShut)
{
    displayMode = 1;
    CLocalSetupDlg& f = Open();
    CLocalSetupMenuDlg& menu = *f.MenuDlg();
    // While video is shown, the audio buffer entry is in state 3 and stays shut.
    EXPECT_EQ(menu.Entry(2).GetState(), 3);
    Click(menu, CLocalSetupMenuDlg::IDC_OPACITY);
    // Calls the handler directly, bypassing the button. It still builds no audio page and leaves
    // the Opacity page and its entry selected.
    menu.OnEntry(2);
    Settle();
    EXPECT_EQ(f.AudioBufDlg(), nullptr);
    EXPECT_NE(f.OpacityDlg(), nullptr);
    EXPECT_EQ(menu.Entry(1).GetState(), 1);

    Click(menu, CLocalSetupMenuDlg::IDC_GLOBAL);
    Settle();
    CLocalGlobalDlg& g = *f.GlobalDlg();
    EXPECT_FALSE(g.ValueLabel(CLocalGlobalDlg::ROW_DRAW_MODE)->IsWindowEnabled());
    // The direct handler call is refused as well, not only the press on the disabled label.
    g.OnValueClicked(CLocalGlobalDlg::ROW_DRAW_MODE);
    EXPECT_EQ(f.ValueListDlg(), nullptr);
    Press(g.ValueLabel(CLocalGlobalDlg::ROW_DATE_FORMAT)); // the other values can still be chosen
    EXPECT_NE(f.ValueListDlg(), nullptr);
}

TEST_F(LocalSetupTest, ValueListOpensUnderThePressAndTakesAChoice)
{
    CLocalSetupDlg& f = Open();
    CLocalGlobalDlg& g = *f.GlobalDlg();
    CSkinLabel& date = *g.ValueLabel(CLocalGlobalDlg::ROW_DATE_FORMAT);
    EXPECT_EQ(date.GetWindowText(), "YYYY-MM-DD");
    Press(&date, QPoint(30, 6));
    CValueListDlg* list = f.ValueListDlg();
    ASSERT_NE(list, nullptr);
    const Rect at = date.GetWindowRect();
    // The 180-pixel-wide list is centred on the press point and placed one pixel down and right. A
    // press at x 30 gives a left edge of at.left + 30 - 90 + 1.
    EXPECT_EQ(list->geometry(), QRect(at.left + 30 - 90 + 1, at.top + 6 + 1, 180, 73));
    EXPECT_EQ(list->GetLayeredAlpha(), 255); // opaque over a translucent frame
    EXPECT_EQ(list->Item(2).GetWindowText(), "DD-MM-YYYY");
    // The date row offers three choices, so only items 0 to 2 are shown.
    EXPECT_FALSE(list->Item(3).isVisibleTo(list));

    // Choosing an item stores its index in the copy, updates the label and closes the list once
    // events settle.
    Press(&list->Item(2));
    Settle();
    EXPECT_EQ(f.ValueListDlg(), nullptr);
    EXPECT_EQ(copy.DateFormat, 2);
    EXPECT_EQ(date.GetWindowText(), "DD-MM-YYYY");

    // Pressing the frame's or the page's bare background, or showing another page, closes it.
    const std::function<void()> closers[] = {
        [&] { Press(&f, QPoint(300, 20)); },
        [&] { Press(f.GlobalDlg(), QPoint(20, 300)); },
        [&] { Click(*f.MenuDlg(), CLocalSetupMenuDlg::IDC_OPACITY); },
    };
    for (const auto& close : closers) {
        // Global is shown again first, because the last closer switches to the Opacity page.
        Click(*f.MenuDlg(), CLocalSetupMenuDlg::IDC_GLOBAL);
        Press(f.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_SAVE_FORMAT));
        ASSERT_NE(f.ValueListDlg(), nullptr);
        close();
        Settle();
        EXPECT_EQ(f.ValueListDlg(), nullptr);
    }
    EXPECT_EQ(copy.SaveFormat, 0); // closing chose nothing
}

TEST_F(LocalSetupTest, ListChoicesReachTheirOwnRowOnly)
{
    struct Case {
        int row, index;
        std::int32_t LocalSetupCopy::*field; // null: nothing changes
        const char* text;
    };
    // Rows 0, 1, 2, 4, 5 and 6 each own one field. Rows 3 and 7, row -1 and index 3 on row 2 must
    // change nothing.
    const Case cases[] = {
        {0, 1, &LocalSetupCopy::DrawMode, "RGB"},        {1, 1, &LocalSetupCopy::DateFormat, "MM-DD-YYYY"},
        {2, 2, &LocalSetupCopy::SaveFormat, "TIF"},      {4, 0, &LocalSetupCopy::HourSystem, "12 Hour"},
        {5, 1, &LocalSetupCopy::Watermark, "On"},        {6, 1, &LocalSetupCopy::MaxAlarm, "On"},
        {3, 1, nullptr, nullptr},                        {7, 1, nullptr, nullptr},
        {-1, 0, nullptr, nullptr},                       {2, 3, nullptr, nullptr}, // past the row's choices
    };
    CLocalSetupDlg& f = Open();
    for (const Case& c : cases) {
        // A snapshot taken before each case, with only the case's own field changed. A choice that
        // leaks into any other field then fails the loop below.
        const LocalSetupCopy before = copy;
        f.OnValueListSelect(f.GlobalDlg(), c.row, c.index);
        LocalSetupCopy expected = before;
        if (c.field)
            expected.*c.field = c.index;
        for (auto field : {&LocalSetupCopy::DrawMode, &LocalSetupCopy::DateFormat, &LocalSetupCopy::SaveFormat,
                           &LocalSetupCopy::HourSystem, &LocalSetupCopy::Watermark, &LocalSetupCopy::MaxAlarm})
            EXPECT_EQ(copy.*field, expected.*field) << "row " << c.row;
        // Location is never set from a list choice.
        EXPECT_EQ(copy.Location, "/data/cams");
        if (c.text) {
            EXPECT_EQ(f.GlobalDlg()->ValueLabel(c.row)->GetWindowText(), c.text);
        }
    }
    // Index -1 and any page but the open Global page are ignored.
    f.OnValueListSelect(f.GlobalDlg(), 1, -1);
    f.OnValueListSelect(f.MenuDlg(), 1, 0);
    // Still 1 from the {1, 1} case, so neither call below changed it.
    EXPECT_EQ(copy.DateFormat, 1);
}

TEST_F(LocalSetupTest, ValueOutsideTheChoicesShowsItsNumberAndCanBeFixed)
{
    // Both values lie outside the choices the list offers.
    copy.DateFormat = 9;
    copy.HourSystem = -3;
    CLocalSetupDlg& f = Open();
    CLocalGlobalDlg& g = *f.GlobalDlg();
    // A value outside the choices is shown as its plain number, not as a choice's text.
    EXPECT_EQ(g.ValueLabel(CLocalGlobalDlg::ROW_DATE_FORMAT)->GetWindowText(), "9");
    EXPECT_EQ(g.ValueLabel(CLocalGlobalDlg::ROW_HOUR_SYSTEM)->GetWindowText(), "-3");
    Press(g.ValueLabel(CLocalGlobalDlg::ROW_DATE_FORMAT));
    ASSERT_NE(f.ValueListDlg(), nullptr);
    // Choosing item 0 replaces the stored value 9 with 0.
    Press(&f.ValueListDlg()->Item(0));
    EXPECT_EQ(copy.DateFormat, 0);
}

TEST_F(LocalSetupTest, ValueListRefusesCountsItHasNoLabelsFor)
{
    CLocalSetupDlg& f = Open();
    ListPopupParam p{};
    p.width = 100;
    // Counts of 0, 32 and 100 are refused, and no list window is created.
    for (int count : {0, 32, 100}) {
        p.count = count;
        EXPECT_FALSE(f.ShowValueList(f.GlobalDlg(), 1, &p, false)) << count;
        EXPECT_EQ(f.ValueListDlg(), nullptr);
    }
    // 31 is accepted, and the list's content height is then expected to be 21 * 8 = 168.
    p.count = 31;
    EXPECT_TRUE(f.ShowValueList(f.GlobalDlg(), 1, &p, true));
    EXPECT_EQ(f.ValueListDlg()->ContentHeight(), 21 * 8);
}

TEST_F(LocalSetupTest, LocationComesFromTheFolderBrowser)
{
    CLocalSetupDlg& f = Open();
    CSkinLabel& location = *f.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_LOCATION);
    EXPECT_EQ(location.GetWindowText(), "/data/cams");

    folder = "/media/usb/recordings";
    Press(&location);
    EXPECT_EQ(browsed, 1);
    // The browser is called with this caption, and the chosen folder goes into both the copy and
    // the label.
    EXPECT_EQ(browseCaption, "Select the Save Location");
    EXPECT_EQ(copy.Location, "/media/usb/recordings");
    EXPECT_EQ(location.GetWindowText(), "/media/usb/recordings");

    folder.clear(); // cancelled
    Press(&location);
    EXPECT_EQ(copy.Location, "/media/usb/recordings");

    // A path longer than the setting holds would be cut to another folder: refused.
    MessageWatch watch;
    // "/" plus 299 characters makes 300 bytes. The dialog shows a message, which the watch
    // answers, and keeps the old location.
    folder = "/" + QString(299, QLatin1Char('d'));
    Press(&location);
    EXPECT_EQ(watch.lines, QStringList{"The folder path is too long."});
    EXPECT_EQ(copy.Location, "/media/usb/recordings");
    folder = "/" + QString(258, QLatin1Char('d')); // 259 bytes still fit
    Press(&location);
    // The accepted path is stored byte for byte.
    EXPECT_EQ(copy.Location, folder.toStdString());
}

TEST_F(LocalSetupTest, PortableLocationIsEmptyAndInert)
{
    portable = true;
    copy.Location.clear();
    folder = "/media/usb";
    CLocalSetupDlg& f = Open();
    CSkinLabel& location = *f.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_LOCATION);
    // In portable mode the label is empty, and a press never reaches the folder browser.
    EXPECT_EQ(location.GetWindowText(), "");
    Press(&location);
    EXPECT_EQ(browsed, 0);
    EXPECT_EQ(copy.Location, "");
}

TEST_F(LocalSetupTest, SlidersFollowTheTickedRows)
{
    struct Case {
        std::vector<int> ticked;
        int moved;
        std::vector<int> set;
    };
    // Moving a ticked row sets every ticked row. Moving an unticked row, or moving any row with
    // nothing ticked, sets only the moved row.
    const Case cases[] = {
        {{1, 3, 5}, 3, {1, 3, 5}},
        {{1, 3, 5}, 2, {2}}, // an unticked row moves alone
        {{}, 8, {8}},
    };
    for (const Case& c : cases) {
        // The copy is shared across cases, so all rows are reset to 255 before each new frame
        // opens.
        for (auto& o : copy.Opacity)
            o = 255;
        CLocalSetupDlg& f = Open();
        f.ShowOpacityPage();
        COpacityDlg& page = *f.OpacityDlg();
        for (int r : c.ticked)
            page.TickBox(r).SendMessage(BM_SETCHECK, BST_CHECKED);
        MoveSlider(page, c.moved, 150);
        for (int r = 0; r < COpacityDlg::kRows; ++r) {
            const bool set = std::find(c.set.begin(), c.set.end(), r) != c.set.end();
            EXPECT_EQ(copy.Opacity[r], set ? 150 : 255) << "moved " << c.moved << " row " << r;
            // The slider and its label follow the stored value, not only the copy.
            EXPECT_EQ(page.Slider(r).GetPos(), set ? 150 : 255);
            EXPECT_EQ(page.ValueLabel(r).GetWindowText(), set ? "150" : "255");
        }
        frame->DestroyWindow();
        frame.reset();
        Settle();
    }
}

TEST_F(LocalSetupTest, StoredValuesOutsideTheSliderShowAtItsEndUntilMoved)
{
    // 80 is below the opacity slider's lowest position, 100. The AudioBuf values 1 and 90 test
    // both ends of the audio slider.
    copy.Opacity[2] = 80;
    copy.AudioBuf[1] = 1;
    copy.AudioBuf[2] = 90;
    CLocalSetupDlg& f = Open();
    f.ShowOpacityPage();
    // The slider and label show the slider's end, 100, while the copy keeps 80 until the row is
    // moved.
    EXPECT_EQ(f.OpacityDlg()->Slider(2).GetPos(), 100);
    EXPECT_EQ(f.OpacityDlg()->ValueLabel(2).GetWindowText(), "100");
    EXPECT_EQ(copy.Opacity[2], 80);
    MoveSlider(*f.OpacityDlg(), 2, 101);
    EXPECT_EQ(copy.Opacity[2], 101);

    f.ShowAudioBufPage();
    CLocalAudioBufDlg& audio = *f.AudioBufDlg();
    EXPECT_EQ(audio.Slider(1).GetPos(), 1);
    // 90 is above the audio slider's top, so the slider shows 64. The stored values stay as they
    // were until moved.
    EXPECT_EQ(audio.Slider(2).GetPos(), 64);
    EXPECT_EQ(copy.AudioBuf[1], 1);
    EXPECT_EQ(copy.AudioBuf[2], 90);
    // 0 and 1 snap back to the least the page stores, 2.
    for (int pos : {0, 1, 2, 64}) {
        MoveSlider(audio, 0, pos);
        // For example, position 1 stores and shows 2, while 64 stays 64.
        const int expected = pos <= 1 ? 2 : pos;
        EXPECT_EQ(copy.AudioBuf[0], expected) << pos;
        EXPECT_EQ(audio.Slider(0).GetPos(), expected);
        EXPECT_EQ(audio.ValueLabel(0).GetWindowText(), QString::number(expected));
    }
}

TEST_F(LocalSetupTest, DeinterlaceButtonsFollowTheTickedRows)
{
    for (auto& d : copy.Deinterlace)
        d = 1;
    // With every row but row 4 set to 1, row 4 shows On and row 5 shows Off. This shows that 0 is
    // the On value.
    copy.Deinterlace[4] = 0;
    CLocalSetupDlg& f = Open();
    f.ShowDeinterlacePage();
    CLocalDeinterlaceDlg& page = *f.DeinterlaceDlg();
    EXPECT_EQ(page.OnButton(4).GetState(), 1);
    EXPECT_EQ(page.OffButton(4).GetState(), 0);
    EXPECT_EQ(page.OffButton(5).GetState(), 1);

    // With all rows ticked, one On click sets all 16 rows to 0.
    Click(page, CLocalRowPage::IDC_ALL_CHECK);
    Click(page, CLocalDeinterlaceDlg::IDC_ON0 + 9);
    for (int r = 0; r < 16; ++r) {
        EXPECT_EQ(copy.Deinterlace[r], 0) << r;
        EXPECT_EQ(page.OnButton(r).GetState(), 1);
        EXPECT_EQ(page.OffButton(r).GetState(), 0);
    }
    // Return-all unticks every row, as the last check confirms. An Off click then changes only its
    // own row, 2.
    Click(page, CLocalRowPage::IDC_RETURN_ALL);
    Click(page, CLocalDeinterlaceDlg::IDC_OFF0 + 2);
    for (int r = 0; r < 16; ++r)
        EXPECT_EQ(copy.Deinterlace[r], r == 2 ? 1 : 0) << r;
    EXPECT_FALSE(page.IsTicked(0));
}

TEST_F(LocalSetupTest, CameraNamesAreCopiedAsTyped)
{
    copy.CameraName[1] = std::string(40, 'x'); // longer than one can type: kept until edited
    CLocalSetupDlg& f = Open();
    f.ShowCameraNamePage();
    CLocalCameraNameDlg& page = *f.CameraNameDlg();
    EXPECT_EQ(copy.CameraName[1], std::string(40, 'x'));

    QLineEdit* line = page.NameEdit(0).LineEdit();
    line->setFocus();
    // 35 shifted letters are typed, but only 30 reach the copy, starting with "ABC".
    for (int i = 0; i < 35; ++i)
        SendKey(line, Qt::Key_A + i % 26, Qt::ShiftModifier);
    EXPECT_EQ(copy.CameraName[0].size(), 30u);
    EXPECT_EQ(copy.CameraName[0].substr(0, 3), "ABC");

    // Setting the text directly also updates the copy, both to empty and to non-ASCII text.
    page.NameEdit(0).SetWindowText(QString());
    EXPECT_EQ(copy.CameraName[0], "");
    page.NameEdit(15).SetWindowText(QStringLiteral("Tor Süd"));
    EXPECT_EQ(copy.CameraName[15], "Tor Süd");
}

TEST_F(LocalSetupTest, EnterEscapeAndAltF4CloseNothing)
{
    CLocalSetupDlg& f = Open();
    Press(f.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_SAVE_FORMAT));
    ASSERT_NE(f.ValueListDlg(), nullptr);
    // The frame, the menu, the page and the open list each get Return, Escape, Alt+F4 and a close
    // event. All of them must stay open and visible.
    const std::vector<QWidget*> windows = {&f, f.MenuDlg(), f.GlobalDlg(), f.ValueListDlg()};
    for (QWidget* w : windows) {
        SendKey(w, Qt::Key_Return);
        SendKey(w, Qt::Key_Escape);
        SendKey(w, Qt::Key_F4, Qt::AltModifier);
        QCloseEvent close;
        QApplication::sendEvent(w, &close);
    }
    Settle();
    EXPECT_TRUE(f.isVisible());
    ASSERT_NE(f.MenuDlg(), nullptr);
    ASSERT_NE(f.GlobalDlg(), nullptr);
    ASSERT_NE(f.ValueListDlg(), nullptr);
    EXPECT_TRUE(f.MenuDlg()->isVisible());
    EXPECT_TRUE(f.GlobalDlg()->isVisible());
    EXPECT_TRUE(f.ValueListDlg()->isVisible());
}

TEST_F(LocalSetupTest, OkCancelAndCloseEndTheModalLoop)
{
    struct Case {
        int id;
        int result;
    };
    // The Close button ends the loop like Cancel, with IDCANCEL.
    for (const Case c : {Case{IDOK, IDOK}, Case{IDCANCEL, IDCANCEL}, Case{CLocalSetupDlg::IDC_CLOSE, IDCANCEL}}) {
        CLocalSetupDlg dlg(nullptr, &copy, 255, env);
        // Runs inside DoModal's loop, once the window and its Global page exist, and clicks the
        // case's button.
        QTimer::singleShot(0, &dlg, [&] {
            EXPECT_NE(dlg.GlobalDlg(), nullptr);
            Click(dlg, c.id);
        });
        EXPECT_EQ(dlg.DoModal(), c.result) << c.id;
        // The children went with the window and cleared their slots.
        EXPECT_EQ(dlg.MenuDlg(), nullptr);
        EXPECT_EQ(dlg.GlobalDlg(), nullptr);
        // Delivers deferred deletes before the next iteration builds another dialog over the same
        // copy.
        Settle();
    }
}

TEST_F(LocalSetupTest, CloseMessageDestroysPagesAndTheList)
{
    CLocalSetupDlg& f = Open();
    Press(f.GlobalDlg()->ValueLabel(CLocalGlobalDlg::ROW_SAVE_FORMAT));
    ASSERT_NE(f.ValueListDlg(), nullptr);
    f.ValueListDlg()->SendMessage(WM_CLOSE);
    // WM_CLOSE clears the list's slot at once, before any settling. The same holds for a page.
    EXPECT_EQ(f.ValueListDlg(), nullptr);
    f.ShowOpacityPage();
    f.OpacityDlg()->SendMessage(WM_CLOSE);
    EXPECT_EQ(f.OpacityDlg(), nullptr);
    Settle();
    f.ShowOpacityPage(); // built anew
    EXPECT_NE(f.OpacityDlg(), nullptr);
}
