// The gallery's way through the remote setup window (tools/GallerySetupWalk.h)
// against the program's own tabs, menus and pages: on the emulator of each of
// the gallery's recorders, each page the walk opens comes with its own tab and
// menu button selected and alone, and together the recorders lead to every
// page the window has.
#include "SetupRig.h"
#include "tools/GallerySetupWalk.h"

#include "ui/PasswordDlg.h"

#include <set>

using namespace viewertest;
using namespace platform;

namespace {

emu::EmulatorConfig ConfigOf(const gallery::Recorder& r)
{
    emu::EmulatorConfig c = SetupRig::Config(false);
    c.subMajor = std::uint8_t(r.subMajor);
    c.subMinor = std::uint8_t(r.subMinor);
    c.setupFirmwareMajor = std::uint8_t(r.setupMajor);
    c.setupFirmwareMinor = std::uint8_t(r.setupMinor);
    c.channels = r.channels;
    return c;
}

} // namespace

TEST(GallerySetupWalk, ItsFirstRecorderIsTheEmulatorAsTheScriptStartsIt)
{
    const emu::EmulatorConfig defaults;
    const gallery::Recorder& first = gallery::Recorders().front();
    EXPECT_EQ(first.subMajor, defaults.subMajor);
    EXPECT_EQ(first.subMinor, defaults.subMinor);
    EXPECT_EQ(first.setupMajor, defaults.setupFirmwareMajor);
    EXPECT_EQ(first.setupMinor, defaults.setupFirmwareMinor);
    EXPECT_EQ(first.channels, defaults.channels);
}

TEST(GallerySetupWalk, ItReachesEveryPageThroughTheProgramsOwnTabsMenusAndButtons)
{
    std::set<SetupPageId> taken;
    std::set<std::string> names;
    for (const gallery::Recorder& r : gallery::Recorders()) {
        SCOPED_TRACE(r.what);
        SetupRig rig(ConfigOf(r));
        // Some recorders ask for the login password before the setup.
        rig.env.passwordDialog = [](CPasswordDlg& prompt) {
            prompt.m_strPassword = QStringLiteral("admin");
            return IDOK;
        };
        ASSERT_TRUE(rig.StartLive());
        const std::size_t before = taken.size();
        rig.operate = [&](CRemoteSetupDlg& w) {
            for (const gallery::SetupShot& shot : gallery::Shots(w.Product(), taken)) {
                SCOPED_TRACE(shot.name);
                if (!gallery::OpenShot(w, shot))
                    continue; // a button this recorder does not show: a later one may
                QCoreApplication::sendPostedEvents();
                for (int m = 0; m < kSetupMenuCount; ++m)
                    EXPECT_EQ(w.TabButton(SetupMenuId(m)).GetState(), SetupMenuId(m) == shot.menu ? 1 : 0);
                ASSERT_NE(w.Menu(shot.menu), nullptr);
                EXPECT_EQ(w.Menu(shot.menu)->SelectedId(), shot.menuButton);
                for (int i = 0; i < kSetupPageCount; ++i)
                    EXPECT_EQ(w.Page(SetupPageId(i)) != nullptr, SetupPageId(i) == shot.page) << i;
                EXPECT_TRUE(taken.insert(shot.page).second);
                EXPECT_TRUE(names.insert(shot.name).second);
            }
            rig.Click(w, IDCANCEL);
        };
        ASSERT_TRUE(rig.OpenSetup());
        // Each recorder is there for a page the ones before it do not lead to.
        EXPECT_GT(taken.size(), before);
    }
    for (int i = 0; i < kSetupPageCount; ++i)
        EXPECT_TRUE(!CRemoteSetupDlg::HasPage(SetupPageId(i)) || taken.count(SetupPageId(i)))
            << SetupPageInfo(SetupPageId(i)).className;
}
