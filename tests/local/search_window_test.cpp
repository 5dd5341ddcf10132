// The local search window offscreen over a fake main window: menus, page
// routing and resume, pickers, and the pages on generated download folders.
#include "local/LocalCalendarDlg.h"
#include "local/LocalDateTimeDlg.h"
#include "local/LocalEventDlg.h"
#include "local/LocalFileListDlg.h"
#include "local/LocalLogDlg.h"
#include "local/LocalPickers.h"
#include "local/LocalSearchMenus.h"
#include "local/LocalTimeRangeDlg.h"
#include "local/SearchFakes.h"
#include "platform/ListView.h"
#include "platform/Resources.h"
#include "platform/TestUtil.h"
#include "support/FilePermissions.h"
#include "support/LocalSearchSets.h"
#include "support/SetDamages.h"
#include "support/ShownTexts.h"

#include <gtest/gtest.h>

#include <QImage>

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>

using namespace platform;
using searchsets::At;
using searchsets::Segment;
using searchtest::Settle;

namespace {

class SearchWindow : public ::testing::Test {
protected:
    // The window goes first, while any bitmaps a test added through Resources are still
    // registered. Only then are the overrides removed, so none of them reaches the next test.
    void TearDown() override
    {
        CloseWindow();
        Resources::Instance().RemoveOverrides();
    }
    // The window destroyed and freed, and what that posted handled.
    void CloseWindow()
    {
        // There is no window when the test never opened one or closed it already. DestroyWindow
        // runs only on a live window, and reset then frees it.
        if (window)
            window->DestroyWindow();
        window.reset();
        Settle();
    }
    CLocalSearchDlg& Open()
    {
        // Each test opens the window with 230 as the second argument, and the first test reads it
        // back as the layered alpha. The host is the fixture's fake, so whatever the window asks
        // of the main window lands in host fields the tests read: plays, resume, printer, messages
        // and notices.
        window = std::make_unique<CLocalSearchDlg>(&host, 230);
        window->Create(nullptr);
        // The window is shown and then settled, so whatever it does on showing, including choosing
        // its first page, has run before a test reads DateTimePage, DayPage and the rest.
        window->show();
        Settle();
        return *window;
    }
    // The window opened on its file list, every set checked (null: no list,
    // or the checks did not end).
    CLocalFileListDlg* OpenCheckedFileList()
    {
        CLocalSearchDlg& w = Open();
        Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_FILES);
        Settle();
        CLocalFileListDlg* files = w.FileListPage();
        // PumpUntil keeps processing events until ChecksDone reports true. When it gives up, or no
        // file list page opened, the caller gets null and its ASSERT_NE stops the test.
        return files && PumpUntil([&] { return files->ChecksDone(); }) ? files : nullptr;
    }
    void Write(const std::string& name, const std::vector<Segment>& segments)
    {
        // WriteSet returns the files it wrote, and an empty result means nothing was written. As a
        // gtest fatal assertion inside a helper, a failure ends only this helper; the calling test
        // goes on with the failure recorded.
        ASSERT_FALSE(searchsets::WriteSet(host.location, name, segments).empty());
    }
    // Sends the command a button click would, with the id in the low word and BN_CLICKED in the
    // high word of wParam. The result is there on return unless the handler posts more work, which
    // is why tests follow with Settle.
    static void Click(Window& parent, int id) { parent.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED)); }
    // Selects a list row as a click would.
    static void SelectRow(CSkinListCtrl& list, int row)
    {
        // Both the selected and focused bits are set, in mask and value, matching what a reopened
        // list is expected to show for its stored row.
        list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    }
    // Reads column col of every row from top to bottom, so comparing with a QStringList checks
    // both content and order.
    static QStringList Column(CSkinListCtrl& list, int col)
    {
        QStringList out;
        for (int r = 0; r < list.GetItemCount(); ++r)
            out << list.GetItemText(r, col);
        return out;
    }
    // True only while the window object exists but is hidden. After CloseWindow resets it this is
    // false, so tests check it before closing. Play and WM_CLOSE hide the window without freeing
    // it.
    bool Closed() const { return window && !window->isVisible(); }

    // Tests set its inputs (portable, resume, now, dateFormat, connection, hasPrinter, playlist)
    // before Open and read what it records afterwards. Its location is where Write puts the
    // download sets.
    searchtest::FakeSearchHost host;
    // Owned here so CloseWindow and TearDown can destroy and free it. Open replaces it, so loops
    // that open repeatedly call CloseWindow between rounds.
    std::unique_ptr<CLocalSearchDlg> window;
};

} // namespace

// ---------------------------------------------------------------------------
// The window and its menus

TEST_F(SearchWindow, OpensWithTheSearchMenuAndOnePageAtATime)
{
    CLocalSearchDlg& w = Open();
    // Size, alpha and the menu and page rectangles are fixed pixel values; a layout change to the
    // window has to move these numbers with it.
    EXPECT_EQ(w.size(), QSize(618, 546));
    EXPECT_EQ(w.GetLayeredAlpha(), 230);
    ASSERT_NE(w.SearchMenu(), nullptr);
    EXPECT_EQ(w.SearchMenu()->geometry(), QRect(14, 74, 174, 430));
    ASSERT_NE(w.DateTimePage(), nullptr) << "without a stored playback the date/time page opens";
    EXPECT_EQ(w.DateTimePage()->geometry(), QRect(197, 83, 403, 417));
    // The search menu button is in state 1 while the search menu shows.
    EXPECT_EQ(w.MenuButton(CLocalSearchDlg::IDC_SEARCH).GetState(), 1);

    // The file list replaces the date/time page: only one page exists at a time, and OpenPage
    // reports the one that does.
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_FILES);
    Settle();
    EXPECT_EQ(w.DateTimePage(), nullptr);
    ASSERT_NE(w.FileListPage(), nullptr);
    EXPECT_EQ(w.OpenPage(), w.FileListPage());

    // The information button swaps out the search menu itself, and the open file list page goes
    // with it.
    Click(w, CLocalSearchDlg::IDC_INFO);
    Settle();
    EXPECT_EQ(w.SearchMenu(), nullptr);
    ASSERT_NE(w.InfoPage(), nullptr);
    EXPECT_EQ(w.InfoPage()->List().GetItemText(0, 1), " 1.2.3.4");
    EXPECT_EQ(w.FileListPage(), nullptr);

    // Posted, not sent, so the close happens during Settle; Closed then sees the window hidden but
    // not freed.
    w.PostMessage(WM_CLOSE);
    Settle();
    EXPECT_TRUE(Closed());
}

TEST_F(SearchWindow, EveryPageShowsItsTextsWhole)
{
    // A set long past (its file list times are the widest dates there are).
    Write("a_long_download_set_name", {Segment{At(2026, 12, 15, 7, 43, 35), At(2026, 12, 15, 23, 59, 59), 0xFFFF, 2}});
    // There is one case per page. Each open lambda performs its click and returns the page pointer
    // straight after it, and the loop settles before checking the pointer.
    CLocalSearchDlg& w = Open();
    struct Case {
        const char* what;
        std::function<platform::Window*()> open;
    };
    const Case cases[] = {
        {"date and time", [&] { return w.DateTimePage(); }},
        {"event list", [&] { Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_EVENTS); return w.EventPage(); }},
        {"calendar", [&] { Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_CALENDAR); return w.CalendarPage(); }},
        {"file list", [&] { Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_FILES); return w.FileListPage(); }},
        {"log", [&] { Click(w, CLocalSearchDlg::IDC_LOG); return w.LogPage(); }},
        {"information", [&] { Click(w, CLocalSearchDlg::IDC_INFO); return w.InfoPage(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The log and information buttons remove the search menu, so the cases after them first
        // bring it back with the search button before clicking a menu entry.
        if (!w.SearchMenu()) {
            Click(w, CLocalSearchDlg::IDC_SEARCH);
            Settle();
        }
        platform::Window* page = c.open();
        Settle();
        ASSERT_NE(page, nullptr);
        shown::CheckTexts(*page, {});
        // The check covers every text shown in the whole window, not only the page, and reports
        // through Describe each one that is cut off.
        for (const shown::Shown& s : shown::ShownTexts(w)) {
            EXPECT_TRUE(s.fits) << shown::Describe(s);
        }
    }
}

TEST_F(SearchWindow, ResumeRoutingTable)
{
    // One set in March 2024 gives the stored day node and play time something to match.
    Write("a", {{At(2024, 3, 15, 10), At(2024, 3, 15, 11), 0x1, 1}});
    struct Case {
        const char* what;
        bool portable;
        std::uint8_t source; // 0: nothing stored
        const char* page;
    };
    const Case cases[] = {
        {"nothing stored", false, 0, "datetime"},
        {"event list", false, LOCAL_PAGE_EVENTS, "events"},
        {"day page", false, LOCAL_PAGE_DAY, "day"},
        {"file list", false, LOCAL_PAGE_FILES, "files"},
        {"portable mode opens the calendar", true, LOCAL_PAGE_FILES, "calendar"},
    };
    // Each case starts from a cleared resume record. When source is non-zero, it stores a valid
    // playback on that page at 10:30:05 with one day node. The portable flag is set before Open
    // reads it.
    for (const Case& c : cases) {
        host.portable = c.portable;
        host.resume.Clear();
        if (c.source) {
            host.resume.bValid = 1;
            host.resume.nSourcePage = c.source;
            host.resume.tPlayStart = At(2024, 3, 15, 10, 30, 5);
            host.resume.AppendDayNode(LocalDayNode{0x1, 1, At(2024, 3, 15, 10), At(2024, 3, 15, 11), nullptr});
        }
        CLocalSearchDlg& w = Open();
        // The first page pointer that is non-null names the page the window opened on; "none"
        // means no page opened.
        const std::string page = w.DateTimePage() ? "datetime"
                                 : w.EventPage()  ? "events"
                                 : w.DayPage()    ? "day"
                                 : w.FileListPage() ? "files"
                                 : w.CalendarPage() ? "calendar"
                                                    : "none";
        EXPECT_EQ(page, c.page) << c.what;
        // Portable mode hides the log button and moves the information button to (93, 1).
        EXPECT_EQ(w.MenuButton(CLocalSearchDlg::IDC_LOG).isVisible(), !c.portable) << c.what;
        if (c.portable) {
            EXPECT_EQ(w.MenuButton(CLocalSearchDlg::IDC_INFO).pos(), QPoint(93, 1)) << c.what;
        }
        // Only the day case gets here. The page shows the stored time and date, holds its own node
        // list rather than the host's pointer, and leaves the stored record valid.
        if (w.DayPage()) {
            EXPECT_EQ(w.DayPage()->TimeLabel().GetWindowText(), "10 : 30 : 05") << "the stored time of day";
            EXPECT_EQ(w.DayPage()->DateLabel().GetWindowText(), "2024 - 03 - 15");
            ASSERT_NE(w.DayPage()->Nodes(), nullptr);
            EXPECT_NE(w.DayPage()->Nodes(), host.resume.pDayNodes) << "the page owns a copy";
            EXPECT_TRUE(host.resume.bValid) << "the stored state stays";
        }
        // Freed before the next case, since the next Open would otherwise replace a live window.
        CloseWindow();
    }
}

TEST_F(SearchWindow, AnotherPageOrTheLogAndInfoMenusForgetTheStoredPlayback)
{
    host.resume.bValid = 1;
    host.resume.nSourcePage = LOCAL_PAGE_DAY;
    CLocalSearchDlg& w = Open();
    ASSERT_NE(w.DayPage(), nullptr);
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_EVENTS);
    // This check runs with no Settle: the flag is already cleared when the click returns. The log
    // and information buttons below are checked after settling, with bValid set again before each.
    EXPECT_FALSE(host.resume.bValid);

    host.resume.bValid = 1;
    host.resume.nSourcePage = LOCAL_PAGE_EVENTS;
    Click(w, CLocalSearchDlg::IDC_LOG);
    Settle();
    EXPECT_FALSE(host.resume.bValid);
    ASSERT_NE(w.LogPage(), nullptr);

    host.resume.bValid = 1;
    Click(w, CLocalSearchDlg::IDC_INFO);
    Settle();
    EXPECT_FALSE(host.resume.bValid);
}

// ---------------------------------------------------------------------------
// Pickers

TEST_F(SearchWindow, PickerResultsReachOnlyTheAskingOpenPage)
{
    CLocalSearchDlg& w = Open();
    CLocalDateTimeDlg* dt = w.DateTimePage();
    ASSERT_NE(dt, nullptr);

    // A time picker for the start time; a list picker opened meanwhile makes
    // it deliver first.
    SliderPopupParam time;
    time.count = 3;
    time.values[0] = 7;
    time.values[1] = 8;
    time.values[2] = 9;
    time.width = 358;
    // Tag 3 is the start time on the date/time page; the three slider values stand for 07:08:09.
    w.OpenTimePicker(dt, 3, &time);
    ASSERT_NE(w.TimePicker(), nullptr);
    ListPopupParam list;
    list.count = 12;
    list.width = 50;
    for (int i = 0; i < 12; ++i)
        list.SetItem(i, QString::number(i + 1));
    // Opening a list picker while the time picker is up closes the time picker, and that close
    // delivers its values to the page, as the next two checks show.
    w.OpenListPicker(dt, 1, &list, 0, false);
    EXPECT_EQ(w.TimePicker(), nullptr);
    EXPECT_EQ(dt->Label(CLocalDateTimeDlg::IDC_START_TIME).GetWindowText(), "07 : 08 : 09");
    ASSERT_NE(w.ListPicker(), nullptr);
    EXPECT_EQ(w.ListPicker()->ItemCount(), 12);

    // The month list answers its page: April.
    w.ListPicker()->OnItem(3);
    Settle();
    EXPECT_EQ(w.ListPicker(), nullptr);
    // Months are counted from 0, so item 3 stores month 3, April.
    EXPECT_EQ(dt->Value(0).month, 3);

    // A result for a page that is no longer open goes nowhere.
    w.OpenListPicker(dt, 1, &list, 0, false);
    // Switching to the file list destroys dt and closes the list picker left open above.
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_FILES);
    Settle();
    EXPECT_EQ(w.ListPicker(), nullptr) << "opening a page closes the pickers";
    // Both results name a page that no longer exists. There is no assertion: the test passes as
    // long as the window drops them without touching dt.
    w.OnListPicked(dt, 1, 5); // must not reach the destroyed page
    w.OnTimePicked(dt, 3, 1, 2, 3);
}

TEST_F(SearchWindow, APressOnTheBackgroundDragsAndClosesThePicker)
{
    CLocalSearchDlg& w = Open();
    SliderPopupParam time;
    time.count = 3;
    time.values[0] = 5;
    time.width = 358;
    w.OpenTimePicker(w.DateTimePage(), 3, &time);
    ASSERT_NE(w.TimePicker(), nullptr);
    const QPoint before = w.pos();
    // (300, 30) lies on the window background, outside the picker. The press both closes the
    // picker, delivering hour 5, and starts a drag.
    SendMouse(&w, QEvent::MouseButtonPress, QPoint(300, 30));
    EXPECT_EQ(w.TimePicker(), nullptr);
    EXPECT_EQ(w.DateTimePage()->Value(0).hour, 5) << "the closed picker delivered its values";
    SendMouse(&w, QEvent::MouseMove, QPoint(340, 50), Qt::NoButton, Qt::LeftButton);
    SendMouse(&w, QEvent::MouseButtonRelease, QPoint(340, 50));
    // The move and release at (340, 50) are 40 right and 20 down from the press, and the window
    // moves by that much.
    EXPECT_EQ(w.pos(), before + QPoint(40, 20)) << "the background drags the window";
}

TEST_F(SearchWindow, PickerPlacementGreyedItemsAndClamps)
{
    CLocalSearchDlg& w = Open();
    ListPopupParam years;
    years.count = 45; // more than the picker's 39 labels
    for (int i = 0; i < 45; ++i)
        years.SetItem(i, QString::number(2000 + i));
    years.rect[0] = 465;
    years.rect[1] = 300;
    years.click[0] = 35;
    years.click[1] = 7;
    years.width = 210;
    w.OpenListPicker(w.DateTimePage(), 0, &years, 2, true);
    CLocalListPickerDlg* p = w.ListPicker();
    ASSERT_NE(p, nullptr);
    // Only 39 of the 45 items are kept.
    EXPECT_EQ(p->ItemCount(), 39);
    // Worked through: x = 465 + 35 - 210 / 2 + 1 = 396, centred on the click point; y = 300 + 7 +
    // 1 = 308, just below it; height = 21 * (39 / 4 + 1) + 10 = 21 * 10 + 10 = 220.
    EXPECT_EQ(p->geometry(), QRect(465 + 35 - 105 + 1, 300 + 7 + 1, 210, 21 * (39 / 4 + 1) + 10));
    p->OnItem(1); // greyed: nothing happens
    EXPECT_EQ(w.ListPicker(), p);

    SliderPopupParam many;
    many.count = 7;
    many.values[0] = 30; // beyond the hour slider
    many.width = 358;
    // A count of 7 asks for seven sliders on tag 7, the end time.
    w.OpenTimePicker(w.DateTimePage(), 7, &many);
    CLocalTimePickerDlg* t = w.TimePicker();
    ASSERT_NE(t, nullptr);
    // Only three sliders are built: 3 * 21 + 10 = 73 pixels high.
    EXPECT_EQ(t->height(), 3 * 21 + 10) << "three sliders at the most";
    EXPECT_EQ(t->ValueLabel(0).GetWindowText(), "23") << "shown clamped";
    EXPECT_EQ(t->Hour(), 30) << "... reported as given unless moved";
    t->Slider(1).SetPos(42);
    // The position is set and then the change message is sent by hand, with the slider id and new
    // position. Both Minute and the value label follow it.
    t->SendMessage(WM_IMAGESLIDER_CHANGE, CLocalTimePickerDlg::IDC_SLIDER0 + 1, 42);
    EXPECT_EQ(t->Minute(), 42);
    EXPECT_EQ(t->ValueLabel(1).GetWindowText(), "42");
    SendKey(t, Qt::Key_Escape);
    // The Escape key is handled through event processing, so the picker is gone only after Settle.
    Settle();
    EXPECT_EQ(w.TimePicker(), nullptr) << "Escape closes the picker";
}

// ---------------------------------------------------------------------------
// Calendar and day page

TEST_F(SearchWindow, CalendarMarksDaysAndHandsADayToTheDayPage)
{
    // Three segments: 3 February kind 0, 15 March kind 1 on channels 0x3, and 20 March kind 7.
    // Calendar months and days are counted from 0, so month 2 is March and day button 14 is the
    // 15th.
    Write("a", {{At(2024, 2, 3, 10), At(2024, 2, 3, 11), 0x1, 0},
                {At(2024, 3, 15, 10), At(2024, 3, 15, 11), 0x3, 1},
                {At(2024, 3, 20, 10), At(2024, 3, 20, 11), 0x1, 7}});
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_CALENDAR);
    Settle();
    CLocalCalendarDlg* cal = w.CalendarPage();
    ASSERT_NE(cal, nullptr);
    EXPECT_EQ(cal->Year(), 2024);
    EXPECT_EQ(cal->Month(), 2) << "the latest month with data";
    EXPECT_EQ(cal->YearLabel().GetWindowText(), "2024");
    // March, the open month, is in state 1. February, which has data, is in state 0. January, with
    // none, is in state 3 and disabled.
    EXPECT_EQ(cal->MonthButton(2).GetState(), 1);
    EXPECT_EQ(cal->MonthButton(1).GetState(), 0);
    EXPECT_EQ(cal->MonthButton(0).GetState(), 3);
    EXPECT_FALSE(cal->MonthButton(0).IsButtonEnabled());
    // March 2024 starts on a Friday: the 1st sits in column 5 of the first week.
    EXPECT_EQ(cal->DayButton(0).pos(), QPoint(57 * 5 + 4, 107));
    // Day buttons sit 57 pixels apart across and 30 down, starting at (4, 107). Button 14 lands in
    // column (5 + 14) % 7 = 5 and row 19 / 7 = 2, so at (289, 167).
    EXPECT_EQ(cal->DayButton(14).pos(), QPoint(57 * ((5 + 14) % 7) + 4, 30 * ((5 + 14) / 7) + 107));
    EXPECT_TRUE(cal->DayButton(14).m_bHasData);
    EXPECT_EQ(cal->DayButton(14).GetState(), 1);
    EXPECT_FALSE(cal->DayButton(19).m_bHasData) << "kind 7 marks the month, not the day";
    EXPECT_TRUE(cal->DayButton(30).isVisible()) << "March has 31 days";

    // SelectMonth takes effect only for a month with data: February marks its 3rd (button 2) and
    // shows 29 day buttons.
    cal->SelectMonth(1);
    EXPECT_EQ(cal->Month(), 1);
    EXPECT_TRUE(cal->DayButton(2).m_bHasData);
    EXPECT_TRUE(cal->DayButton(28).isVisible()) << "February 2024 has 29 days";
    EXPECT_FALSE(cal->DayButton(29).isVisible());
    cal->SelectMonth(0); // no data: nothing happens
    EXPECT_EQ(cal->Month(), 1);

    cal->SelectMonth(2);
    // Clicking a marked day opens the day page in place of the calendar, with that day's nodes;
    // the first starts at the segment's 10:00.
    cal->OnDayClick(14);
    Settle();
    EXPECT_EQ(w.CalendarPage(), nullptr);
    ASSERT_NE(w.DayPage(), nullptr);
    ASSERT_NE(w.DayPage()->Nodes(), nullptr);
    EXPECT_EQ(w.DayPage()->Nodes()->start, At(2024, 3, 15, 10));
}

TEST_F(SearchWindow, CalendarYearListAndNoData)
{
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_CALENDAR);
    Settle();
    CLocalCalendarDlg* cal = w.CalendarPage();
    ASSERT_NE(cal, nullptr);
    // With no sets at all, the host gets one no-data notice. The calendar stays on 2024 with every
    // month in state 3.
    EXPECT_EQ(host.NoLocalDataNotices(), 1);
    EXPECT_EQ(cal->YearLabel().GetWindowText(), "2024");
    for (int m = 0; m < 12; ++m)
        EXPECT_EQ(cal->MonthButton(m).GetState(), 3);

    // Written after the calendar opened; it shows up once 2031 is picked from the year list.
    Write("b", {{At(2031, 6, 1, 10), At(2031, 6, 1, 11), 0x1, 2}});
    Click(*cal, CLocalCalendarDlg::IDC_YEAR);
    ASSERT_NE(w.ListPicker(), nullptr);
    // 38 years, 210 pixels wide. Item 31 is 2031, so item 0 is 2000.
    EXPECT_EQ(w.ListPicker()->ItemCount(), 38);
    EXPECT_EQ(w.ListPicker()->width(), 210);
    w.ListPicker()->OnItem(31);
    Settle();
    EXPECT_EQ(cal->Year(), 2031);
    // Picking a year moves to its month with data: June, month 5.
    EXPECT_EQ(cal->Month(), 5);
    EXPECT_TRUE(cal->DayButton(0).m_bHasData);
    // Picking the year already shown changes nothing, not even the month.
    cal->OnYearPicked(0, 31); // the year shown: nothing changes
    EXPECT_EQ(cal->Month(), 5);
}

TEST_F(SearchWindow, CalendarAtAPcYearBeyondTheList)
{
    Write("c", {{At(2037, 12, 31, 10), At(2037, 12, 31, 11), 0x1, 0}});
    host.now = 2366841600; // 2045
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_CALENDAR);
    Settle();
    ASSERT_NE(w.CalendarPage(), nullptr);
    EXPECT_EQ(w.CalendarPage()->Year(), 2037);
    EXPECT_EQ(w.CalendarPage()->YearLabel().GetWindowText(), "2037");
    // The clock lies past the end of the year list, so the calendar opens on the latest data
    // instead: December 2037, month 11.
    EXPECT_EQ(w.CalendarPage()->Month(), 11);
}

namespace {

// A day page opened on 15 March 2024 with the given nodes, and its picture.
struct DayPageProbe {
    // Samples the pixel at x on the given row, counting the top row as 0. Rows are 18 pixels apart
    // from y = 80, so row 5 is read at y = 170.
    static QColor At(const QImage& img, int x, int channel) { return img.pixelColor(x, 80 + 18 * channel); }
};

// One colour per kind bitmap, 0 to 5, registered below as resources 1763 + kind.
constexpr QRgb kKindColour[6] = {0xff102030, 0xff40a040, 0xffc02020, 0xff8060c0, 0xff20a0e0, 0xff909090};

} // namespace

TEST_F(SearchWindow, DayPageBarsInTheirKindsBitmaps)
{
    // Overriding the bitmaps lets the test read bar colours from the grabbed picture; TearDown
    // removes them.
    for (int k = 0; k < 6; ++k) {
        QImage bar(8, 8, QImage::Format_RGB32);
        bar.fill(kKindColour[k]);
        Resources::Instance().AddBitmap(1763 + unsigned(k), bar);
    }
    // A white background the page's size and a uniform highlight of 289 by 289 make any pixel
    // outside a bar easy to tell apart.
    QImage back(403, 417, QImage::Format_RGB32);
    back.fill(0xffffffff);
    Resources::Instance().AddBitmap(1757, back);
    QImage highlight(289, 289, QImage::Format_RGB32);
    highlight.fill(0xfff0f0f0);
    Resources::Instance().AddBitmap(1756, highlight);

    CLocalSearchDlg& w = Open();
    // 02:00-04:00 motion on channels 1-3 with channel 2's alternate-colour bit;
    // 06:00-08:00 kind 9 on channel 4; 10:00-12:00 alarm with channel 5's bit.
    auto* b = new LocalDayNode{0x10 | (0x10u << 16), 2, searchsets::At(2024, 3, 15, 10), searchsets::At(2024, 3, 15, 12),
                               nullptr};
    // Nodes are linked through their last field: a leads to n9, n9 to b, and b ends the list. The
    // first field's low bits pick rows; bits from 16 up mark rows for the alternate colour. So a
    // fills rows 0 to 2 with row 1 alternate, n9 fills row 3, and b fills row 4.
    auto* n9 = new LocalDayNode{0x8, 9, searchsets::At(2024, 3, 15, 6), searchsets::At(2024, 3, 15, 8), b};
    auto* a = new LocalDayNode{0x7 | (0x2u << 16), 1, searchsets::At(2024, 3, 15, 2), searchsets::At(2024, 3, 15, 4),
                               n9};
    // Month 2 and day 14 are counted from 0: 15 March 2024.
    w.OpenDayPage(2024, 2, 14, a);
    Settle();
    CLocalTimeRangeDlg* day = w.DayPage();
    ASSERT_NE(day, nullptr);
    const QImage img = day->grab().toImage();
    // Bars start at x = 113 and each pixel is 300 seconds, twelve pixels per hour. x3 = 113 + 36 =
    // 149 is 03:00, x7 = 197 is 07:00 and x11 = 245 is 11:00, each inside its node's two hours.
    const int x3 = 113 + 3 * 3600 / 300, x7 = 113 + 7 * 3600 / 300, x11 = 113 + 11 * 3600 / 300;
    EXPECT_EQ(DayPageProbe::At(img, x3, 0).rgb(), kKindColour[1]);
    EXPECT_EQ(DayPageProbe::At(img, x3, 1).rgb(), kKindColour[0]) << "motion's alternate channel: kind 0";
    EXPECT_EQ(DayPageProbe::At(img, x3, 2).rgb(), kKindColour[1]);
    EXPECT_EQ(DayPageProbe::At(img, x7, 3).rgb(), kKindColour[0]) << "kinds above 5 use the kind-0 bitmap";
    EXPECT_EQ(DayPageProbe::At(img, x11, 4).rgb(), kKindColour[0]) << "the alarm's alternate channel: kind 0";
    // Row 5 has no node, so the highlight colour shows through.
    EXPECT_EQ(DayPageProbe::At(img, x11, 5).rgb(), 0xfff0f0f0u) << "an empty row shows the highlight";
    EXPECT_EQ(img.pixelColor(108, 80).rgb(), 0xffffffffu) << "left of the bar area: the background";
}

TEST_F(SearchWindow, DayPageChoosesATimeAndPlays)
{
    CLocalSearchDlg& w = Open();
    auto* node = new LocalDayNode{0x1, 0, searchsets::At(2024, 3, 15, 9), searchsets::At(2024, 3, 15, 18), nullptr};
    w.OpenDayPage(2024, 2, 14, node);
    Settle();
    CLocalTimeRangeDlg* day = w.DayPage();
    ASSERT_NE(day, nullptr);
    // A click at 12:00 of the whole day; the right arrow moves it 5 minutes.
    SendClick(day, QPoint(113 + 144, 200));
    // The click lands 144 pixels into the bars: 144 * 300 = 43200 seconds, 12:00:00. The right
    // arrow then adds 300 seconds.
    EXPECT_EQ(day->TimeLabel().GetWindowText(), "12 : 00 : 00");
    SendKey(day, Qt::Key_Right);
    EXPECT_EQ(day->TimeLabel().GetWindowText(), "12 : 05 : 00");
    // A drag zooms in; the right button zooms out again.
    SendMouse(day, QEvent::MouseButtonPress, QPoint(113 + 120, 200));
    // The drag runs from 120 to 156 pixels, that is 36000 to 46800 seconds, or 10:00 to 13:00. The
    // rubber band shows only while dragging, and the release zooms to that span, with the first
    // axis label reading 10.
    SendMouse(day, QEvent::MouseMove, QPoint(113 + 156, 200), Qt::NoButton, Qt::LeftButton);
    EXPECT_TRUE(day->RubberBandShown());
    SendMouse(day, QEvent::MouseButtonRelease, QPoint(113 + 156, 200));
    EXPECT_FALSE(day->RubberBandShown());
    EXPECT_EQ(day->View().ViewStart(), 36000);
    EXPECT_EQ(day->View().ViewEnd(), 46800);
    EXPECT_EQ(day->AxisLabel(0).GetWindowText(), "10");
    SendMouse(day, QEvent::MouseButtonPress, QPoint(200, 200), Qt::RightButton);
    SendMouse(day, QEvent::MouseButtonRelease, QPoint(200, 200), Qt::RightButton);
    // The right button zooms back out to 21600 seconds, twice the 10800 the drag chose.
    EXPECT_EQ(day->View().ViewEnd() - day->View().ViewStart(), 21600);
    // SwatchTip(1) is expected to be string 5130 from the resources.
    EXPECT_EQ(day->SwatchTip(1), Resources::Instance().LoadString(5130));

    // The time picker's values become the chosen time when it closes.
    Click(*day, CLocalTimeRangeDlg::IDC_TIME);
    // Slider 0 is the hour. Setting it to 13 and closing the pickers keeps the minutes and seconds
    // already chosen, giving 13:05:00.
    ASSERT_NE(w.TimePicker(), nullptr);
    w.TimePicker()->Slider(0).SetPos(13);
    w.TimePicker()->SendMessage(WM_IMAGESLIDER_CHANGE, CLocalTimePickerDlg::IDC_SLIDER0, 13);
    w.ClosePickers();
    EXPECT_EQ(day->TimeLabel().GetWindowText(), "13 : 05 : 00");

    // Play hands the host one start with end 0 and no range, then closes the window. It stores a
    // valid day-page resume record with that time and a one-node copy of the day.
    Click(*day, CLocalTimeRangeDlg::IDC_PLAY);
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, searchsets::At(2024, 3, 15, 13, 5));
    EXPECT_EQ(host.plays[0].end, 0u);
    EXPECT_FALSE(host.plays[0].range);
    EXPECT_EQ(w.DayPage(), nullptr) << "the pages go before the catalogue runs";
    EXPECT_TRUE(Closed());
    EXPECT_TRUE(host.resume.bValid);
    EXPECT_EQ(host.resume.nSourcePage, LOCAL_PAGE_DAY);
    EXPECT_EQ(host.resume.tPlayStart, searchsets::At(2024, 3, 15, 13, 5));
    EXPECT_EQ(host.resume.DayNodeCount(), 1);
}

TEST_F(SearchWindow, DayPagePlayWithARunningPlaylist)
{
    // Each case runs a playlist from 11:00 up to listEnd and picks 12:00 on a day page opened with
    // no nodes. A list going past noon gets one play. One ending exactly at noon gets none, but
    // the window still closes. A remote playback disables Play, so OnPlay does nothing.
    struct Case {
        const char* what;
        std::uint32_t listEnd;
        bool remote;
        std::size_t plays;
        bool closes;
    };
    const std::uint32_t noon = searchsets::At(2024, 3, 15, 12);
    const Case cases[] = {
        {"the list goes on after the time", noon + 60, false, 1, true},
        {"the list ends at the time: nothing asked, still closes", noon, false, 0, true},
        {"a remote playback runs: nothing at all", noon + 60, true, 0, false},
    };
    for (const Case& c : cases) {
        // The plays, playlist and connection are reset each round, since the host lives for the
        // whole test.
        host.plays.clear();
        host.playlist.Free();
        host.RunPlaylist(noon - 3600, c.listEnd);
        host.connection = {};
        if (c.remote)
            host.connection = LocalConnectionState{true, true, true, false, false};
        CLocalSearchDlg& w = Open();
        w.OpenDayPage(2024, 2, 14, nullptr);
        Settle();
        ASSERT_NE(w.DayPage(), nullptr);
        EXPECT_EQ(w.DayPage()->PlayButton().IsButtonEnabled(), !c.remote) << c.what;
        // Tag 1 with 12, 0, 0 sets the chosen time to 12:00:00.
        w.DayPage()->OnTimePicked(1, 12, 0, 0);
        w.DayPage()->OnPlay();
        Settle();
        EXPECT_EQ(host.plays.size(), c.plays) << c.what;
        EXPECT_EQ(Closed(), c.closes) << c.what;
        CloseWindow();
    }
}

// ---------------------------------------------------------------------------
// Event, file and date/time pages

TEST_F(SearchWindow, EventPageRowsKindsAndPlay)
{
    const std::uint32_t t = At(2024, 3, 15, 10);
    // Set b holds three kind-1 segments, one ending before it starts, then one of kind 2 and one
    // of kind 3. Set a holds one kind-1 event 1000 seconds before t.
    Write("b", {{t + 100, t + 200, 0x1, 1}, {t + 300, t + 350, 0x1, 1}, {t + 500, t + 400, 0x1, 1},
                {t + 600, t + 700, 0x1, 2}, {t + 800, t + 900, 0x1, 3}});
    Write("a", {{t - 1000, t - 900, 0x1, 1}}); // earlier set: its events come first
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_EVENTS);
    Settle();
    CLocalEventDlg* ev = w.EventPage();
    ASSERT_NE(ev, nullptr);
    EXPECT_EQ(ev->Kind(), 1);
    // Two kind-1 events from b plus the one from a make 3.
    EXPECT_EQ(ev->KindCount(1), 3) << "one that ends before it starts is not listed";
    EXPECT_EQ(ev->KindCount(2), 1);
    EXPECT_EQ(ev->KindCount(4), 0);
    // Rows run newest first: t + 300 is 10:05:00, t + 100 is 10:01:40 and t - 1000 is 09:43:20.
    // Column 1 holds the end; t + 200 is 10:03:20.
    EXPECT_EQ(Column(ev->List(), 0),
              (QStringList{"2024-03-15 10:05:00", "2024-03-15 10:01:40", "2024-03-15 09:43:20"}));
    EXPECT_EQ(ev->List().GetItemText(1, 1), "2024-03-15 10:03:20");
    EXPECT_EQ(ev->KindButton(1).GetState(), 1);

    SelectRow(ev->List(), 0);
    // Selected counts in scan order with a's event first: 0 is a's event, 1 is t + 100 and 2 is t
    // + 300, which row 0 shows.
    EXPECT_EQ(ev->Selected(), 2) << "row 0 is the last event scanned";
    EXPECT_TRUE(ev->PlayButton().IsButtonEnabled());
    Click(*ev, CLocalEventDlg::IDC_KIND2);
    // The choice is an index into the scan, not a row, so it stays 2 when kind 2 fills the list
    // with its single row.
    EXPECT_EQ(ev->Selected(), 2) << "changing the kind keeps the choice";
    EXPECT_EQ(ev->List().GetItemCount(), 1);
    Click(*ev, CLocalEventDlg::IDC_KIND1);
    SelectRow(ev->List(), 1);
    // Row 1 is scan index 1, the t + 100 to t + 200 event. The stored kind and row let the
    // reopened window restore this view.
    Click(*ev, CLocalListPage::IDC_PLAY);
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, t + 100);
    EXPECT_EQ(host.plays[0].end, t + 200);
    EXPECT_TRUE(Closed());
    EXPECT_EQ(host.resume.nSourcePage, LOCAL_PAGE_EVENTS);
    EXPECT_EQ(host.resume.nKind, 1);
    EXPECT_EQ(host.resume.nRow, 1);

    // Reopened: the same kind and row, selected.
    CloseWindow();
    CLocalSearchDlg& again = Open();
    ASSERT_NE(again.EventPage(), nullptr);
    EXPECT_EQ(again.EventPage()->List().GetItemState(1, LVIS_SELECTED | LVIS_FOCUSED), LVIS_SELECTED | LVIS_FOCUSED);
    EXPECT_EQ(again.EventPage()->Selected(), 1);
}

TEST_F(SearchWindow, EventPageListsOnlySegmentsThatEndAfterTheyStart)
{
    const std::uint32_t t = At(2024, 3, 15, 10);
    struct Case {
        const char* what;
        Segment segment;
        bool listed;
    };
    const Case cases[] = {
        {"a minute of motion", {t, t + 60, 0x1, 1}, true},
        {"start equal to its end", {t + 100, t + 100, 0x1, 1}, false},
        {"ends before it starts", {t + 300, t + 200, 0x1, 2}, false},
        {"starts at 0", {0, t, 0x1, 2}, true},
        {"kind 3 is no event", {t + 400, t + 500, 0x1, 3}, false},
        {"audio", {t + 600, t + 700, 0x1, 4}, true},
    };
    std::vector<Segment> segments;
    for (const Case& c : cases)
        segments.push_back(c.segment);
    Write("all", segments);
    // Scans the folder directly, without the window, over the segments written in case order.
    const std::vector<LocalEventRecord> events = ScanDownloadEvents(host.LocalDownloadFolder(), 100);
    std::size_t next = 0;
    for (const Case& c : cases) {
        // Events come out in write order, so each listed case must match the next event. An
        // unlisted case leaves next where it is, and the final check makes sure no extra event was
        // returned.
        const bool found = next < events.size() && events[next].start == c.segment.start
                           && events[next].end == c.segment.end && events[next].kind == c.segment.kind;
        EXPECT_EQ(found, c.listed) << c.what;
        next += found ? 1 : 0;
    }
    EXPECT_EQ(next, events.size());
}

TEST_F(SearchWindow, EventPageWithoutEvents)
{
    // The only segment is kind 0, which is no event, so the page reports no data once and stays on
    // kind 1.
    Write("z", {{At(2024, 3, 15, 10), At(2024, 3, 15, 11), 0x1, 0}});
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_EVENTS);
    Settle();
    ASSERT_NE(w.EventPage(), nullptr);
    EXPECT_EQ(host.NoLocalDataNotices(), 1);
    EXPECT_EQ(w.EventPage()->Kind(), 1);
    // Play with nothing chosen closes the window and asks for nothing.
    Click(*w.EventPage(), CLocalListPage::IDC_PLAY);
    Settle();
    EXPECT_TRUE(host.plays.empty());
    EXPECT_TRUE(Closed());
    // The stored row stays 0.
    EXPECT_EQ(host.resume.nRow, 0);
}

TEST_F(SearchWindow, FileListNewestFirstAndReopened)
{
    // Four sets are written out of time order; nine and nine_b share 09:00.
    Write("ten", {{At(2024, 3, 15, 10), At(2024, 3, 15, 10, 30), 0x1, 0}});
    Write("eight", {{At(2024, 3, 15, 8), At(2024, 3, 15, 8, 30), 0x1, 0}});
    Write("nine", {{At(2024, 3, 15, 9), At(2024, 3, 15, 9, 30), 0x1, 0}});
    Write("nine_b", {{At(2024, 3, 15, 9), At(2024, 3, 15, 9, 10), 0x1, 0}});
    // Date format 2 shows day, month, year, as in 15-03-2024.
    host.dateFormat = 2;
    CLocalSearchDlg& w = Open();
    Click(*w.SearchMenu(), CLocalSearchMenuDlg::IDC_FILES);
    Settle();
    CLocalFileListDlg* files = w.FileListPage();
    ASSERT_NE(files, nullptr);
    EXPECT_EQ(Column(files->List(), 0), (QStringList{"ten", "nine_b", "nine", "eight"}))
        << "newest first; equal starts in name order";
    EXPECT_EQ(files->List().GetItemText(0, 1), "15-03-2024 10:00:00");
    EXPECT_EQ(files->List().GetItemText(0, 2), "15-03-2024 10:30:00");
    // Play stays disabled until a row is selected.
    EXPECT_FALSE(files->PlayButton().IsButtonEnabled());
    // Row 3 is eight, and the file list plays from the set's start with no end.
    SelectRow(files->List(), 3);
    Click(*files, CLocalListPage::IDC_PLAY);
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, At(2024, 3, 15, 8));
    EXPECT_EQ(host.plays[0].end, 0u);
    EXPECT_EQ(host.resume.nSourcePage, LOCAL_PAGE_FILES);
    EXPECT_EQ(host.resume.nRow, 3);

    CloseWindow();
    CLocalSearchDlg& again = Open();
    ASSERT_NE(again.FileListPage(), nullptr);
    // Reopened on the file list, row 3 is selected again and Play is enabled.
    EXPECT_EQ(again.FileListPage()->List().GetItemState(3, LVIS_SELECTED), LVIS_SELECTED);
    EXPECT_TRUE(again.FileListPage()->PlayButton().IsButtonEnabled());
}

TEST_F(SearchWindow, FileListMarksADamagedSetAndStillPlaysIt)
{
    Write("whole", {{At(2024, 3, 15, 10), At(2024, 3, 15, 10, 30), 0x1, 0}});
    // WriteSet's result lists the written set with its file paths; halving its video file is what
    // marks it damaged.
    const auto cut = searchsets::WriteSet(host.location, "cut", {{At(2024, 3, 15, 9), At(2024, 3, 15, 9, 30), 0x1, 0}});
    ASSERT_EQ(cut.size(), 1u);
    dlgen::RawFile vid(cut[0].vid);
    vid.Truncate(vid.Size() / 2);
    ASSERT_TRUE(vid.Save());
    CLocalFileListDlg* files = OpenCheckedFileList();
    ASSERT_NE(files, nullptr);
    // The damaged set still sorts by its 09:00 start, after whole, with a suffix on its name.
    EXPECT_EQ(Column(files->List(), 0), (QStringList{"whole", "cut (damaged)"}));
    // Played as far as it can be; playing it tells what is wrong.
    SelectRow(files->List(), 1);
    Click(*files, CLocalListPage::IDC_PLAY);
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    // The host is asked to play it from its start.
    EXPECT_EQ(host.plays[0].start, At(2024, 3, 15, 9));
}

TEST_F(SearchWindow, FileListMarksEveryDamageItsChecksFindAndPlaysTheChosenSet)
{
    // Three seconds of two frames each, one set per damage, an hour apart.
    using K = setdamage::Kind;
    // Each pair names a set and the damage setdamage::Apply gives it. Set i is written at hour i +
    // 1, so empty_idx is at 01:00 and frame_length at 06:00; sound, at 20:00, stays whole.
    const std::pair<const char*, K> damaged[] = {
        {"empty_idx", K::EmptyIdx},           {"empty_vih", K::EmptyVih},
        {"vid_folder", K::VidFolder},         {"entry_in_record", K::EntryInRecord},
        {"frame_signature", K::FrameSignature}, {"frame_length", K::FrameLength},
    };
    std::map<std::string, std::string> paths;
    int hour = 1;
    for (const auto& [name, kind] : damaged) {
        const std::uint32_t t = At(2024, 3, 15, hour++);
        const auto set = searchsets::WriteFrames(host.location, name, dlgen::Frames(t, t + 2));
        ASSERT_EQ(set.size(), 1u);
        ASSERT_TRUE(setdamage::Apply(set[0], kind)) << name;
        // The index path is kept to check which set Play asks for.
        paths[name] = set[0].idx;
    }
    const std::uint32_t t = At(2024, 3, 15, 20);
    ASSERT_EQ(searchsets::WriteFrames(host.location, "sound", dlgen::Frames(t, t + 2)).size(), 1u);

    CLocalFileListDlg* files = OpenCheckedFileList();
    ASSERT_NE(files, nullptr);
    // Newest first; the empty index tells no time and sorts as the oldest.
    EXPECT_EQ(Column(files->List(), 0),
              (QStringList{"sound", "frame_length (damaged)", "frame_signature (damaged)", "entry_in_record (damaged)",
                           "vid_folder (damaged)", "empty_vih (damaged)", "empty_idx (damaged)"}));
    // The empty index row shows no start time.
    EXPECT_EQ(files->List().GetItemText(6, 1), "");
    // Check results are not in row order: entry 6 reports no damage, and sound is the only
    // undamaged set.
    EXPECT_EQ(files->Checks()[0].damage, SetDamage::EmptyFile);
    EXPECT_EQ(files->Checks()[6].damage, SetDamage::None);

    // Play asks for the chosen set: the main window tells what is wrong with it.
    SelectRow(files->List(), 5);
    Click(*files, CLocalListPage::IDC_PLAY);
    Settle();
    // Row 5 is empty_vih, written at 02:00. The host gets its start and its index path as the
    // chosen set.
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, At(2024, 3, 15, 2));
    EXPECT_EQ(host.plays[0].chosenSet, paths["empty_vih"]);
}

TEST_F(SearchWindow, FileListMarksSetsThatCannotBeRead)
{
    // Two sets, at 09:00 and 10:00. One loses access to its video file, the other to its index.
    const auto locked = searchsets::WriteFrames(host.location, "locked_vid", dlgen::Frames(At(2024, 3, 15, 9), At(2024, 3, 15, 9, 0, 2)));
    const auto index = searchsets::WriteFrames(host.location, "locked_idx", dlgen::Frames(At(2024, 3, 15, 10), At(2024, 3, 15, 10, 0, 2)));
    ASSERT_EQ(locked.size(), 1u);
    ASSERT_EQ(index.size(), 1u);
    ScopedFilePermissions permissions(host.location);
    if (!permissions.Refuses())
        GTEST_SKIP() << "file modes do not refuse this process";
    // Mode 0 takes every permission away from the file.
    ASSERT_EQ(::chmod(locked[0].vid.c_str(), 0), 0);
    ASSERT_EQ(::chmod(index[0].idx.c_str(), 0), 0);
    CLocalFileListDlg* files = OpenCheckedFileList();
    ASSERT_NE(files, nullptr);
    // The index that cannot be read tells no times, and sorts first.
    EXPECT_EQ(Column(files->List(), 0), (QStringList{"locked_vid (cannot be read)", "locked_idx (cannot be read)"}));
    // The unreadable index leaves row 1's start empty; check 0 reports EACCES from the system.
    EXPECT_EQ(files->List().GetItemText(1, 1), "");
    EXPECT_EQ(files->Checks()[0].sysError, EACCES);
    ::chmod(locked[0].vid.c_str(), 0644);
    ::chmod(index[0].idx.c_str(), 0644);
}

TEST_F(SearchWindow, DateTimeDefaultsChoicesAndPlay)
{
    CLocalSearchDlg& w = Open();
    CLocalDateTimeDlg* dt = w.DateTimePage();
    ASSERT_NE(dt, nullptr);
    // The page opens on 15 March 2024 at 00:00:00, with an end in 2037 at 23:59:59. Labels 796 to
    // 798 hold the start date fields in date-format order.
    EXPECT_EQ(dt->Label(796).GetWindowText(), "2024.");
    EXPECT_EQ(dt->Label(797).GetWindowText(), "03.");
    EXPECT_EQ(dt->Label(798).GetWindowText(), "15.");
    EXPECT_EQ(dt->Label(CLocalDateTimeDlg::IDC_START_TIME).GetWindowText(), "00 : 00 : 00");
    EXPECT_EQ(dt->Label(800).GetWindowText(), "2037.");
    EXPECT_EQ(dt->Label(CLocalDateTimeDlg::IDC_END_TIME).GetWindowText(), "23 : 59 : 59");

    // The end stays open: a play from the start without an end.
    Click(*dt, CLocalDateTimeDlg::IDC_PLAY);
    // With the end left as it was, play asks for the start only: end 0, no range, and no resume
    // record.
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, At(2024, 3, 15));
    EXPECT_EQ(host.plays[0].end, 0u);
    EXPECT_FALSE(host.plays[0].range);
    EXPECT_FALSE(host.resume.bValid) << "the date/time page stores no page";
}

TEST_F(SearchWindow, DateTimeRefusalsClampsAndRange)
{
    struct Step {
        const char* what;
        // A tag of -1 makes no choice and only checks a value.
        int tag;     // list tags 0-2 / 4-6, time tags 3 / 7
        int index;   // list index, or the hour for a time
        int field;   // 0 year, 1 month, 2 day, 3 hour (of which date)
        // 0 for the start date, 1 for the end.
        int which;
        int expect;
    };
    // The start becomes 31 January, then February, clamped to the 29th. End year 2024 is accepted.
    // End month January would put the end before the start and is refused, leaving 11. February is
    // accepted, and its 31st clamps to the 29th. End 10:00 is kept, but 00:00:00 would equal the
    // start and is refused.
    const Step steps[] = {
        {"start month to January", 1, 0, 1, 0, 0},
        {"start day to the 31st", 2, 30, 2, 0, 30},
        {"start month to February: the day becomes the 29th", 1, 1, 1, 0, 1},
        {"... clamped", -1, 0, 2, 0, 28},
        {"end year 2024", 4, 24, 0, 1, 2024},
        {"end month January (end before start): refused", 5, 0, 1, 1, 11},
        {"end month February: accepted, the day becomes the 29th", 5, 1, 1, 1, 1},
        {"... clamped", -1, 0, 2, 1, 28},
        {"end time 10 o'clock", 7, 10, 3, 1, 10},
        {"end time 00:00:00, equal to the start: refused", 7, 0, 3, 1, 10},
    };
    CLocalSearchDlg& w = Open();
    CLocalDateTimeDlg* dt = w.DateTimePage();
    ASSERT_NE(dt, nullptr);
    for (const Step& s : steps) {
        // Time tags go to OnTimeChoice with the hour and zero minutes and seconds. Any other tag
        // from 0 up is a list choice, and -1 reaches the check alone.
        if (s.tag == 3 || s.tag == 7)
            dt->OnTimeChoice(s.tag, s.index, 0, 0);
        else if (s.tag >= 0)
            dt->OnListChoice(s.tag, s.index);
        const DvrDateTime& v = dt->Value(s.which);
        // DvrDateTime counts months and days from 0, so month 1 is February and day 28 is the
        // 29th.
        const int got = s.field == 0 ? v.year : s.field == 1 ? v.month : s.field == 2 ? v.day : v.hour;
        EXPECT_EQ(got, s.expect) << s.what;
    }
    EXPECT_EQ(dt->Label(798).GetWindowText(), "29.");
    EXPECT_EQ(dt->Label(CLocalDateTimeDlg::IDC_END_TIME).GetWindowText(), "10 : 00 : 00");

    // With both ends set, play asks for a range from 29 February 2024 00:00 to 10:00.
    Click(*dt, CLocalDateTimeDlg::IDC_PLAY);
    Settle();
    ASSERT_EQ(host.plays.size(), 1u);
    EXPECT_EQ(host.plays[0].start, At(2024, 2, 29));
    EXPECT_EQ(host.plays[0].end, At(2024, 2, 29, 10));
    EXPECT_TRUE(host.plays[0].range);
}

TEST_F(SearchWindow, DateTimeListsFollowTheDateFormat)
{
    host.dateFormat = 1; // month, day, year
    CLocalSearchDlg& w = Open();
    CLocalDateTimeDlg* dt = w.DateTimePage();
    ASSERT_NE(dt, nullptr);
    // In this order label 796 holds the month and 798 the year, so 797 is the day.
    EXPECT_EQ(dt->Label(796).GetWindowText(), "03.");
    EXPECT_EQ(dt->Label(798).GetWindowText(), "2024.");
    dt->OnValueLabel(797); // the day of March
    ASSERT_NE(w.ListPicker(), nullptr);
    // The day list for March has 31 entries and is 180 pixels wide.
    EXPECT_EQ(w.ListPicker()->ItemCount(), 31);
    EXPECT_EQ(w.ListPicker()->width(), 180);
    dt->OnValueLabel(796);
    ASSERT_NE(w.ListPicker(), nullptr);
    EXPECT_EQ(w.ListPicker()->ItemCount(), 12);
    // Item 3 sets month 3, April, so the day list opened again has 30 entries.
    w.ListPicker()->OnItem(3); // April
    EXPECT_EQ(dt->Value(0).month, 3);
    dt->OnValueLabel(797);
    EXPECT_EQ(w.ListPicker()->ItemCount(), 30);
}

// ---------------------------------------------------------------------------
// Log page

TEST_F(SearchWindow, LogPageListsNewestFirstAndPrints)
{
    // The log file is an 8-byte header followed by fixed-size records; next = 3 says three records
    // are in use.
    std::vector<std::uint8_t> bytes(8 + 3 * kEventLogRecordSize);
    EventLogHeader h;
    h.next = 3;
    EncodeEventLogHeader(h, bytes.data());
    const std::uint32_t t = At(2024, 3, 15, 9);
    const EventLogRecord records[3] = {MakeEventLogRecord(1, 1, nullptr, nullptr, t),
                                       MakeEventLogRecord(2, 1, "admin", "10.0.0.7", t + 60),
                                       MakeEventLogRecord(4, 2, nullptr, nullptr, t + 120)};
    for (int i = 0; i < 3; ++i)
        EncodeEventLogRecord(records[i], bytes.data() + 8 + i * kEventLogRecordSize);
    std::filesystem::create_directories(host.location + "/Log");
    // The file goes where host.EventLogFile points, under the location's Log folder.
    std::ofstream(host.EventLogFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    CLocalSearchDlg& w = Open();
    Click(w, CLocalSearchDlg::IDC_LOG);
    Settle();
    CLocalLogDlg* log = w.LogPage();
    ASSERT_NE(log, nullptr);
    // Rows are numbered from 0001 in file order and listed newest first.
    EXPECT_EQ(Column(log->List(), 0), (QStringList{"0003", "0002", "0001"}));
    // Column 2 of the newest record is string 5366 from the resources, with a leading space.
    EXPECT_EQ(log->List().GetItemText(0, 2), " " + Resources::Instance().LoadString(5366));
    EXPECT_EQ(log->List().GetItemText(1, 3), "admin");
    EXPECT_EQ(log->List().GetItemText(1, 4), "10.0.0.7");
    EXPECT_EQ(log->List().GetItemText(0, 3), "");
    // Once the list is built, the window holds no log bytes.
    EXPECT_EQ(w.LogBytes(), 0u) << "the bytes are consumed";

    Click(*log, CLocalLogDlg::IDC_PRINT);
    EXPECT_EQ(host.printer.docName, "Local Log");
    ASSERT_EQ(host.printer.pages.size(), 1u);
    // The printed page carries the three numbers in the same order, and its footer reads one page
    // of one.
    EXPECT_EQ(host.printer.Column(0, 400, 1100), (std::vector<QString>{"0003", "0002", "0001"}));
    EXPECT_EQ(host.printer.Column(0, 5000, 7000), (std::vector<QString>{"- 1 / 1 -"}));

    host.hasPrinter = false;
    // The printer record is reset before the second click, so a count left from the first print
    // cannot satisfy the check.
    host.printer = RecordingPrintTarget();
    Click(*log, CLocalLogDlg::IDC_PRINT);
    EXPECT_EQ(host.printer.docsStarted, 0) << "no default printer: nothing happens";
}

TEST_F(SearchWindow, LogPageListsTheGoodRecordsAndTellsTheOthersCouldNotBeRead)
{
    const std::uint32_t t = At(2024, 3, 15, 9);
    std::vector<std::uint8_t> bytes(8 + 4 * kEventLogRecordSize);
    EventLogHeader h;
    h.next = 4;
    EncodeEventLogHeader(h, bytes.data());
    for (int i = 0; i < 4; ++i)
        EncodeEventLogRecord(MakeEventLogRecord(1, 1, nullptr, nullptr, t + 60 * std::uint32_t(i)),
                             bytes.data() + 8 + i * kEventLogRecordSize);
    // The second and third records overwritten with garbage.
    for (std::size_t i = 8 + kEventLogRecordSize; i < 8 + 3 * kEventLogRecordSize; ++i)
        bytes[i] = std::uint8_t(0xA5 ^ i);
    // Four records a minute apart; the bytes of the second and third have been overwritten.
    std::filesystem::create_directories(host.location + "/Log");
    std::ofstream(host.EventLogFile(), std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()),
                                                               std::streamsize(bytes.size()));
    CLocalSearchDlg& w = Open();
    Click(w, CLocalSearchDlg::IDC_LOG);
    Settle();
    CLocalLogDlg* log = w.LogPage();
    ASSERT_NE(log, nullptr);
    // Only the first and fourth remain, renumbered 0001 and 0002. Row 0 is the fourth, written at
    // t + 180, 09:03:00.
    EXPECT_EQ(Column(log->List(), 0), (QStringList{"0002", "0001"}));
    EXPECT_EQ(log->List().GetItemText(0, 1), "2024-03-15 09:03:00");
    // The host gets one message of two lines: the damaged file's name and how many records were
    // lost.
    EXPECT_EQ(host.messages, (std::vector<std::vector<std::string>>{
                                 {"The local log is damaged: KELM1000.log", "2 of its records could not be read."}}));
}
