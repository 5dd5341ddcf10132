#pragma once
// Which buttons the four menus of the remote setup window show, in which
// slot, with which caption and bitmap, and which page each opens: the menus'
// visibility table as a pure function of the recorder's product and firmware,
// tested without a window.
//
// Slot k of a menu is the rectangle (2, 1 + 40 k) of 170 x 35; shown buttons
// fill the slots from the top in the menu's order, hidden ones take none.
#include "platform/Types.h"
#include "setup/SetupPageTable.h"

#include <vector>

enum class SetupMenuId : int { Display = 0, Rec, System, Event, Count };
constexpr int kSetupMenuCount = int(SetupMenuId::Count);

// What the menus decide on.
struct SetupProduct {
    int subMajor = 0;         // sub_product_num_major of the login reply (0 without a connection)
    bool sub52 = false;       // the connection's Sub52 flag
    bool subProduct6 = false; // the frame's m_bSubProduct6
    int fwMajor = 0;          // record bytes 0 and 1
    int fwMinor = 0;
};

// Firmware above x.y: major above x, or major x and minor above y.
constexpr bool FirmwareAbove(int major, int minor, int x, int y)
{
    return major > x || (major == x && minor > y);
}

struct SetupMenuButton {
    int id;                        // control id, 450 upward
    unsigned caption;              // text id (0: the literal caption)
    const char* literal = nullptr; // the caption when there is no text id
    unsigned bitmap = 0;
    SetupPageId page = SetupPageId::Count;
    int slot = -1;                 // -1: hidden
};

constexpr int kSetupMenuFirstId = 450;
constexpr int kSetupMenuSlots = 10;

// Every button of a menu in the menu's order, shown ones with their slot.
std::vector<SetupMenuButton> SetupMenuButtons(SetupMenuId menu, const SetupProduct& product);
// The rectangle of slot k (menu client coordinates).
platform::Rect SetupMenuSlotRect(int slot);
