/*
 * Gives each setup menu its list of buttons for a product, plus the rectangle of each slot. Every
 * list names the same ids in the same order whatever the product. The product decides only slots,
 * some captions and some pages. A button given no slot here keeps its default, and the menu hides
 * any button whose slot is negative.
 */
#include "setup/SetupMenuLayout.h"

namespace {

using P = SetupPageId;

std::vector<SetupMenuButton> DisplayButtons(const SetupProduct& p)
{
    std::vector<SetupMenuButton> b = {
        {450, 5660, nullptr, 2030, P::CamColor},   {451, 5661, nullptr, 2031, P::Covert},
        {452, 5452, nullptr, 2032, P::CamName},    {453, 5662, nullptr, 2033, P::Spot},
        {454, 5663, nullptr, 2034, P::Osd},        {455, 6123, nullptr, 2034, P::CamInfo},
    };
    // The first five buttons are always shown; the sixth only for sub-product 6.
    for (int i = 0; i < 5; ++i)
        b[std::size_t(i)].slot = i;
    if (p.subProduct6)
        b[5].slot = 5;
    return b;
}

std::vector<SetupMenuButton> RecButtons(const SetupProduct& p)
{
    // Sub-products 3 and 4 record by the week: their fifth button opens the
    // weekly schedule, and modes 5 and the mode slots are not theirs.
    const bool weekly = p.subMajor == 3 || p.subMajor == 4;
    std::vector<SetupMenuButton> b = {
        {450, 5680, nullptr, 2040, P::RecSetting},
        {451, weekly ? 6050u : 5208u, nullptr, 2041, P::RecMode0},
        {452, 5130, nullptr, 2042, P::RecAlarm},
        {453, 5131, nullptr, 2043, P::RecMotion},
        {454, 5209, nullptr, 2044, weekly ? P::WeekSchedule : P::RecSchedule},
        {456, 5210, nullptr, 2046, P::RecMode5},
        {457, 5681, nullptr, 2047, P::RecModeSlot},
    };
    for (int i = 0; i < 5; ++i)
        b[std::size_t(i)].slot = i;
    // Weekly products leave 456 and 457 without a slot, so they stay hidden. Id 455 is not in this
    // menu.
    if (!weekly) {
        b[5].slot = 5;
        b[6].slot = 6;
    }
    return b;
}

std::vector<SetupMenuButton> SystemButtons(const SetupProduct& p)
{
    const bool otherEtc = p.subMajor == 5 || p.subMajor == 6;
    std::vector<SetupMenuButton> b = {
        {450, 5700, nullptr, 2050, P::Basic},
        {451, 5861, nullptr, 2050, P::Account},
        {452, 5489, nullptr, 2050, P::Sensor},
        {453, 5702, nullptr, 2050, P::AutoDelete},
        {460, 0, "Serial Setup", 2050, P::Serial},
        {454, 5703, nullptr, 2050, P::PtzCamera},
        {455, 5704, nullptr, 2050, P::PtzController},
        {456, 5705, nullptr, 2050, P::Dst},
        {457, 5708, nullptr, 2050, P::Ntp},
        {458, 5837, nullptr, 2050, P::Smart},
        {459, otherEtc ? 6093u : 5834u, nullptr, 2050, P::Etc},
    };
    // Slots go in list order to shown buttons only. For example, a sub52 product up to firmware
    // 4.6 gets 450-453 in slots 0-3, Serial in 4, 456 in 5, 457 in 6 and 459 in 7.
    int slot = 0;
    for (SetupMenuButton& button : b) {
        bool shown = true;
        if (button.id == 460)
            shown = p.sub52; // the serial port page takes the PTZ pages' place
        else if (button.id == 454 || button.id == 455)
            shown = !p.sub52;
        else if (button.id == 458)
            shown = FirmwareAbove(p.fwMajor, p.fwMinor, 4, 6);
        if (shown)
            button.slot = slot++;
    }
    return b;
}

std::vector<SetupMenuButton> EventButtons()
{
    std::vector<SetupMenuButton> b = {
        {450, 5730, nullptr, 2060, P::Email},
        {451, 5731, nullptr, 2061, P::EventAction1},
        {452, 5732, nullptr, 2062, P::EventAction2},
        {453, 5733, nullptr, 2063, P::EventAction3},
    };
    for (int i = 0; i < 4; ++i)
        b[std::size_t(i)].slot = i;
    return b;
}

} // namespace

// Count or any other value gives an empty list.
std::vector<SetupMenuButton> SetupMenuButtons(SetupMenuId menu, const SetupProduct& product)
{
    switch (menu) {
    case SetupMenuId::Display: return DisplayButtons(product);
    case SetupMenuId::Rec: return RecButtons(product);
    case SetupMenuId::System: return SystemButtons(product);
    case SetupMenuId::Event: return EventButtons();
    case SetupMenuId::Count: break;
    }
    return {};
}

// Slots are 40 apart and 35 high. Slot 0 is (2, 1)-(172, 36) and slot 9 is (2, 361)-(172, 396),
// inside the 430-high menu.
platform::Rect SetupMenuSlotRect(int slot)
{
    const int top = 1 + 40 * slot;
    return platform::Rect(2, top, 2 + 170, top + 35);
}
