// The remote setup pages end to end, as an operator uses them: a camera
// renamed, an event action set, a test mail sent with an e-mail string edited
// but not yet saved, OK; the recorder keeps exactly those edits and the next
// opening shows them. A refused test mail shows the refusal notice.
#include "SetupRig.h"

#include "setup/SetupCamNameDlg.h"
#include "setup/SetupEmailDlg.h"
#include "setup/SetupEventActionDlg.h"
#include "setup/SetupMenuDlg.h"

#include <QKeyEvent>
#include <QLineEdit>

#include <cstring>

using namespace viewertest;

namespace {

constexpr int kNameSlot = 88;          // channel 1's name
constexpr int kMailString2 = 3512 + 128;
constexpr int kEventAction1Kind1 = 4028;

// Replaces an edit's text by typing, as an operator does.
void TypeOver(platform::Edit& edit, const QString& text)
{
    edit.SetSel(0, -1);
    for (QChar c : text) {
        const int key = c.isLetter() ? Qt::Key_A + (c.toUpper().unicode() - 'A') : int(c.unicode());
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(c));
        QCoreApplication::sendEvent(edit.LineEdit(), &press);
    }
}

template <class Page>
Page* OpenFromMenu(SetupRig& rig, CRemoteSetupDlg& w, int tab, SetupMenuId menu, int button, SetupPageId slot)
{
    rig.Click(w, tab);
    rig.Click(*w.Menu(menu), button);
    return dynamic_cast<Page*>(w.Page(slot));
}

} // namespace

TEST(SetupPagesOnTheWire, EditsTestMailAndOk)
{
    SetupRig rig;
    ASSERT_TRUE(rig.StartLive());
    const std::vector<std::uint8_t> seeded = rig.emulator.SetupRecord();
    ASSERT_GT(seeded.size(), std::size_t(SetupDbRecord::kSize));

    // Event kind 1 of the first action turned the other way.
    const int kind1 = seeded[kEventAction1Kind1] == 1 ? 0 : 1;
    rig.operate = [&](CRemoteSetupDlg& w) {
        auto* names = OpenFromMenu<CSetupCamNameDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_DISPLAY, SetupMenuId::Display,
                                                     452, SetupPageId::CamName);
        ASSERT_NE(names, nullptr);
        TypeOver(names->NameEdit(0), "Gate");

        auto* email = OpenFromMenu<CSetupEmailDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_EVENT, SetupMenuId::Event, 450,
                                                   SetupPageId::Email);
        ASSERT_NE(email, nullptr);
        TypeOver(email->StringEdit(1), "ops@site");
        rig.Click(*email, CSetupEmailDlg::IDC_TEST_MAIL);
        ASSERT_TRUE(rig.WaitReceived(SEND_TEST_MAIL_REQ, 1));

        auto* action = OpenFromMenu<CSetupEventActionDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_EVENT, SetupMenuId::Event,
                                                          451, SetupPageId::EventAction1);
        ASSERT_NE(action, nullptr);
        rig.Click(*action, kind1 == 1 ? CSetupEventActionDlg::IDC_YES0 : CSetupEventActionDlg::IDC_NO0);
        rig.Click(w, platform::IDOK);
    };
    ASSERT_TRUE(rig.OpenSetup());

    // The test mail carried the string as edited, before OK.
    const auto mails = rig.Payloads(SEND_TEST_MAIL_REQ);
    ASSERT_EQ(mails.size(), 1u);
    ASSERT_EQ(mails[0].size(), 516u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(mails[0].data()) + 128), "ops@site");
    EXPECT_TRUE(std::equal(mails[0].begin(), mails[0].begin() + 128, seeded.begin() + 3512));

    // The recorder keeps exactly the three edits.
    ASSERT_TRUE(rig.WaitReceived(DB_UPDATE_REQ, 1));
    std::vector<std::uint8_t> expected = seeded;
    std::memcpy(expected.data() + kNameSlot, "Gate", 5);
    std::memcpy(expected.data() + kMailString2, "ops@site", 9);
    expected[kEventAction1Kind1] = std::uint8_t(kind1);
    ASSERT_TRUE(PumpUntil([&] { return rig.emulator.SetupRecord() == expected; }));

    ASSERT_TRUE(PumpUntil([&] { return !rig.notices.empty(); })) << "the saved notice";

    // Reopened: the edits show. A refused test mail shows the refusal notice.
    rig.emulator.RefuseRequests(SEND_TEST_MAIL_REQ, 1);
    rig.notices.clear();
    bool shown = false;
    rig.operate = [&](CRemoteSetupDlg& w) {
        auto* names = OpenFromMenu<CSetupCamNameDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_DISPLAY, SetupMenuId::Display,
                                                     452, SetupPageId::CamName);
        ASSERT_NE(names, nullptr);
        auto* email = OpenFromMenu<CSetupEmailDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_EVENT, SetupMenuId::Event, 450,
                                                   SetupPageId::Email);
        ASSERT_NE(email, nullptr);
        shown = names->NameEdit(0).GetWindowText() == "Gate" && email->StringEdit(1).GetWindowText() == "ops@site";
        rig.Click(*email, CSetupEmailDlg::IDC_TEST_MAIL);
        ASSERT_TRUE(PumpUntil([&] { return !rig.notices.empty(); }));
        auto* action = OpenFromMenu<CSetupEventActionDlg>(rig, w, CRemoteSetupDlg::IDC_TAB_EVENT, SetupMenuId::Event,
                                                          451, SetupPageId::EventAction1);
        ASSERT_NE(action, nullptr);
        shown = shown && action->YesButton(0).GetState() == kind1;
        rig.Click(w, platform::IDCANCEL);
    };
    ASSERT_TRUE(rig.OpenSetup());
    EXPECT_TRUE(shown);
    ASSERT_FALSE(rig.notices.empty());
    EXPECT_EQ(rig.notices[0], platform::Resources::Instance().LoadString(5083).toStdString());
    EXPECT_EQ(rig.emulator.CountReceived(SEND_TEST_MAIL_REQ), 2);
    EXPECT_TRUE(rig.Client()->m_bLoggedIn.load()) << "the connection stays";
}
