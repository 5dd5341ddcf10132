/*
 * Holds the one constant table of remote setup pages, a row per SetupPageId slot with its template
 * id, class name, argument kind and maker, and proves at compile time that row i belongs to slot
 * i, so a slot indexes the table directly. Row lookups read that constant table. Maker lookups
 * read a separate array that is copied from the table on first use and that ReplaceSetupPageMaker
 * can overwrite slot by slot. So SetupPageMaker gives whatever was last put in place, while
 * SetupPageInfo(slot).make always keeps the table's own maker. A slot outside the enum's range
 * gets no maker, and replacing its maker does nothing.
 */
#include "setup/SetupPageTable.h"

// Display pages.
#include "setup/SetupCamColorDlg.h"
#include "setup/SetupCamNameDlg.h"
#include "setup/SetupCamInfoDlg.h"
#include "setup/SetupCovertDlg.h"
#include "setup/SetupOsdDlg.h"
#include "setup/SetupSpotDlg.h"

// Record pages.
#include "setup/GridEditorPages.h"
#include "setup/RecGridPage.h"
#include "setup/RecListPages.h"
#include "setup/RecModePages.h"
#include "setup/RecMotionDlg.h"
#include "setup/RecSettingDlg.h"
#include "setup/WeekScheduleDlg.h"

// System pages.
#include "setup/SetupSensorDlg.h"
#include "setup/system/SetupAccountDlg.h"
#include "setup/system/SetupBasicDlg.h"
#include "setup/system/SetupDstDlg.h"
#include "setup/system/SetupNtpDlg.h"
#include "setup/system/SetupSmallPagesDlg.h"
#include "setup/system/SetupPtzDevicePage.h"
#include "setup/system/SetupPtzSpeedDlg.h"
#include "setup/system/SetupSerialDlg.h"
#include "setup/system/SetupSmartDlg.h"
#include "setup/system/SetupSwitchRowsDlg.h"

// Event pages.
#include "setup/SetupAttachChannelDlg.h"
#include "setup/SetupEmailDlg.h"
#include "setup/SetupEventActionDlg.h"

#include <cassert>

namespace {

using K = SetupPageArgKind;
using S = SetupPageId;

// One row per slot, in slot order. A page joins by its maker replacing nullptr.
constexpr SetupPageEntry kPages[kSetupPageCount] = {
    {S::CamColor, 155, "CSetupCamColorDlg", K::FrameOnly, &MakeSetupPage<CSetupCamColorDlg>},
    {S::Covert, 156, "CSetupCovertDlg", K::FrameOnly, &MakeSetupPage<CSetupCovertDlg>},
    {S::CamName, 157, "CSetupCamNameDlg", K::FrameOnly, &MakeSetupPage<CSetupCamNameDlg>},
    {S::Spot, 159, "CSetupSpotDlg", K::FrameOnly, &MakeSetupPage<CSetupSpotDlg>},
    {S::Osd, 160, "CSetupOsdDlg", K::FrameOnly, &MakeSetupPage<CSetupOsdDlg>},
    {S::CamInfo, 1027, "CSetupCamInfoDlg", K::FrameOnly, &MakeSetupPage<CSetupCamInfoDlg>},

    {S::RecSetting, 162, "CRecSettingDlg", K::FrameOnly, &MakeSetupPage<CRecSettingDlg>},
    {S::RecMode0, 163, "CRecMode0Dlg", K::FrameOnly, &MakeSetupPage<CRecMode0Dlg>},
    {S::RecAlarm, 164, "CRecAlarmDlg", K::FrameOnly, &MakeSetupPage<CRecAlarmDlg>},
    {S::RecMotion, 165, "CRecMotionDlg", K::FrameOnly, &MakeSetupPage<CRecMotionDlg>},
    {S::RecSchedule, 166, "CRecScheduleDlg", K::FrameOnly, &MakeSetupPage<CRecScheduleDlg>},
    {S::RecMode5, 168, "CRecMode5Dlg", K::FrameOnly, &MakeSetupPage<CRecMode5Dlg>},
    {S::RecModeSlot, 169, "CRecModeSlotDlg", K::FrameOnly, &MakeSetupPage<CRecModeSlotDlg>},
    {S::MotionArea, 170, "CMotionAreaDlg", K::FrameOnly, &MakeSetupPage<CMotionAreaDlg>},
    {S::RegionRect, 995, "CRegionRectDlg", K::FrameOnly, &MakeSetupPage<CRegionRectDlg>},
    {S::WeekSchedule, 171, "CWeekScheduleDlg", K::FrameOnly, &MakeSetupPage<CWeekScheduleDlg>},
    {S::AlarmPreset, 998, "CAlarmPresetDlg", K::FrameOnly, &MakeSetupPage<CAlarmPresetDlg>},
    {S::AudioInputMap, 10032, "CAudioInputMapDlg", K::FrameOnly, &MakeSetupPage<CAudioInputMapDlg>},

    {S::Basic, 172, "CSetupBasicDlg", K::FrameOnly, &MakeSetupPage<CSetupBasicDlg>},
    {S::Account, 175, "CSetupAccountDlg", K::KindAndAccount, &MakeSetupPage<CSetupAccountDlg>},
    {S::LiveChannel, 1002, "CSetupLiveChannelDlg", K::Account, &MakeSetupPage<CSetupLiveChannelDlg>},
    {S::Sensor, 177, "CSetupSensorDlg", K::FrameOnly, &MakeSetupPage<CSetupSensorDlg>},
    {S::AutoDelete, 178, "CSetupAutoDeleteDlg", K::FrameOnly, &MakeSetupPage<CSetupAutoDeleteDlg>},
    {S::PtzCamera, 180, "CSetupPtzCameraDlg", K::FrameOnly, &MakeSetupPage<CSetupPtzCameraDlg>},
    {S::PtzSpeed, 182, "CSetupPtzSpeedDlg", K::FrameOnly, &MakeSetupPage<CSetupPtzSpeedDlg>},
    {S::PtzController, 181, "CSetupPtzControllerDlg", K::FrameOnly, &MakeSetupPage<CSetupPtzControllerDlg>},
    {S::Dst, 183, "CSetupDstDlg", K::FrameOnly, &MakeSetupPage<CSetupDstDlg>},
    {S::Ntp, 982, "CSetupNtpDlg", K::FrameOnly, &MakeSetupPage<CSetupNtpDlg>},
    {S::Deinterlace, 984, "CSetupDeinterlaceDlg", K::FrameOnly, &MakeSetupPage<CSetupDeinterlaceDlg>},
    {S::Smart, 999, "CSetupSmartDlg", K::FrameOnly, &MakeSetupPage<CSetupSmartDlg>},
    {S::Etc, 184, "CSetupEtcDlg", K::FrameOnly, &MakeSetupPage<CSetupEtcDlg>},
    {S::Serial, 10029, "CSetupSerialDlg", K::FrameOnly, &MakeSetupPage<CSetupSerialDlg>},

    {S::Email, 185, "CSetupEmailDlg", K::FrameOnly, &MakeSetupPage<CSetupEmailDlg>},
    {S::EmailSchedule, 1003, "CSetupEmailScheduleDlg", K::EmailMode, &MakeSetupPage<CSetupEmailScheduleDlg>},
    {S::EventAction1, 186, "CSetupEventAction1Dlg", K::FrameOnly, &MakeSetupPage<CSetupEventAction1Dlg>},
    {S::AttachChannel, 1004, "CSetupAttachChannelDlg", K::FrameOnly, &MakeSetupPage<CSetupAttachChannelDlg>},
    {S::EventAction2, 187, "CSetupEventAction2Dlg", K::FrameOnly, &MakeSetupPage<CSetupEventAction2Dlg>},
    {S::EventAction3, 188, "CSetupEventAction3Dlg", K::FrameOnly, &MakeSetupPage<CSetupEventAction3Dlg>},
};

// Compares each row's slot with its index. If two rows were swapped, row 0 would hold Covert (1)
// and fail the check. If a row were left out, aggregate initialisation would zero-fill the last
// row to slot 0 at a later index, which also fails. So a passing check means every slot has
// exactly one row.
constexpr bool RowsInSlotOrder()
{
    for (int i = 0; i < kSetupPageCount; ++i)
        if (int(kPages[i].slot) != i)
            return false;
    return true;
}
static_assert(RowsInSlotOrder(), "the page table lists every slot once, in slot order");

// The makers in use: the table's, unless a test put another in place.
std::array<SetupPageFactory, kSetupPageCount>& Makers()
{
    // Built once, on the first call, by copying each row's maker. Every later call returns this
    // same array, so a replaced maker stays in force for the rest of the program unless it is put
    // back.
    static std::array<SetupPageFactory, kSetupPageCount> makers = [] {
        std::array<SetupPageFactory, kSetupPageCount> m{};
        for (int i = 0; i < kSetupPageCount; ++i)
            m[std::size_t(i)] = kPages[i].make;
        return m;
    }();
    return makers;
}

// Rejects any value cast from an int outside the enum, including Count itself, which equals
// kSetupPageCount.
bool IsSlot(SetupPageId slot)
{
    return int(slot) >= 0 && int(slot) < kSetupPageCount;
}

} // namespace

const SetupPageEntry& SetupPageInfo(SetupPageId slot)
{
    // In debug builds a bad slot stops here. Without asserts it falls back to row 0 (CamColor), so
    // the returned reference always lies inside the table.
    assert(IsSlot(slot));
    return kPages[IsSlot(slot) ? int(slot) : 0];
}

SetupPageFactory SetupPageMaker(SetupPageId slot)
{
    // Reads the replaceable makers, not kPages, so a test's maker is seen here but not through
    // SetupPageInfo.
    return IsSlot(slot) ? Makers()[std::size_t(slot)] : nullptr;
}

SetupPageFactory ReplaceSetupPageMaker(SetupPageId slot, SetupPageFactory make)
{
    if (!IsSlot(slot))
        return nullptr;
    // The old maker is read before it is overwritten, so a caller can restore it by passing the
    // returned value back. Passing nullptr leaves the slot with no maker.
    SetupPageFactory old = Makers()[std::size_t(slot)];
    Makers()[std::size_t(slot)] = make;
    return old;
}
