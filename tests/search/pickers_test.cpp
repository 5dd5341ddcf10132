// The list and time pickers of the remote search window: where they hang,
// how many rows they take, what their results reach, and that every closing
// of the time picker accepts what it shows.
#include "SearchFixture.h"

#include "platform/TestUtil.h"
#include "search/BackupDateTimeDlg.h"
#include "search/BackupTimeBarDlg.h"
#include "search/ListPickerDlg.h"
#include "search/TimePickerDlg.h"

using namespace searchtest;

namespace {

ListPickerParam Items(int count, int width, platform::Rect anchor, QPoint press)
{
    ListPickerParam p{};
    p.count = count;
    for (int i = 0; i < std::min(count, ListPickerParam::kMaxTexts); ++i)
        p.SetItem(i, QString::number(2000 + i));
    p.rect[0] = anchor.left;
    p.rect[1] = anchor.top;
    p.rect[2] = anchor.right;
    p.rect[3] = anchor.bottom;
    p.click[0] = press.x();
    p.click[1] = press.y();
    p.width = width;
    return p;
}

TimePickerParam Time(int h, int m, int s)
{
    TimePickerParam p;
    p.hour = h;
    p.minute = m;
    p.second = s;
    p.rect[0] = 300;
    p.rect[1] = 300;
    p.rect[2] = 400;
    p.rect[3] = 320;
    p.click[0] = 50;
    p.click[1] = 8;
    return p;
}

template <class Page>
Page* Open(SearchRig& rig, PageSlot slot)
{
    return dynamic_cast<Page*>(rig.W().ShowPage(slot));
}

int Seconds(int h, int m, int s) { return 3600 * h + 60 * m + s; }

} // namespace

TEST(Pickers, ListPickerHangsUnderThePressPointInItsRows)
{
    SearchRig rig;
    rig.Open();
    CSearchPage* page = Open<CSearchPage>(rig, PageSlot::BackupDateTime);
    ASSERT_NE(page, nullptr);
    const platform::Rect label(100, 200, 300, 220);
    struct Case {
        const char* name;
        int count, width;
        bool four;
        QPoint press;
        QRect window;
    };
    const Case cases[] = {
        // Four columns: a count that is a multiple of four leaves an empty last row.
        {"12 in four columns", 12, 150, true, QPoint(100, 10), QRect(126, 211, 150, 4 * 21 + 10)},
        {"31 in four columns", 31, 150, true, QPoint(100, 10), QRect(126, 211, 150, 8 * 21 + 10)},
        {"5 in one column", 5, 90, false, QPoint(100, 10), QRect(156, 211, 90, 5 * 21 + 10)},
        // Pressed at the label's right end: centred under that point, not the label.
        {"pressed at the right end", 3, 150, false, QPoint(199, 19), QRect(225, 220, 150, 3 * 21 + 10)},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        const ListPickerParam p = Items(k.count, k.width, label, k.press);
        ASSERT_TRUE(rig.W().OpenListPicker(page, 5, &p, k.four));
        auto* picker = static_cast<CListPickerDlg*>(rig.W().SlotWindow(PageSlot::ListPicker));
        ASSERT_NE(picker, nullptr);
        EXPECT_EQ(picker->geometry(), k.window);
        EXPECT_EQ(picker->ItemCount(), k.count);
        EXPECT_TRUE(picker->Item(k.count - 1).isVisibleTo(picker));
        EXPECT_FALSE(picker->Item(k.count).isVisibleTo(picker));
        EXPECT_EQ(picker->windowType(), Qt::Tool); // owned by the search window, never self-closing
    }
    // Counts the picker has no labels for open nothing, and close the open one.
    for (int count : {0, -1, 40, 100}) {
        const ListPickerParam p = Items(count, 150, label, QPoint(10, 10));
        EXPECT_FALSE(rig.W().OpenListPicker(page, 5, &p, true));
        EXPECT_EQ(rig.W().SlotWindow(PageSlot::ListPicker), nullptr);
    }
}

TEST(Pickers, AChoiceReachesOnlyThePageThatAskedInItsSlot)
{
    SearchRig rig;
    rig.Open();
    // The date page's field 0 is the start year: item 3 is 2003.
    auto* page = Open<CBackupDateTimeDlg>(rig, PageSlot::BackupDateTime);
    ASSERT_NE(page, nullptr);
    const ListPickerParam p = Items(6, 150, platform::Rect(100, 100, 200, 120), QPoint(5, 5));
    ASSERT_TRUE(rig.W().OpenListPicker(page, 0, &p, false));
    auto* picker = static_cast<CListPickerDlg*>(rig.W().SlotWindow(PageSlot::ListPicker));
    SendClick(&picker->Item(3), QPoint(4, 4));
    Pump();
    EXPECT_EQ(page->Fields().Start().year, 2003);
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::ListPicker), nullptr); // a choice closes the list

    // Closed any other way, the list reports nothing; index -1 changes nothing.
    ASSERT_TRUE(rig.W().OpenListPicker(page, 0, &p, false));
    rig.W().ClosePickers();
    rig.W().OnListPicked(page, 0, -1);
    EXPECT_EQ(page->Fields().Start().year, 2003);

    // A page outside the slots that take lists is not told.
    auto* other = Open<CBackupTimeBarDlg>(rig, PageSlot::BackupTimeBar);
    ASSERT_NE(other, nullptr);
    rig.W().OnListPicked(other, 1, 2);
    EXPECT_EQ(other->View().StartTime(), 0);
    // Nor is a page that is gone from its slot.
    rig.W().OnListPicked(page, 1, 2);
    EXPECT_EQ(rig.OnlyPage(), other);
}

TEST(Pickers, EveryClosingOfTheTimePickerReportsItsValues)
{
    SearchRig rig;
    rig.Open();
    // The time bar takes a time for its active cursor, the start.
    auto* page = Open<CBackupTimeBarDlg>(rig, PageSlot::BackupTimeBar);
    ASSERT_NE(page, nullptr);

    // A click on the window's background closes it with the time unchanged.
    TimePickerParam p = Time(7, 8, 9);
    ASSERT_TRUE(rig.W().OpenTimePicker(page, 2, &p));
    auto* picker = static_cast<CTimePickerDlg*>(rig.W().SlotWindow(PageSlot::TimePicker));
    EXPECT_EQ(picker->geometry(), QRect(300 + 50 - 358 / 2 + 1, 309, 358, 3 * 21 + 10));
    SendClick(rig.window.get(), QPoint(100, 520));
    Pump();
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::TimePicker), nullptr);
    EXPECT_EQ(page->View().StartTime(), Seconds(7, 8, 9));

    // Dragging the hour slider to its end shows and reports 23.
    ASSERT_TRUE(rig.W().OpenTimePicker(page, 3, &p));
    picker = static_cast<CTimePickerDlg*>(rig.W().SlotWindow(PageSlot::TimePicker));
    CImageSlider& hour = picker->Slider(0);
    SendMouse(&hour, QEvent::MouseButtonPress, QPoint(2, 4));
    SendMouse(&hour, QEvent::MouseMove, QPoint(400, 4), Qt::LeftButton, Qt::LeftButton);
    SendMouse(&hour, QEvent::MouseButtonRelease, QPoint(400, 4));
    Pump();
    EXPECT_EQ(picker->ValueLabel(0).GetWindowText(), QStringLiteral("23"));
    // Escape only hides it; it reports when the pickers are next closed.
    SendKey(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::TimePicker), picker);
    EXPECT_EQ(page->View().StartTime(), Seconds(7, 8, 9));
    // A new picker replaces it, which closes (and so reports) the old one.
    const ListPickerParam list = Items(3, 150, platform::Rect(0, 0, 10, 10), QPoint(1, 1));
    ASSERT_TRUE(rig.W().OpenListPicker(page, 4, &list, false));
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::TimePicker), nullptr);
    EXPECT_EQ(page->View().StartTime(), Seconds(23, 8, 9));

    // Closing with a page change reports to no page: the page went first.
    ASSERT_TRUE(rig.W().OpenTimePicker(page, 5, &p));
    rig.W().OpenSearchChannelPage();
    EXPECT_EQ(rig.W().SlotWindow(PageSlot::TimePicker), nullptr);
    EXPECT_EQ(rig.W().Page(PageSlot::SearchTimeBar), nullptr);
    EXPECT_TRUE(rig.Shows(PageSlot::SearchChannel));
}
