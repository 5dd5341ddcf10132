#pragma once
// The links between the System pages of the remote setup window, in one
// table: which button of which page opens which page, with which arguments.
// The System menu's own buttons open the pages directly (SetupMenuLayout.h);
// these are the buttons on the pages themselves:
//
//   basic        Deinterlace -> deinterlace     deinterlace  Prev -> basic
//   accounts     Live CH     -> live channels of the account shown
//   live chans.  Prev        -> accounts (kind 1) on that same account
//   PTZ camera   Next -> speeds, Up -> serial   speeds       Prev -> PTZ camera, Up -> serial
//   controller   Up -> serial                   serial       480 -> PTZ camera, 481 -> controller
//
// A page's handler for such a button calls NavigateSetupPage; the frame's
// show method then destroys the page (its window goes after the handler
// returns) and opens the target. UI thread only.
#include "setup/SetupPageTable.h"

class CRemoteSetupDlg;

enum class SetupLinkArgs {
    None,
    Account,           // the account the page shows
    AccountOfLiveView, // kind 1 with the account the page shows
};

struct SetupPageLink {
    SetupPageId from;
    int button;
    SetupPageId to;
    SetupLinkArgs args;
};

// The link of a page's button, or null.
const SetupPageLink* FindSetupPageLink(SetupPageId from, int button);
// Follows the link of `from`'s `button` (with the account `from` shows, where
// the link takes one). False when the button has no link.
bool NavigateSetupPage(CRemoteSetupDlg& frame, SetupPageId from, int button, int account = 0);
