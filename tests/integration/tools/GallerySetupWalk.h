#pragma once
// The remote setup part of the gallery (kelm-gallery-scene), shared with the
// test that keeps it true (gallery_setup_walk_test.cpp): the recorders the
// gallery connects to, and the way an operator reaches each page of the
// remote setup window on them. A page of a menu is reached through its tab
// and its menu button; a page that another page opens, through the tab, the
// menu button of that other page and that page's own button. So every
// picture shows the tab and the menu button the program shows with the page.
//
// Which pages a recorder offers depends on its product and firmware: each
// page is pictured on the first recorder of the list that offers the way to
// it, and each recorder after the first is there for pages the ones before
// it do not offer.
#include "platform/Window.h"
#include "setup/RecGridPage.h"
#include "setup/RecSettingDlg.h"
#include "setup/RemoteSetupDlg.h"
#include "setup/SetupEmailDlg.h"
#include "setup/SetupEventActionDlg.h"
#include "setup/SetupMenuDlg.h"
#include "setup/SetupMenuLayout.h"
#include "setup/SetupPage.h"
#include "setup/SetupPageTable.h"
#include "setup/system/SetupAccountDlg.h"
#include "setup/system/SetupBasicDlg.h"
#include "setup/system/SetupPtzDevicePage.h"

#include <set>
#include <string>
#include <vector>

namespace gallery {

// A recorder of the walk, as the emulator is started for it.
struct Recorder {
    const char* what; // for the gallery's messages and the address book
    int subMajor, subMinor;     // the sub-product of the login reply
    int setupMajor, setupMinor; // the firmware version the configuration record gives
    int channels;
};

// The first is the emulator as scripts/screenshot starts it (the emulator's
// defaults); the gallery starts the others itself.
inline const std::vector<Recorder>& Recorders()
{
    static const std::vector<Recorder> recorders = {
        {"Loopback recorder", 1, 0, 4, 7, 16},
        // The live channel, e-mail schedule and attached channel pages.
        {"Loopback recorder, firmware 5.0", 1, 0, 5, 0, 16},
        // The camera information page and the audio input map.
        {"Loopback recorder, sub-product 6", 6, 0, 4, 7, 16},
        // The serial port page, in place of the two PTZ pages.
        {"Loopback recorder, sub-product 5.2", 5, 2, 4, 7, 4},
    };
    return recorders;
}

// kelm-recorder-emu's options for a recorder, besides the port.
inline std::vector<std::string> EmulatorArgs(const Recorder& r)
{
    return {"--sub-product", std::to_string(r.subMajor) + "." + std::to_string(r.subMinor),
            "--setup-firmware", std::to_string(r.setupMajor) + "." + std::to_string(r.setupMinor),
            "--channels", std::to_string(r.channels)};
}

// A page that another page opens, with that page and its button.
struct PageLink {
    SetupPageId page;
    SetupPageId from;
    int button;
};

inline const std::vector<PageLink>& PageLinks()
{
    using S = SetupPageId;
    static const std::vector<PageLink> links = {
        {S::RegionRect, S::RecSetting, CRecSettingDlg::IDC_REGION},
        {S::AudioInputMap, S::RecSetting, CRecSettingDlg::IDC_AUDIO_CONFIG},
        {S::AlarmPreset, S::RecAlarm, CRecGridPage::IDC_PAGE_BUTTON},
        {S::MotionArea, S::RecMotion, CRecGridPage::IDC_PAGE_BUTTON},
        {S::WeekSchedule, S::RecSchedule, CRecGridPage::IDC_PAGE_BUTTON},
        {S::Deinterlace, S::Basic, CSetupBasicDlg::IDC_DEINTERLACE},
        {S::LiveChannel, S::Account, CSetupAccountDlg::IDC_LIVE_CH},
        {S::PtzSpeed, S::PtzCamera, CSetupPtzDevicePage::IDC_NEXT},
        {S::EmailSchedule, S::Email, CSetupEmailDlg::IDC_CHANGE},
        {S::AttachChannel, S::EventAction1, CSetupEventActionDlg::IDC_ATTACH},
    };
    return links;
}

// "CSetupPtzControllerDlg" -> "ptz-controller", "CRecMode0Dlg" -> "rec-mode0".
inline std::string PageName(const char* className)
{
    std::string s = className;
    if (s.rfind("CSetup", 0) == 0)
        s = s.substr(6);
    else if (s.rfind('C', 0) == 0)
        s = s.substr(1);
    if (s.size() > 3 && s.compare(s.size() - 3, 3, "Dlg") == 0)
        s.resize(s.size() - 3);
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c >= 'A' && c <= 'Z') {
            if (i > 0)
                out += '-';
            out += char(c - 'A' + 'a');
        } else {
            out += c;
        }
    }
    return out;
}

// One picture: the tab, the menu's button, and on the page that button opens
// (`from`) the button that opens `page` (0: the picture is of `from`).
struct SetupShot {
    std::string name;
    SetupMenuId menu;
    int menuButton;
    SetupPageId from;
    int pageButton;
    SetupPageId page;
};

// The pictures the menus of a recorder of `product` lead to, leaving out the
// pages in `taken`: every page of the four menus in menu order, then the pages
// that those pages open. Whether a page shows the button to another is only
// known once it is open (OpenShot).
inline std::vector<SetupShot> Shots(const SetupProduct& product, const std::set<SetupPageId>& taken)
{
    static const char* const kMenuNames[kSetupMenuCount] = {"display", "rec", "system", "event"};
    std::vector<SetupShot> shots;
    std::set<SetupPageId> seen = taken;
    for (int m = 0; m < kSetupMenuCount; ++m)
        for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId(m), product)) {
            if (b.slot < 0 || !CRemoteSetupDlg::HasPage(b.page) || !seen.insert(b.page).second)
                continue;
            shots.push_back({std::string("remote-setup-") + kMenuNames[m] + "-" +
                                 PageName(SetupPageInfo(b.page).className),
                             SetupMenuId(m), b.id, b.page, 0, b.page});
        }
    for (const PageLink& link : PageLinks()) {
        if (!CRemoteSetupDlg::HasPage(link.page) || seen.count(link.page))
            continue;
        for (int m = 0; m < kSetupMenuCount; ++m)
            for (const SetupMenuButton& b : SetupMenuButtons(SetupMenuId(m), product))
                if (b.slot >= 0 && b.page == link.from && seen.insert(link.page).second)
                    shots.push_back({"remote-setup-page-" + PageName(SetupPageInfo(link.page).className),
                                     SetupMenuId(m), b.id, link.from, link.button, link.page});
    }
    return shots;
}

inline void Press(platform::Window& target, int id)
{
    target.SendMessage(platform::WM_COMMAND, platform::MAKELONG(std::uint16_t(id), platform::BN_CLICKED));
}

// Presses the shot's tab, its menu button and the button on the page that
// opens, each only while it is shown, as an operator would. True when the
// shot's page is open.
inline bool OpenShot(CRemoteSetupDlg& w, const SetupShot& shot)
{
    Press(w, CRemoteSetupDlg::IDC_TAB_DISPLAY + int(shot.menu));
    CSetupMenuDlg* menu = w.Menu(shot.menu);
    QWidget* menuButton = menu ? menu->Button(shot.menuButton) : nullptr;
    if (!menuButton || !menuButton->isVisibleTo(menu))
        return false;
    Press(*menu, shot.menuButton);
    CSetupPage* from = w.Page(shot.from);
    if (!from || !shot.pageButton)
        return from != nullptr;
    QWidget* pageButton = from->GetDlgItem(shot.pageButton);
    if (!pageButton || !pageButton->isVisibleTo(from))
        return false;
    Press(*from, shot.pageButton);
    return w.Page(shot.page) != nullptr;
}

} // namespace gallery
