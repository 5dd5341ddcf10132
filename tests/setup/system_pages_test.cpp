// The System pages in their frame, offscreen: per-channel switches with the
// ticked-row rule, the daylight-saving question answered before OK turns the
// record, typing a new account (no password in any output), and the city
// clock with and without the time server's answer.
#include "setup/RemoteSetupDlg.h"
#include "setup/system/DstConfirmDlg.h"
#include "setup/system/SetupAccountDlg.h"
#include "setup/system/SetupDstDlg.h"
#include "setup/system/SetupNtpDlg.h"
#include "setup/system/SetupSwitchRowsDlg.h"
#include "setup/system/SetupCalendar.h"
#include "setup/system/CityTime.h"

#include "net/NetClient.h"
#include "platform/Resources.h"
#include "support/LoopbackTimeServer.h"
#include "ui/MessageDlg.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <memory>
#include <thread>

using namespace platform;

namespace {

// The fixture connects as a four-channel recorder and stores firmware 4.7 in record bytes 0 and 1.
// Open puts the record into host order before the frame is built. TearDown destroys the frame,
// flushes deferred deletes and clears the clock and time-server overrides, so no test leaks them
// into the next.
class SystemPagesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        client = std::make_unique<CNetClient>(nullptr, nullptr);
        client->m_hello.channel_num = 4;
        env.client = [this] { return client.get(); };
        record.Data()[0] = 4;
        record.Data()[1] = 7;
    }
    void TearDown() override
    {
        if (frame)
            frame->DestroyWindow();
        frame.reset();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CSetupDstDlg::SetClockForTests(nullptr);
        CSetupNtpDlg::SetEnvironmentForTests(std::nullopt);
    }
    CRemoteSetupDlg& Open()
    {
        // Turning to host order here is what lets a later OK be seen turning the record back to
        // network order.
        record.ToHostOrder();
        frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        return *frame;
    }
    template <class Page>
    Page* PageOf(SetupPageId slot)
    {
        return dynamic_cast<Page*>(frame->Page(slot));
    }
    // The id goes in the low word and the notification code in the high word. Posted events are
    // flushed afterwards so any queued effects land before the assertions.
    static void Command(Window& w, int id, int code = BN_CLICKED)
    {
        w.SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(id), std::uint16_t(code)));
        QCoreApplication::sendPostedEvents();
    }
    std::uint8_t At(int offset) const { return record.Data()[offset]; }

    std::unique_ptr<CNetClient> client;
    RemoteSetupEnv env;
    SetupDbRecord record;
    std::unique_ptr<CRemoteSetupDlg> frame;
};

} // namespace

TEST_F(SystemPagesTest, DeinterlaceRowsFollowATickedRow)
{
    Open().ShowDeinterlacePage();
    auto* page = PageOf<CSetupDeinterlaceDlg>(SetupPageId::Deinterlace);
    ASSERT_NE(page, nullptr);
    for (int row = 0; row < 16; ++row)
        EXPECT_EQ(page->OnButton(row).isVisibleTo(page), row < 4) << row;
    // Ticking all reaches only the four shown rows, so row 4 stays unticked.
    Command(*page, SetupChannelRows::IDC_ALL_CHECK);
    EXPECT_TRUE(page->Rows().IsTicked(3));
    EXPECT_FALSE(page->Rows().IsTicked(4));
    Command(*page, SetupChannelRows::IDC_RETURN_ALL);
    page->Rows().SetTicked(0, true);
    page->Rows().SetTicked(2, true);
    Command(*page, CSetupSwitchRowsDlg::IDC_ON0 + 1); // row 1 is not ticked
    // Bytes 4584 to 4587 hold one switch per channel. Row 1 is not ticked, so its On changes only
    // its own byte.
    EXPECT_EQ((std::vector<int>{At(4584), At(4585), At(4586), At(4587)}), (std::vector<int>{0, 1, 0, 0}));
    Command(*page, CSetupSwitchRowsDlg::IDC_ON0 + 0);
    // Row 0 is ticked, so its On also reaches row 2, the other ticked row. Row 1 keeps the 1 it
    // already had, and row 3 stays 0.
    EXPECT_EQ((std::vector<int>{At(4584), At(4585), At(4586), At(4587)}), (std::vector<int>{1, 1, 1, 0}));
    EXPECT_EQ(page->OnButton(2).GetState(), 1);
    EXPECT_EQ(page->OffButton(2).GetState(), 0);
    // Prev leads back to the Basic page.
    Command(*page, CSetupSwitchRowsDlg::IDC_PREV);
    EXPECT_NE(frame->Page(SetupPageId::Basic), nullptr);
}

TEST_F(SystemPagesTest, LiveChannelsChangeOnlyForTheFirstTwoAccounts)
{
    // The table at 6616 holds 16 bytes per account, so account 3, channel 1 is byte 6616 + 48 + 1.
    // Connected as account 2, the page cannot change it: Off leaves the byte at 1, and tick-all
    // ticks no row.
    client->m_nAccount = 2;
    record.Data()[6616 + 16 * 3 + 1] = 1;
    Open().ShowLiveChannelPage(3);
    auto* page = PageOf<CSetupLiveChannelDlg>(SetupPageId::LiveChannel);
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->OnButton(1).GetState(), 1);
    Command(*page, CSetupSwitchRowsDlg::IDC_OFF0 + 1);
    Command(*page, SetupChannelRows::IDC_ALL_CHECK);
    EXPECT_EQ(At(6616 + 48 + 1), 1);
    EXPECT_FALSE(page->Rows().IsTicked(0));

    client->m_nAccount = 0;
    // Going to Basic and back builds the page again, so it reads the account afresh, now 0.
    frame->ShowBasicPage();
    frame->ShowLiveChannelPage(3);
    page = PageOf<CSetupLiveChannelDlg>(SetupPageId::LiveChannel);
    ASSERT_NE(page, nullptr);
    Command(*page, SetupChannelRows::IDC_ALL_CHECK);
    Command(*page, CSetupSwitchRowsDlg::IDC_ON0 + 3);
    // Tick-all followed by On for row 3 sets all four channels of account 3 to 1. Byte 4 of that
    // block and the block of account 2 (at 6616 + 32) stay 0.
    for (int ch = 0; ch < 4; ++ch)
        EXPECT_EQ(At(6616 + 48 + ch), 1) << ch;
    EXPECT_EQ(At(6616 + 48 + 4), 0) << "not a channel of this recorder";
    EXPECT_EQ(At(6616 + 32), 0) << "another account";
    // Prev returns to the accounts page on the same account.
    Command(*page, CSetupSwitchRowsDlg::IDC_PREV);
    auto* accounts = PageOf<CSetupAccountDlg>(SetupPageId::Account);
    ASSERT_NE(accounts, nullptr);
    // The accounts page opens on account 3, the account whose channels were being edited.
    EXPECT_EQ(accounts->Model().Shown(), 3);
}

TEST_F(SystemPagesTest, TheDaylightSavingAnswerIsInTheRecordBeforeOkTurnsIt)
{
    // The recorder's clock 40 minutes before this year's end of daylight saving.
    std::time_t now = std::time(nullptr);
    // The clock is pinned 40 minutes before the end time built here, and tickMs stays at 0, so the
    // page sees the switch as imminent.
    const int year = setupcal::LocalYear(now);
    const std::time_t end = setupcal::LocalToTime(year, 9, 27, 3, 0, 0);
    CSetupDstDlg::SetClockForTests([end] {
        DstPageModel::Clock c;
        c.now = [end] { return end - 40 * 60; };
        c.tickMs = [] { return std::uint32_t(0); };
        return c;
    });
    // The daylight-saving bytes are seeded directly; byte 3220 starts at 7 so any rewrite of it
    // shows.
    const std::pair<int, int> bytes[] = {{3204, 1}, {3205, 1}, {3206, 2}, {3209, 0}, {3212, 9},
                                         {3215, 26}, {3216, 3}, {3217, 0}, {3218, 1}, {3220, 7}};
    for (auto [o, v] : bytes)
        record.Data()[o] = std::uint8_t(v);
    Open().ShowDstPage();
    auto* page = PageOf<CSetupDstDlg>(SetupPageId::Dst);
    ASSERT_NE(page, nullptr);
    EXPECT_FALSE(page->WeekRuleButton().GetState() == 1);

    // Leaving without a choice asks nothing.
    frame->ShowBasicPage();
    // Leaving unchanged keeps byte 3220 at 7, so nothing was written on the way out.
    EXPECT_EQ(At(3220), 7);
    frame->ShowDstPage();
    page = PageOf<CSetupDstDlg>(SetupPageId::Dst);
    ASSERT_NE(page, nullptr);
    // The slider result sets row 4 to 2 hours 30 minutes, which the value label shows as "02 :
    // 30".
    frame->OnSliderPopupResult(page, 4, 2, 30, 0);
    EXPECT_EQ(page->Value(4).GetWindowText(), "02 : 30");

    int asked = 0;
    // The OK command runs the confirmation box modally inside SendMessage. This zero-delay timer
    // therefore fires in the box's own event loop, finds the modal box, counts it and answers OK.
    QTimer::singleShot(0, [&asked] {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* box = dynamic_cast<CDstConfirmDlg*>(w); box && box->IsModal()) {
                ++asked;
                box->EndDialog(IDOK);
            }
    });
    Command(*frame, IDOK);
    EXPECT_EQ(asked, 1);
    // After OK the record is in network order. Its bytes already hold the answer: 3220 changed
    // from 7 to 1, and 3210 holds 2.
    EXPECT_EQ(record.GetOrder(), SetupDbRecord::Order::Network);
    EXPECT_EQ(At(3220), 1);
    EXPECT_EQ(At(3210), 2);
}

TEST(DstConfirmBox, TheQuestionOverItsSkinWithOkAndCancelInPlace)
{
    Window owner;
    // The owner takes the frame's size. For the 618 by 546 in the expected values, the 308 by 136
    // box is centred at 100 + 155 = 255 and 80 + 205 = 285.
    owner.setGeometry(100, 80, CRemoteSetupDlg::kWidth, CRemoteSetupDlg::kHeight);
    const QString question = Resources::Instance().LoadString(5503);
    const int width = CMessageDlg::MeasureLineWidth(question);
    ASSERT_GT(width, 0);
    // Return ends the box with IDOK and Escape ends it with IDCANCEL; each key gets a fresh box.
    for (auto [key, answer] : {std::pair{Qt::Key_Return, IDOK}, std::pair{Qt::Key_Escape, IDCANCEL}}) {
        CDstConfirmDlg box(&owner, 255);
        QRect window, text, ok, cancel;
        QString shown;
        // The timer fires inside DoModal's loop, so the geometry is read while the box is shown.
        // The key press is then what ends DoModal.
        QTimer::singleShot(0, [&, key = key] {
            window = box.geometry();
            text = box.TextLabel().geometry();
            shown = box.TextLabel().GetWindowText();
            ok = box.OkButton().geometry();
            cancel = box.CancelButton().geometry();
            QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier);
            QApplication::sendEvent(&box, &press);
        });
        EXPECT_EQ(box.DoModal(), answer);
        EXPECT_EQ(window, QRect(100 + (618 - 308) / 2, 80 + (546 - 136) / 2, 308, 136)) << "centred over its owner";
        EXPECT_EQ(shown, question);
        // The label is as wide as the measured text and centred on 309. For example, a width of
        // 201 gives x = 54, at y 45 with height 20.
        EXPECT_EQ(text, QRect((309 - width) / 2, 45, width, 20)) << "as wide as the text measures, and a fifth more";
        EXPECT_TRUE(QRect(0, 0, 308, 136).contains(text)) << "the question fits its box";
        // OK and Cancel are both 100 by 27 at y 103; Cancel starts 8 pixels after OK ends.
        EXPECT_EQ(ok, QRect(50, 103, 100, 27));
        EXPECT_EQ(cancel, QRect(158, 103, 100, 27));
    }
}

TEST_F(SystemPagesTest, ANewAccountIsTypedInCapitalsAndItsPasswordAppearsInNoOutput)
{
    // Account 2's name is at 5696 + 64.
    std::memcpy(record.Data() + 5696 + 32 * 2, "OLD", 3);
    std::vector<QString> messages;
    // A Qt message handler must be a plain function pointer, so the capture-less lambda reaches
    // the message list through this static pointer.
    static std::vector<QString>* sink = nullptr;
    sink = &messages;
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString& m) { sink->push_back(m); });
    // Stdout and stderr are captured for the whole page session, so any place that prints the
    // password is caught.
    testing::internal::CaptureStderr();
    testing::internal::CaptureStdout();

    Open().ShowAccountPage(0, 0);
    auto* page = PageOf<CSetupAccountDlg>(SetupPageId::Account);
    ASSERT_NE(page, nullptr);
    for (int t = 0; t < 3; ++t)
        EXPECT_FALSE(page->Tab(t).isVisibleTo(page)) << "no tabs at firmware 4.7";
    EXPECT_FALSE(page->AddButton().IsButtonEnabled());
    // Choosing account 2 from the account list shows its stored name "OLD".
    frame->OnListPopupSelect(page, AccountPageModel::ROW_ACCOUNT, 2);
    EXPECT_EQ(page->Model().Shown(), 2);
    EXPECT_EQ(page->Label(CSetupAccountDlg::IDC_NAME_VALUE).GetWindowText(), "OLD");
    Command(*page, CSetupAccountDlg::IDC_NAME_VALUE, STN_CLICKED);
    ASSERT_NE(frame->ListPopup(), nullptr);
    // Clicking the name label opens a list popup. Its first entry enables the name editor,
    // prefilled with the current name.
    frame->OnListPopupSelect(page, AccountPageModel::ROW_NAME, 0);
    EXPECT_TRUE(page->EditField(CSetupAccountDlg::IDC_NAME_EDIT).IsWindowEnabled());
    EXPECT_EQ(page->EditField(CSetupAccountDlg::IDC_NAME_EDIT).GetWindowText(), "OLD");
    page->EditField(CSetupAccountDlg::IDC_NAME_EDIT).SetWindowText("ann");
    // Lowercase typing is shown in capitals.
    EXPECT_EQ(page->EditField(CSetupAccountDlg::IDC_NAME_EDIT).GetWindowText(), "ANN");
    page->EditField(CSetupAccountDlg::IDC_PASSWORD).SetWindowText("4321");
    // Add stays disabled until the confirmation matches the password.
    EXPECT_FALSE(page->AddButton().IsButtonEnabled());
    page->EditField(CSetupAccountDlg::IDC_CONFIRM).SetWindowText("4321");
    EXPECT_TRUE(page->AddButton().IsButtonEnabled());
    EXPECT_EQ(page->EditField(CSetupAccountDlg::IDC_PASSWORD).LineEdit()->echoMode(), QLineEdit::Password);
    Command(*page, CSetupAccountDlg::IDC_ADD);
    EXPECT_EQ(page->Label(CSetupAccountDlg::IDC_NAME_VALUE).GetWindowText(), "ANN");
    EXPECT_FALSE(page->AddButton().IsButtonEnabled());
    // After Add, the label shows the new name, Add is disabled again and the password field is
    // cleared.
    EXPECT_EQ(page->EditField(CSetupAccountDlg::IDC_PASSWORD).GetWindowText(), "");
    // The password is stored as a zero-terminated string in account 2's field at 5952 + 64.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(record.Data() + 5952 + 64)), "4321");
    // OK also runs under capture, so the save path is checked for leaks too.
    Command(*frame, IDOK);

    // Output is collected before the previous handler returns, so every message from the session
    // was recorded.
    const std::string out = testing::internal::GetCapturedStdout() + testing::internal::GetCapturedStderr();
    qInstallMessageHandler(previous);
    EXPECT_EQ(out.find("4321"), std::string::npos);
    for (const QString& m : messages)
        EXPECT_FALSE(m.contains("4321")) << m.toStdString();
}

TEST_F(SystemPagesTest, TheCityClockStartsOnThePcAndTakesTheServersAnswer)
{
    std::int64_t utc = 1700000000;
    std::uint32_t tick = 5000;
    // The reply carries NTP seconds: 2208988800 moves the Unix time 1600000000 onto the NTP epoch
    // of 1900. The server holds its answer until Release.
    LoopbackTimeServer server({LoopbackTimeServer::Reply(2208988800u + 1600000000u)}, false, true);
    CSetupNtpDlg::Environment e;
    e.utcNow = [&utc] { return utc; };
    e.tickMs = [&tick] { return tick; };
    e.query.hosts = {"here:" + std::to_string(server.Port())};
    // Only the host "here" resolves, and it resolves to loopback; any other name fails.
    e.query.resolve = [](const std::string& host) -> std::optional<in_addr> {
        if (host != "here")
            return std::nullopt;
        in_addr a{};
        a.s_addr = htonl(INADDR_LOOPBACK);
        return a;
    };
    e.query.receiveLimitMs = 60000; // the answer comes when the test releases it
    CSetupNtpDlg::SetEnvironmentForTests(e);
    record.Data()[4140] = 2; // UTC + 1
    record.Data()[4141] = 1;
    Open().ShowNtpPage();
    auto* page = PageOf<CSetupNtpDlg>(SetupPageId::Ntp);
    ASSERT_NE(page, nullptr);
    EXPECT_TRUE(page->CityTab().IsButtonEnabled());
    Command(*page, CSetupNtpDlg::IDC_CITY_TAB);
    EXPECT_EQ(page->CurrentTab(), 1);
    const auto text = [&](std::int64_t t) { return QString::fromStdString(citytime::Format(t, 0)); };
    // Before the server answers, the clock starts from the PC's 1700000000 plus the 3600-second
    // offset of UTC + 1.
    EXPECT_EQ(page->Label(CSetupNtpDlg::IDC_CLOCK).GetWindowText(), text(1700000000 + 3600));

    // The clock advances only on whole seconds: 999 ms leaves it unchanged, and the 1000th moves
    // it to +3601.
    tick += 999;
    page->OnClockTick();
    EXPECT_EQ(page->CityNow(), 1700000000 + 3600) << "not a whole second yet";
    tick += 1;
    page->OnClockTick();
    EXPECT_EQ(page->Label(CSetupNtpDlg::IDC_CLOCK).GetWindowText(), text(1700000000 + 3601));

    // Once the answer is released, events are pumped for up to 60 seconds until the page adopts
    // 1600000000 + 3600 from the server.
    server.Release();
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (page->CityNow() != 1600000000 + 3600 && std::chrono::steady_clock::now() < until) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_EQ(page->CityNow(), 1600000000 + 3600);
    EXPECT_EQ(page->Label(CSetupNtpDlg::IDC_CLOCK).GetWindowText(), text(1600000000 + 3600));

    // Synchronisation off closes the City tab; city 0 stops the clock.
    frame->OnListPopupSelect(page, NtpPageModel::ROW_CITY, 0);
    EXPECT_EQ(page->Label(CSetupNtpDlg::IDC_CLOCK).GetWindowText(), "");
    frame->OnListPopupSelect(page, NtpPageModel::ROW_SYNC, 0);
    EXPECT_FALSE(page->CityTab().IsButtonEnabled());
}
