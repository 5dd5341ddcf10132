// The e-mail pages: strings typed up to 120 characters and kept inside their
// 128 bytes, the mode from its list (an unknown mode kept), Change by
// firmware, the schedule page's layout by mode and its time pop-ups, and
// Send Test Mail only when logged in.
#include "SetupPageRig.h"

#include "setup/SetupEmailDlg.h"
#include "setup/SetupValues.h"

#include <QMouseEvent>

#include <cstring>

using namespace setuptest;
using E = CSetupEmailDlg;
using S = CSetupEmailScheduleDlg;

namespace {

constexpr int String(int i) { return 3512 + 128 * i; }


std::vector<int> Range(int from, int to) // [from, to)
{
    std::vector<int> v;
    for (int i = from; i < to; ++i)
        v.push_back(i);
    return v;
}

void MoveMouseOver(QWidget& w, QPoint at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), QPointF(w.mapToGlobal(at)), Qt::NoButton, Qt::NoButton,
                     Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &move);
}

} // namespace

TEST(EmailPage, ChangeFromFirmware5)
{
    struct Case {
        int major, minor;
        bool change;
    };
    for (const Case& c : {Case{4, 9, false}, Case{5, 0, true}, Case{5, 7, true}}) {
        SCOPED_TRACE(c.major * 10 + c.minor);
        SetupPageRig rig;
        E& page = rig.Open<E>(SetupPageId::Email, Firmware(c.major, c.minor));
        EXPECT_EQ(page.ChangeButton().isVisibleTo(&page), c.change);
        EXPECT_TRUE(page.TestMailButton().isVisibleTo(&page));
        EXPECT_EQ(page.Caption(1).GetWindowText(), Res(5485) + " 2");
        SetupPageRig::Click(page, E::IDC_CHANGE);
        EXPECT_EQ(rig.frame->Page(SetupPageId::EmailSchedule) != nullptr, c.change);
    }
}

TEST(EmailPage, StringsStayInsideTheirBytes)
{
    SetupPageRig rig;
    std::memset(rig.record.Data() + String(3), 'M', 128); // the last string, no terminator
    std::memcpy(rig.record.Data() + String(1), "ops@site\0", 9);
    const int mode = rig.At(4024);
    E& page = rig.Open<E>(SetupPageId::Email);
    EXPECT_EQ(page.StringEdit(1).GetWindowText(), "ops@site");
    EXPECT_EQ(page.StringEdit(3).GetWindowText(), QString(127, QLatin1Char('M'))) << "at most 127 shown";
    EXPECT_TRUE(rig.Changed().empty()) << "opening writes nothing";

    // 120 characters can be typed, the 121st is refused.
    page.StringEdit(1).SetSel(0, -1);
    Type(page.StringEdit(1), QString(121, QLatin1Char('a')));
    EXPECT_EQ(rig.record.Get(setupdb::kEmailStrings, 1), std::string(120, 'a'));
    EXPECT_EQ(rig.Changed(), Range(String(1), String(1) + 121));

    // The string without a terminator, edited: 126 characters and the
    // terminator; its last byte and the mode byte stay.
    rig.Mark();
    page.StringEdit(3).LineEdit()->end(false);
    Type(page.StringEdit(3), QStringLiteral("\b"));
    EXPECT_EQ(rig.Changed(), std::vector<int>{String(3) + 126});
    EXPECT_EQ(rig.At(String(3) + 127), 'M');
    EXPECT_EQ(rig.At(4024), mode);
}

TEST(EmailPage, ModeFromItsListAndTheScheduleOfTheMode)
{
    SetupPageRig rig;
    rig.Put(4024, 9); // no text for it
    E& page = rig.Open<E>(SetupPageId::Email);
    EXPECT_EQ(page.ModeLabel().GetWindowText(), setupvalue::kUnknown);
    EXPECT_TRUE(rig.Changed().empty());

    SetupPageRig::Click(page, E::IDC_MODE);
    ASSERT_NE(rig.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig.frame->ListPopup()->Count(), 3);
    ASSERT_TRUE(rig.Choose(1));
    EXPECT_EQ(rig.Changed(), std::vector<int>{4024});
    EXPECT_EQ(rig.At(4024), 1);
    EXPECT_EQ(page.ModeLabel().GetWindowText(), Res(5201));

    SetupPageRig::Click(page, E::IDC_CHANGE);
    auto* schedule = dynamic_cast<S*>(rig.frame->Page(SetupPageId::EmailSchedule));
    ASSERT_NE(schedule, nullptr);
    EXPECT_EQ(schedule->Mode(), 1);
    for (int id = S::IDC_LABEL0; id <= S::IDC_WEEKLY; ++id)
        EXPECT_EQ(schedule->Label(id).isVisibleTo(schedule), id == S::IDC_DAILY) << id;
}

TEST(EmailSchedulePage, LabelsByMode)
{
    struct Case {
        int mode;
        std::vector<int> shown;
    };
    const Case cases[] = {
        {0, {790, 791, S::IDC_FIRST, S::IDC_SECOND}},
        {1, {S::IDC_DAILY}},
        {2, {S::IDC_CHOICE, S::IDC_WEEKLY}},
        {9, {S::IDC_CHOICE, S::IDC_WEEKLY}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        SetupPageRig rig;
        rig.Put(6744, 7);
        rig.Put(6745, 30);
        rig.Put(6746, 5);
        SetupPageArgs args;
        args.emailMode = c.mode;
        S& page = rig.Open<S>(SetupPageId::EmailSchedule, Recorder(), args);
        std::vector<int> shown;
        for (int id = S::IDC_LABEL0; id <= S::IDC_WEEKLY; ++id)
            if (page.Label(id).isVisibleTo(&page))
                shown.push_back(id);
        EXPECT_EQ(shown, c.shown);
        if (c.mode == 0) {
            EXPECT_EQ(page.Label(S::IDC_FIRST).GetWindowText(), "07 : 30 : 05");
        }
        EXPECT_TRUE(rig.Changed().empty());
    }
}

TEST(EmailSchedulePage, TimesFromThePopUpAndTheWeekdayChoice)
{
    SetupPageRig rig;
    S& page = rig.Open<S>(SetupPageId::EmailSchedule);
    SetupPageRig::Click(page, S::IDC_SECOND);
    ASSERT_NE(rig.frame->SliderPopup(), nullptr);
    ASSERT_TRUE(rig.Drag(0, 13));
    ASSERT_TRUE(rig.Drag(1, 5));
    ASSERT_TRUE(rig.Drag(2, 0));
    // The mouse on the page's own surface closes the pop-up, which hands over what it shows.
    MoveMouseOver(page, QPoint(200, 300));
    EXPECT_EQ(rig.frame->SliderPopup(), nullptr);
    EXPECT_EQ(rig.Changed(), (std::vector<int>{6747, 6748, 6749}));
    EXPECT_EQ(rig.At(6747), 13);
    EXPECT_EQ(rig.At(6748), 5);
    EXPECT_EQ(rig.At(6749), 0);
    EXPECT_EQ(page.Label(S::IDC_SECOND).GetWindowText(), "13 : 05 : 00");

    // Mode 2: a choice byte beyond the seven shows a neutral text until one is chosen.
    SetupPageRig rig2;
    rig2.Put(6753, 200);
    SetupPageArgs args;
    args.emailMode = 2;
    S& weekly = rig2.Open<S>(SetupPageId::EmailSchedule, Recorder(), args);
    EXPECT_EQ(weekly.Label(S::IDC_CHOICE).GetWindowText(), setupvalue::kUnknown);
    SetupPageRig::Click(weekly, S::IDC_CHOICE);
    ASSERT_NE(rig2.frame->ListPopup(), nullptr);
    EXPECT_EQ(rig2.frame->ListPopup()->Count(), 7);
    ASSERT_TRUE(rig2.Choose(3));
    EXPECT_EQ(rig2.Changed(), std::vector<int>{6753});
    EXPECT_EQ(rig2.At(6753), 3);
    EXPECT_EQ(weekly.Label(S::IDC_CHOICE).GetWindowText(), Res(5316));

    // Prev hands an open time pop-up's values over, then returns to the e-mail page.
    SetupPageRig::Click(weekly, S::IDC_WEEKLY);
    ASSERT_TRUE(rig2.Drag(0, 22));
    SetupPageRig::Click(weekly, S::IDC_PREV);
    EXPECT_EQ(rig2.At(6754), 22);
    EXPECT_EQ(rig2.frame->Page(SetupPageId::EmailSchedule), nullptr);
    EXPECT_NE(rig2.frame->Page(SetupPageId::Email), nullptr);
}

TEST(EmailPage, TestMailOnlyWhenLoggedIn)
{
    SetupPageRig rig;
    E& page = rig.Open<E>(SetupPageId::Email);
    rig.client->m_bLoggedIn = false;
    EXPECT_FALSE(page.SendTestMail());
    SetupPageRig none;
    Recorder noConnection;
    noConnection.channels = 0;
    EXPECT_FALSE(none.Open<E>(SetupPageId::Email, noConnection).SendTestMail());
}
