// The remote setup window offscreen: tabs and menus, the page slots and show
// methods, OK and Cancel with the record's byte order, the pop-ups and their
// delivery. Pages that are built elsewhere stand in as probe pages.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupListPopupDlg.h"
#include "setup/SetupMenuDlg.h"
#include "setup/SetupPage.h"
#include "setup/SetupSliderPopupDlg.h"

#include "net/NetClient.h"
#include "net/NetNotify.h"
#include "platform/TestUtil.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

using namespace platform;

namespace {

// A page that records what reaches it: pop-up answers and the recorder's clock.
struct ProbeLog {
    std::vector<std::array<int, 2>> lists;   // row, index
    std::vector<std::array<int, 4>> sliders; // row, first, second, third
    std::vector<std::uint32_t> clocks;
    int made = 0;
};
ProbeLog g_probe;

const DialogTemplate kProbeTemplate = [] {
    DialogTemplate t{9001, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    t.controls.push_back({800, ControlKind::Static, 100, 50, 100, 14, SS_NOTIFY, ""});
    return t;
}();

class ProbePage : public CSetupPage {
public:
    ProbePage() : CSetupPage(&kProbeTemplate, 1721) { ++g_probe.made; }
    CSkinLabel m_value;

    bool AskListOf(int row, const QStringList& items, int width = 180, bool grid = false)
    {
        return AskList(row, m_value, items, width, grid);
    }
    bool AskSliderOf(int row, int value, int minimum, int maximum) { return AskSlider(row, m_value, value, minimum, maximum, 330); }
    bool AskTimeOf(int row, int count, int h, int m, int s) { return AskTime(row, m_value, count, h, m, s, 358); }
    void ApplyListChoice(int row, int index) override { g_probe.lists.push_back({row, index}); }
    void ApplySliderValue(int row, int a, int b, int c) override { g_probe.sliders.push_back({row, a, b, c}); }

protected:
    void DoDataExchange() override { SubclassDlgItem(800, &m_value); }
    void SetupControls() override
    {
        setuplook::ValueLabel(m_value, QStringLiteral("value"), Rect(100, 50, 200, 64));
        SetClosePopupsOnPress(true);
    }
    LRESULT OnMessage(unsigned msg, WPARAM w, LPARAM l) override
    {
        if (msg == WM_DVR_TIME) {
            g_probe.clocks.push_back(std::uint32_t(w));
            return 0;
        }
        return CSetupPage::OnMessage(msg, w, l);
    }
};

// The slots the probe stands in for during a test.
constexpr SetupPageId kProbeSlots[] = {SetupPageId::CamColor, SetupPageId::Basic, SetupPageId::Deinterlace,
                                       SetupPageId::Dst, SetupPageId::RecSetting};

class RemoteSetupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        g_probe = ProbeLog();
        for (SetupPageId slot : kProbeSlots)
            saved.push_back(ReplaceSetupPageMaker(slot, &MakeSetupPage<ProbePage>));
        client = std::make_unique<CNetClient>(nullptr, nullptr);
        client->m_hello.channel_num = 4;
        env.client = [this] { return client.get(); };
        // A record in network order: version 4.7, the clock 0x01020304, a pre-event time of 0x0A0B.
        std::uint8_t bytes[SetupDbRecord::kSize] = {};
        bytes[0] = 4;
        bytes[1] = 7;
        bytes[4] = 1, bytes[5] = 2, bytes[6] = 3, bytes[7] = 4;
        bytes[648] = 0x0A, bytes[649] = 0x0B;
        for (std::size_t i = 6992; i < SetupDbRecord::kSize; ++i)
            bytes[i] = std::uint8_t(i * 13);
        record.Assign(bytes, sizeof bytes);
        original = record.NetworkBytes();
    }
    void TearDown() override
    {
        if (frame && frame->IsCreated())
            frame->DestroyWindow();
        delete frame;
        frame = nullptr;
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (std::size_t i = 0; i < saved.size(); ++i)
            ReplaceSetupPageMaker(kProbeSlots[i], saved[i]);
    }

    CRemoteSetupDlg& Open()
    {
        frame = new CRemoteSetupDlg(nullptr, &record, 200, env);
        frame->Create(nullptr);
        frame->show();
        Settle();
        return *frame;
    }
    static void Settle()
    {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    static void Click(Window& parent, int id)
    {
        parent.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), BN_CLICKED));
        Settle();
    }
    ProbePage* Probe(SetupPageId slot) { return static_cast<ProbePage*>(frame->Page(slot)); }
    int OpenPages() const
    {
        int n = 0;
        for (int i = 0; i < kSetupPageCount; ++i)
            n += frame->Page(SetupPageId(i)) != nullptr;
        return n;
    }
    // Runs the window modally; `during` runs inside its loop.
    int RunModal(std::function<void()> during)
    {
        frame = new CRemoteSetupDlg(nullptr, &record, 200, env);
        QTimer::singleShot(0, frame, [during] { during(); });
        return frame->DoModal();
    }

    std::vector<SetupPageFactory> saved;
    std::unique_ptr<CNetClient> client;
    RemoteSetupEnv env;
    SetupDbRecord record;
    std::array<std::uint8_t, SetupDbRecord::kSize> original{};
    CRemoteSetupDlg* frame = nullptr;
};

} // namespace

TEST_F(RemoteSetupTest, OpensOnTheDisplayMenuAndItsColourPageInHostOrder)
{
    CRemoteSetupDlg& f = Open();
    EXPECT_EQ(f.size(), QSize(618, 546));
    EXPECT_EQ(f.GetLayeredAlpha(), 200);
    EXPECT_EQ(f.m_nMajor, 4);
    EXPECT_EQ(f.m_nMinor, 7);
    EXPECT_EQ(f.TabButton(SetupMenuId::Display).GetState(), 1);
    for (SetupMenuId other : {SetupMenuId::Rec, SetupMenuId::System, SetupMenuId::Event})
        EXPECT_EQ(f.TabButton(other).GetState(), 0);
    CSetupMenuDlg* menu = f.Menu(SetupMenuId::Display);
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->geometry(), QRect(14, 74, 174, 430));
    EXPECT_EQ(menu->SelectedId(), 450);
    ProbePage* colour = Probe(SetupPageId::CamColor);
    ASSERT_NE(colour, nullptr);
    EXPECT_EQ(colour->geometry(), QRect(197, 83, 403, 417));
    EXPECT_TRUE(colour->isVisible());
    EXPECT_EQ(colour->ChannelCount(), 4);
    EXPECT_EQ(OpenPages(), 1);

    EXPECT_EQ(record.GetOrder(), SetupDbRecord::Order::Host);
    EXPECT_EQ(record.Get(setupdb::kDvrTime), 0x01020304u);
    EXPECT_EQ(record.Get(setupdb::kPreEventDuration), 0x0A0Bu);
}

TEST_F(RemoteSetupTest, TabsSwitchMenusAndSubPagesLeaveTheMenuAlone)
{
    CRemoteSetupDlg& f = Open();
    Click(f, CRemoteSetupDlg::IDC_TAB_SYSTEM);
    EXPECT_EQ(f.Menu(SetupMenuId::Display), nullptr);
    CSetupMenuDlg* system = f.Menu(SetupMenuId::System);
    ASSERT_NE(system, nullptr);
    ProbePage* basic = Probe(SetupPageId::Basic);
    ASSERT_NE(basic, nullptr);
    EXPECT_EQ(Probe(SetupPageId::CamColor), nullptr);
    EXPECT_EQ(f.TabButton(SetupMenuId::System).GetState(), 1);
    EXPECT_EQ(f.TabButton(SetupMenuId::Display).GetState(), 0);

    // The tab of the menu already shown changes nothing: same menu, same page.
    const int made = g_probe.made;
    Click(f, CRemoteSetupDlg::IDC_TAB_SYSTEM);
    EXPECT_EQ(f.Menu(SetupMenuId::System), system);
    EXPECT_EQ(Probe(SetupPageId::Basic), basic);
    EXPECT_EQ(g_probe.made, made);

    // A sub-page replaces its parent page and leaves the menu's selection.
    f.ShowDeinterlacePage();
    Settle();
    EXPECT_EQ(Probe(SetupPageId::Basic), nullptr);
    ASSERT_NE(Probe(SetupPageId::Deinterlace), nullptr);
    EXPECT_EQ(system->SelectedId(), 450);
    EXPECT_EQ(OpenPages(), 1);
    // Its Prev makes the parent page anew; showing an open page only shows it.
    f.ShowBasicPage();
    ProbePage* again = Probe(SetupPageId::Basic);
    ASSERT_NE(again, nullptr);
    f.ShowBasicPage();
    EXPECT_EQ(Probe(SetupPageId::Basic), again);
    EXPECT_EQ(OpenPages(), 1);

    // A button whose page is not built does nothing: selection and page stay.
    const SetupPageFactory autoDelete = ReplaceSetupPageMaker(SetupPageId::AutoDelete, nullptr);
    Click(*system, 453); // automatic deletion
    EXPECT_EQ(system->SelectedId(), 450);
    EXPECT_EQ(Probe(SetupPageId::Basic), again);
    ReplaceSetupPageMaker(SetupPageId::AutoDelete, autoDelete);

    // Choosing a tab opens its menu's first page even when another page of it was open.
    Click(f, CRemoteSetupDlg::IDC_TAB_DISPLAY);
    ASSERT_NE(f.Menu(SetupMenuId::Display), nullptr);
    Click(*f.Menu(SetupMenuId::Display), 451);
    ASSERT_NE(f.Page(SetupPageId::Covert), nullptr);
    EXPECT_EQ(f.Menu(SetupMenuId::Display)->SelectedId(), 451);
    Click(f, CRemoteSetupDlg::IDC_TAB_EVENT);
    Click(f, CRemoteSetupDlg::IDC_TAB_DISPLAY);
    EXPECT_EQ(f.Page(SetupPageId::Covert), nullptr);
    EXPECT_NE(Probe(SetupPageId::CamColor), nullptr);
    EXPECT_EQ(f.Menu(SetupMenuId::Display)->SelectedId(), 450);

    // A menu whose first page is not built shows no page, not the page of the menu left.
    const SetupPageFactory email = ReplaceSetupPageMaker(SetupPageId::Email, nullptr);
    Click(f, CRemoteSetupDlg::IDC_TAB_EVENT);
    EXPECT_EQ(OpenPages(), 0);
    EXPECT_EQ(f.Menu(SetupMenuId::Event)->SelectedId(), 0);
    ReplaceSetupPageMaker(SetupPageId::Email, email);
}

TEST_F(RemoteSetupTest, OkTurnsTheRecordBackOnceAndEveryOtherEndLeavesItInHostOrder)
{
    const int ok = RunModal([this] {
        ProbePage* page = Probe(SetupPageId::CamColor);
        ASSERT_NE(page, nullptr);
        page->AskSliderOf(2, 9, 1, 20); // dropped: OK destroys the page before the pop-up
        Click(*frame, IDOK);
    });
    EXPECT_EQ(ok, IDOK);
    EXPECT_EQ(record.GetOrder(), SetupDbRecord::Order::Network);
    EXPECT_EQ(record.NetworkBytes(), original);
    EXPECT_EQ(std::memcmp(record.Data(), original.data(), SetupDbRecord::kSize), 0);
    EXPECT_TRUE(g_probe.sliders.empty());
    delete frame;
    frame = nullptr;
    Settle();

    struct Case {
        const char* what;
        std::function<void(CRemoteSetupDlg&)> end;
    };
    const Case cases[] = {
        {"Cancel", [](CRemoteSetupDlg& f) { Click(f, IDCANCEL); }},
        {"close box", [](CRemoteSetupDlg& f) { Click(f, CRemoteSetupDlg::IDC_CLOSE); }},
        {"WM_CLOSE from another thread", [](CRemoteSetupDlg& f) {
             std::thread([&f] { f.PostMessage(WM_CLOSE); }).join();
         }},
    };
    for (const Case& c : cases) {
        record.Assign(original.data(), original.size());
        const int result = RunModal([this, &c] { c.end(*frame); });
        EXPECT_EQ(result, IDCANCEL) << c.what;
        EXPECT_EQ(record.GetOrder(), SetupDbRecord::Order::Host) << c.what;
        EXPECT_EQ(record.Get(setupdb::kDvrTime), 0x01020304u) << c.what;
        EXPECT_EQ(record.NetworkBytes(), original) << c.what;
        delete frame;
        frame = nullptr;
        Settle();
    }
    // Enter and Escape end nothing.
    record.Assign(original.data(), original.size());
    const int keys = RunModal([this] {
        SendKey(frame, Qt::Key_Return);
        SendKey(frame, Qt::Key_Escape);
        EXPECT_TRUE(frame->isVisible());
        Click(*frame, IDOK);
    });
    EXPECT_EQ(keys, IDOK);
}

TEST_F(RemoteSetupTest, SliderPopupClampsItsStepsAndHandsOverWhenClosed)
{
    CRemoteSetupDlg& f = Open();
    ProbePage* page = Probe(SetupPageId::CamColor);
    ASSERT_NE(page, nullptr);
    ASSERT_TRUE(page->AskSliderOf(3, 5, 1, 999));
    CSetupSliderPopupDlg* popup = f.SliderPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_TRUE(popup->isWindow()) << "a top-level window of its own";
    EXPECT_FALSE(popup->windowFlags().testFlag(Qt::Popup)) << "a pop-up would grab the mouse";
    EXPECT_EQ(popup->height(), 31);
    EXPECT_EQ(popup->ValueLabel(0).GetWindowText(), QStringLiteral("5"));
    EXPECT_TRUE(popup->MinusLabel().isVisible());
    EXPECT_FALSE(popup->CaptionLabel(0).isVisible());

    popup->Slider(0).SetPos(1);
    popup->SendMessage(WM_IMAGESLIDER_CHANGE, CSetupSliderPopupDlg::IDC_SLIDER0, 1);
    popup->StepDown();
    EXPECT_EQ(popup->Pending(0), 1) << "minus stops at the minimum";
    popup->Slider(0).SetPos(999);
    popup->StepUp();
    EXPECT_EQ(popup->Pending(0), 999) << "plus stops at the maximum";
    popup->StepDown();
    popup->StepDown();
    EXPECT_EQ(popup->Pending(0), 997);
    EXPECT_EQ(popup->ValueLabel(0).GetWindowText(), QStringLiteral("997"));
    EXPECT_EQ(popup->Slider(0).GetPos(), 997);

    // A press on the menu's background closes it, and it hands its values over.
    SendClick(f.Menu(SetupMenuId::Display), QPoint(80, 420));
    Settle();
    EXPECT_EQ(f.SliderPopup(), nullptr);
    ASSERT_EQ(g_probe.sliders.size(), 1u);
    EXPECT_EQ(g_probe.sliders[0], (std::array<int, 4>{3, 997, 1, 999}));
}

TEST_F(RemoteSetupTest, TimePopupShowsItsRowsAndDeliversHourMinuteAndTheThirdValue)
{
    CRemoteSetupDlg& f = Open();
    ProbePage* page = Probe(SetupPageId::CamColor);
    ASSERT_TRUE(page->AskTimeOf(1, 2, 7, 30, 15));
    CSetupSliderPopupDlg* popup = f.SliderPopup();
    ASSERT_NE(popup, nullptr);
    EXPECT_EQ(popup->height(), 52);
    EXPECT_EQ(popup->Slider(0).GetRangeMax(), 23);
    EXPECT_EQ(popup->Slider(1).GetRangeMax(), 59);
    EXPECT_TRUE(popup->CaptionLabel(1).isVisible());
    EXPECT_FALSE(popup->Slider(2).isVisible());
    EXPECT_FALSE(popup->MinusLabel().isVisible());
    popup->Slider(1).SetPos(45);
    popup->SendMessage(WM_IMAGESLIDER_CHANGE, CSetupSliderPopupDlg::IDC_SLIDER0 + 1, 45);

    // Opening a list first hands the slider's values to its page.
    ASSERT_TRUE(page->AskListOf(4, {"One", "Two"}));
    EXPECT_EQ(f.SliderPopup(), nullptr);
    ASSERT_EQ(g_probe.sliders.size(), 1u);
    EXPECT_EQ(g_probe.sliders[0], (std::array<int, 4>{1, 7, 45, 15}));
    ASSERT_NE(f.ListPopup(), nullptr);
}

TEST_F(RemoteSetupTest, ListPopupTakesAChoiceOrClosesWithout)
{
    CRemoteSetupDlg& f = Open();
    ProbePage* page = Probe(SetupPageId::CamColor);
    SendMouse(&page->m_value, QEvent::MouseButtonPress, QPoint(60, 7));
    ASSERT_TRUE(page->AskListOf(2, {"Off", "Low", "High"}));
    CSetupListPopupDlg* list = f.ListPopup();
    ASSERT_NE(list, nullptr);
    const Rect label = page->m_value.GetWindowRect();
    EXPECT_EQ(list->geometry(), QRect(label.left + 60 - 90 + 1, label.top + 8, 180, 73));
    EXPECT_EQ(list->Count(), 3);
    EXPECT_EQ(list->Item(1).GetWindowText(), QStringLiteral("Low"));
    SendClick(&list->Item(1), QPoint(5, 5));
    Settle();
    EXPECT_EQ(f.ListPopup(), nullptr);
    ASSERT_EQ(g_probe.lists.size(), 1u);
    EXPECT_EQ(g_probe.lists[0], (std::array<int, 2>{2, 1}));

    // Closed by the frame's background (a press, or the mouse merely passing
    // over it), by the page's background or by another page: no choice.
    const std::function<void()> closers[] = {
        [&] { SendClick(&f, QPoint(400, 30)); },
        [&] { SendMouse(&f, QEvent::MouseMove, QPoint(400, 30)); },
        [&] { SendClick(page, QPoint(300, 300)); },
        [&] { SendClick(f.Menu(SetupMenuId::Display), QPoint(80, 420)); },
    };
    for (const auto& close : closers) {
        ASSERT_TRUE(page->AskListOf(0, {"A", "B"}));
        close();
        Settle();
        EXPECT_EQ(f.ListPopup(), nullptr);
    }
    EXPECT_EQ(g_probe.lists.size(), 1u);

    // Counts from a page are clamped: a long list is cut at 31; a page's empty
    // list opens nothing, but an empty block asked for opens the frame alone.
    QStringList many;
    for (int i = 0; i < 40; ++i)
        many << QString::number(i);
    ASSERT_TRUE(page->AskListOf(0, many));
    EXPECT_EQ(f.ListPopup()->Count(), 31);
    EXPECT_EQ(f.ListPopup()->height(), 31 * 21 + 10);
    EXPECT_FALSE(page->AskListOf(0, {}));
    EXPECT_EQ(f.ListPopup(), nullptr);
    ListPopupParam empty{};
    empty.width = 100;
    ASSERT_TRUE(f.ShowListPopup(page, 0, &empty, false));
    EXPECT_EQ(f.ListPopup()->Count(), 0);
    EXPECT_EQ(f.ListPopup()->height(), 10);
    ListPopupParam negative{};
    negative.count = -7;
    negative.width = 100;
    EXPECT_FALSE(f.ShowListPopup(page, 0, &negative, false));
    EXPECT_EQ(f.ListPopup(), nullptr);
    EXPECT_FALSE(f.ShowListPopup(page, 0, nullptr, false));

    // Grid mode: four columns, ceil(count / 4) rows.
    ASSERT_TRUE(page->AskListOf(0, many.mid(0, 10), 213, true));
    EXPECT_TRUE(f.ListPopup()->IsFourColumns());
    EXPECT_EQ(f.ListPopup()->height(), 73);
}

TEST_F(RemoteSetupTest, AnswersReachOnlyAnOpenPage)
{
    CRemoteSetupDlg& f = Open();
    ASSERT_TRUE(Probe(SetupPageId::CamColor)->AskSliderOf(0, 4, 0, 10));
    // Another page: the colour page goes first, then the pop-up, whose values reach no one.
    Click(*f.Menu(SetupMenuId::Display), 451);
    EXPECT_EQ(f.SliderPopup(), nullptr);
    EXPECT_TRUE(g_probe.sliders.empty());

    // Answers for no page, or without a choice, are dropped. (A page that is
    // gone reaches the window as null: the pop-ups hold it through a guarded
    // pointer, since a new page may well be made at the old one's address.)
    Click(*f.Menu(SetupMenuId::Display), 450);
    ProbePage* again = Probe(SetupPageId::CamColor);
    ASSERT_NE(again, nullptr);
    f.OnListPopupSelect(nullptr, 0, 1);
    f.OnListPopupSelect(again, 0, -1);
    f.OnSliderPopupResult(nullptr, 0, 1, 2, 3);
    EXPECT_TRUE(g_probe.lists.empty());
    EXPECT_TRUE(g_probe.sliders.empty());
    f.OnListPopupSelect(again, 5, 6);
    EXPECT_EQ(g_probe.lists.size(), 1u);

    // A page that closes while its list is open receives nothing from it.
    ASSERT_TRUE(again->AskListOf(0, {"A", "B"}));
    CSetupListPopupDlg* list = f.ListPopup();
    again->PostMessage(WM_CLOSE);
    Settle();
    EXPECT_EQ(f.Page(SetupPageId::CamColor), nullptr);
    ASSERT_EQ(f.ListPopup(), list) << "the page went alone";
    list->Choose(0);
    Settle();
    EXPECT_EQ(g_probe.lists.size(), 1u);
}

TEST_F(RemoteSetupTest, TheRecordersClockReachesTheDaylightSavingPageWhileItIsOpen)
{
    CRemoteSetupDlg& f = Open();
    EXPECT_EQ(f.GetDstPage(), static_cast<MessageTarget*>(&f));
    std::thread([&f] { f.GetDstPage()->PostMessage(WM_DVR_TIME, 1234, 0); }).join();
    Settle();
    EXPECT_TRUE(g_probe.clocks.empty()) << "no daylight-saving page yet";
    f.ShowDstPage();
    std::thread([&f] { f.GetDstPage()->PostMessage(WM_DVR_TIME, 5678, 0); }).join();
    Settle();
    EXPECT_EQ(g_probe.clocks, std::vector<std::uint32_t>{5678});
}

TEST_F(RemoteSetupTest, AudioInputsLimitOnlySubProductSix)
{
    CRemoteSetupDlg& f = Open();
    record.Set(setupdb::kAudioInputChannel, 0, 2);
    record.Set(setupdb::kAudioInputChannel, 1, 5);
    record.Set(setupdb::kAudioInputChannel, 2, 5);
    record.Set(setupdb::kAudioInputChannel, 3, 200);
    for (int ch = 0; ch < 16; ++ch)
        EXPECT_TRUE(f.HasAudioInput(ch)) << ch;
    client->m_bSubProduct6 = true;
    std::vector<int> with;
    for (int ch = 0; ch < 16; ++ch)
        if (f.HasAudioInput(ch))
            with.push_back(ch);
    EXPECT_EQ(with, (std::vector<int>{2, 5}));
}
