#pragma once
// The pages of the remote setup window, one slot each, and the one table that
// says how each is made: its template and the function that makes it.
//
// A page class of the remote setup joins by putting its maker into its row of
// the table (SetupPageTable.cpp): `&MakeSetupPage<CSetupCovertDlg>` in place of
// nullptr. Until then its slot has no maker, the window's show method for it
// does nothing and the menu button that opens it does nothing either.
//
// What a page gets besides its frame (SetupPageArgs) is fixed per slot: the
// account page takes a kind and an account, the live channel page an
// account, the e-mail schedule page the e-mail mode; the others nothing.
//
// UI thread only.
#include <array>
#include <cstddef>

class CSetupPage;

enum class SetupPageId : int {
    // Display menu.
    CamColor,
    Covert,
    CamName,
    Spot,
    Osd,
    CamInfo,
    // Rec menu and its sub-pages.
    RecSetting,
    RecMode0,
    RecAlarm,
    RecMotion,
    RecSchedule,
    RecMode5,
    RecModeSlot,
    MotionArea,
    RegionRect,
    WeekSchedule,
    AlarmPreset,
    AudioInputMap,
    // System menu and its sub-pages.
    Basic,
    Account,
    LiveChannel,
    Sensor,
    AutoDelete,
    PtzCamera,
    PtzSpeed,
    PtzController,
    Dst,
    Ntp,
    Deinterlace,
    Smart,
    Etc,
    Serial,
    // Event menu and its sub-pages.
    Email,
    EmailSchedule,
    EventAction1,
    AttachChannel,
    EventAction2,
    EventAction3,
    Count,
};

constexpr int kSetupPageCount = int(SetupPageId::Count);

// What a page's Create takes besides the frame.
enum class SetupPageArgKind {
    FrameOnly,
    KindAndAccount, // the account page: kind 0 from the menu, 1 (with the account shown) from the live channel page
    Account,        // the live channel page: the account it edits
    EmailMode,      // the e-mail schedule page: record byte 4024 when it opens
};

struct SetupPageArgs {
    int kind = 0;
    int account = 0;
    int emailMode = 0;
};

using SetupPageFactory = CSetupPage* (*)();

template <class Page>
CSetupPage* MakeSetupPage()
{
    return new Page();
}

struct SetupPageEntry {
    SetupPageId slot;
    int templateId;
    const char* className;
    SetupPageArgKind args;
    SetupPageFactory make; // null while the page is not built
};

// The table's row of a slot (every slot has one).
const SetupPageEntry& SetupPageInfo(SetupPageId slot);
// The maker of a slot now: the table's, or one put in its place.
SetupPageFactory SetupPageMaker(SetupPageId slot);
// Puts another maker in a slot's place (null: none) and returns the one it
// replaces. For tests that need a page the table does not make yet.
SetupPageFactory ReplaceSetupPageMaker(SetupPageId slot, SetupPageFactory make);
