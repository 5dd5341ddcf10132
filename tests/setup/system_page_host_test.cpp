// What the System pages share: the host (record bytes, firmware, the
// connection's facts as a copy) and the frame asking a page before it goes.
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupPage.h"
#include "setup/system/SetupPageHost.h"

#include "net/NetClient.h"

#include <QCoreApplication>
#include <gtest/gtest.h>

#include <memory>

using namespace platform;

// With no connection, Read gives defaults: not connected, 16 channels and account 0. With a
// client, a channel_num of 4, 8 or 16 is kept, and each of 0, 17 and 255 reads as 16.
TEST(SetupPageHost, FactsAreACopyOfTheConnectionWithDefaultsWithoutOne)
{
    const SetupConnectionFacts none = SetupConnectionFacts::Read(nullptr);
    EXPECT_FALSE(none.connected);
    EXPECT_EQ(none.channels, 16);
    EXPECT_EQ(none.account, 0);

    CNetClient client(nullptr, nullptr);
    struct Case {
        int channelNum, channels;
    } cases[] = {{4, 4}, {8, 8}, {16, 16}, {0, 16}, {17, 16}, {255, 16}};
    for (const Case& c : cases) {
        client.m_hello.channel_num = std::uint8_t(c.channelNum);
        EXPECT_EQ(SetupConnectionFacts::Read(&client).channels, c.channels) << c.channelNum;
    }
    client.m_nAccount = 3;
    client.m_nFeatureA6 = 64;
    client.m_bFeatureB1 = true;
    client.m_hello.sub_product_num_major = 5;
    client.m_hello.sub_product_num_minor = 2;
    // Facts are read again after the client's fields are set. An m_nFeatureA6 of 64 counts as set,
    // and featureA0 stays false because nothing set it.
    const SetupConnectionFacts f = SetupConnectionFacts::Read(&client);
    EXPECT_TRUE(f.connected);
    EXPECT_EQ(f.account, 3);
    EXPECT_TRUE(f.featureA6);
    EXPECT_TRUE(f.featureB1);
    EXPECT_FALSE(f.featureA0);
    EXPECT_EQ(f.subMajor, 5);
    EXPECT_EQ(f.subMinor, 2);
}

TEST(SetupPageHost, TablesAndRecordBytesAreReadWithinTheirBounds)
{
    SetupConnectionFacts f;
    f.etcInfo[0] = 1;
    f.etcInfo[63] = 13;
    // Slot 1 names 16 bytes with no room for a zero; slot 63 is the last.
    std::memcpy(f.etcInfoEx.data() + 16, "ABCDEFGHIJKLMNOP", 16);
    // Slot 63 starts at 16 * 63 = 1008 and is the last 16-byte slot before 1024.
    std::memcpy(f.etcInfoEx.data() + 16 * 63, "KOREAN", 6);
    f.dstInfo.rules[99][0] = 9;
    EXPECT_EQ(f.LanguageMap(0), 1);
    EXPECT_EQ(f.LanguageMap(63), 13);
    // Indexes past either end of the 64-entry language table read as 0, not as an error.
    EXPECT_EQ(f.LanguageMap(64), 0);
    EXPECT_EQ(f.LanguageMap(-1), 0);
    // All 16 bytes of slot 1 are letters, yet the name keeps only the first 15, so the trailing P
    // is dropped.
    EXPECT_EQ(f.LanguageName(1), "ABCDEFGHIJKLMNO");
    EXPECT_EQ(f.LanguageName(63), "KOREAN");
    EXPECT_EQ(f.LanguageName(64), "");
    // Nothing was written at these offsets, so each reads empty; 3185 also leaves fewer than 16
    // bytes before 3200.
    EXPECT_EQ(f.EtcExName(1024, 0), "");
    EXPECT_EQ(f.EtcExName(3200 - 16, 0), "");
    EXPECT_EQ(f.EtcExName(3200 - 15, 0), "");
    // DstRule gives something testable for presence: index 99 is present, and 100 and -1 are
    // absent.
    ASSERT_TRUE(f.DstRule(99));
    EXPECT_EQ((*f.DstRule(99))[0], 9);
    EXPECT_FALSE(f.DstRule(100));
    EXPECT_FALSE(f.DstRule(-1));

    SetupDbRecord db;
    db.Data()[0] = 4;
    db.Data()[1] = 7;
    // The text callback only turns the id into its decimal string, so Text(5340) shows that
    // lookups go through it.
    SetupPageHost host(db, f, [](unsigned id) { return QString::number(id); });
    EXPECT_EQ(host.Text(5340), "5340");
    // Writable offsets run from 0 to 8175. Writes at 8176 or -1 are refused, and reading an offset
    // out of range gives 0.
    EXPECT_TRUE(host.SetByte(8175, 9));
    EXPECT_EQ(host.Byte(8175), 9);
    EXPECT_FALSE(host.SetByte(8176, 9));
    EXPECT_FALSE(host.SetByte(-1, 9));
    EXPECT_EQ(host.Byte(8176), 0);
    struct Gate {
        int major, minor;
        bool above;
    } gates[] = {{4, 6, true}, {4, 7, false}, {3, 9, true}, {5, 0, false}};
    for (const Gate& g : gates)
        EXPECT_EQ(host.FirmwareAbove(g.major, g.minor), g.above) << g.major << "." << g.minor;
}

namespace {

// Counts ConfirmOnLeave calls; each case resets it to zero.
int g_asked = 0;

const DialogTemplate kAskingTemplate{9002, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};

// A page that counts the frame's questions before it goes.
class AskingPage : public CSetupPage {
public:
    AskingPage() : CSetupPage(&kAskingTemplate, 1721) {}
    void ConfirmOnLeave() override { ++g_asked; }

protected:
    void SetupControls() override {}
};

} // namespace

TEST(SetupPageLeave, PageSwitchAndOkAskThePageCancelDoesNot)
{
    // The Ntp slot builds AskingPage for the length of this test. The saved maker is put back at
    // the end so other tests get the real page.
    const SetupPageFactory saved = ReplaceSetupPageMaker(SetupPageId::Ntp, &MakeSetupPage<AskingPage>);
    SetupDbRecord record;
    RemoteSetupEnv env;
    // The client is null, so the frame runs with default connection facts.
    env.client = [] { return static_cast<CNetClient*>(nullptr); };
    struct Case {
        const char* how;
        int asked;
    } cases[] = {{"switch", 1}, {"again", 0}, {"ok", 1}, {"cancel", 0}};
    for (const Case& c : cases) {
        g_asked = 0;
        // Each case gets a new frame, so a question from an earlier case cannot be counted in a
        // later one.
        auto frame = std::make_unique<CRemoteSetupDlg>(nullptr, &record, 255, env);
        frame->Create(nullptr);
        frame->ShowNtpPage();
        ASSERT_NE(frame->Page(SetupPageId::Ntp), nullptr);
        const std::string how = c.how;
        if (how == "switch")
            frame->ShowCovertPage();
        else if (how == "again")
            frame->ShowNtpPage();
        else
            frame->SendMessage(WM_COMMAND, MAKELONG(std::uint16_t(how == "ok" ? IDOK : IDCANCEL), BN_CLICKED));
        EXPECT_EQ(g_asked, c.asked) << c.how;
        frame->DestroyWindow();
        frame.reset();
        // Widgets whose deletion was deferred are removed before the next case builds its frame.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    ReplaceSetupPageMaker(SetupPageId::Ntp, saved);
}
