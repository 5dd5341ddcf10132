/*
 * Looks up a page button in the link table and opens the target page through the frame, passing
 * the account and kind the link calls for.
 */
#include "setup/system/SetupNavigation.h"

#include "setup/RemoteSetupDlg.h"

namespace {

using A = SetupLinkArgs;
using S = SetupPageId;

// Button ids as the pages' templates have them.
constexpr SetupPageLink kLinks[] = {
    {S::Basic, 483, S::Deinterlace, A::None},
    {S::Deinterlace, 482, S::Basic, A::None},
    {S::Account, 480, S::LiveChannel, A::Account},
    {S::LiveChannel, 482, S::Account, A::AccountOfLiveView},
    {S::PtzCamera, 482, S::PtzSpeed, A::None},
    {S::PtzCamera, 483, S::Serial, A::None},
    {S::PtzSpeed, 482, S::PtzCamera, A::None},
    {S::PtzSpeed, 483, S::Serial, A::None},
    {S::PtzController, 483, S::Serial, A::None},
    {S::Serial, 480, S::PtzCamera, A::None},
    {S::Serial, 481, S::PtzController, A::None},
};

} // namespace

const SetupPageLink* FindSetupPageLink(SetupPageId from, int button)
{
    // The table is scanned in order and the first matching page and button pair wins.
    for (const SetupPageLink& link : kLinks)
        if (link.from == from && link.button == button)
            return &link;
    return nullptr;
}

bool NavigateSetupPage(CRemoteSetupDlg& frame, SetupPageId from, int button, int account)
{
    const SetupPageLink* link = FindSetupPageLink(from, button);
    if (!link)
        return false;
    SetupPageArgs args;
    if (link->args != A::None)
        args.account = account;
    if (link->args == A::AccountOfLiveView)
        args.kind = 1;
    // ShowPage replaces the calling page, so the handler must touch no member of that page after
    // this returns.
    frame.ShowPage(link->to, args);
    return true;
}
