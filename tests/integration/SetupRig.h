#pragma once
// The main window logged in to the emulator with the program's own remote
// setup window: `operate` runs inside the window's modal loop, as an operator
// would work in it, and OpenSetup runs the Remote Setup command until the
// window has come and gone.
#include "ViewerRig.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/RemoteSetupOpen.h"
#include "setup/SetupCovertDlg.h"
#include "setup/SetupMenuDlg.h"

#include <QTimer>
#include <gtest/gtest.h>

#include <functional>

namespace viewertest {

inline constexpr int kRecordLength = 9000; // a tail of 824 bytes beyond what the client edits

struct SetupRig : ViewerRig {
    // `media`: a 16-channel recorder that streams pictures (for the editors over the live picture).
    static emu::EmulatorConfig Config(bool media)
    {
        emu::EmulatorConfig c = Quiet();
        c.setupRecordLength = kRecordLength;
        c.media = media;
        if (media)
            c.channels = 16;
        return c;
    }
    explicit SetupRig(bool media = false) : SetupRig(Config(media)) {}
    // A recorder of another configuration (start from Config(false)).
    explicit SetupRig(emu::EmulatorConfig config) : ViewerRig(config)
    {
        // The program's own window; `operate` runs inside its modal loop.
        env.windows.remoteSetup = [this](CViewerDlg& main, SetupDbRecord* record, unsigned char opacity) {
            auto window = MakeRemoteSetupWindow(main, record, opacity);
            ++opened;
            auto* w = static_cast<CRemoteSetupDlg*>(window.get());
            QTimer::singleShot(0, w, [this, w] {
                if (operate)
                    operate(*w);
                // A step that failed left the window open: it ends with
                // Cancel, so the test reports the failure instead of
                // waiting in the window's loop until it is killed.
                if (::testing::Test::HasFatalFailure())
                    Click(*w, platform::IDCANCEL);
            });
            return window;
        };
    }
    void Click(platform::Window& target, int id)
    {
        target.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
        QCoreApplication::sendPostedEvents();
    }
    CSetupCovertDlg* CovertPage(CRemoteSetupDlg& w)
    {
        Click(*w.Menu(SetupMenuId::Display), 451);
        return static_cast<CSetupCovertDlg*>(w.Page(SetupPageId::Covert));
    }
    // The remote setup command, then the UI runs until the window has come and gone.
    bool OpenSetup()
    {
        const int before = opened;
        viewer->SendMessage(platform::WM_COMMAND, platform::MAKELONG(CViewerDlg::IDC_RSETUP, platform::BN_CLICKED));
        return PumpUntil([&] { return opened > before && Client() && !Client()->m_bDbBusy; });
    }

    int opened = 0;
    std::function<void(CRemoteSetupDlg&)> operate;
};

} // namespace viewertest
