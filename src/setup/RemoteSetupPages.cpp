// The remote setup window's page slots and pop-ups: the show methods (one per
// page class, all through ShowPage and the page table), DestroyPagesExcept,
// and the list and slider pop-ups with their delivery to the asking page.
#include "setup/RemoteSetupDlg.h"

#include "setup/SetupListPopupDlg.h"
#include "setup/SetupPage.h"
#include "setup/SetupPopupLayout.h"
#include "setup/SetupSliderPopupDlg.h"

#include <algorithm>

using namespace platform;

// ---------------------------------------------------------------------------
// Pages

bool CRemoteSetupDlg::HasPage(SetupPageId slot)
{
    // The answer comes from the page table alone, so a slot whose page is already open but has no
    // maker still reports false.
    return SetupPageMaker(slot) != nullptr;
}

CSetupPage* CRemoteSetupDlg::Page(SetupPageId slot) const
{
    const int i = int(slot);
    // An out-of-range slot, such as kSetupPageCount itself or a negative value cast to
    // SetupPageId, gives null instead of indexing past m_pPages.
    return i >= 0 && i < kSetupPageCount ? m_pPages[std::size_t(i)] : nullptr;
}

// The pop-up deliveries below use this check. A page that has gone was already cleared from its
// slot by OnPageDestroyed, so its old address no longer matches any slot.
bool CRemoteSetupDlg::IsOpenPage(const CSetupPage* page) const
{
    // Compared, never followed: the pointer may name a page that is gone.
    return page && std::find(m_pPages.begin(), m_pPages.end(), page) != m_pPages.end();
}

// ShowPage passes the page it is about to show, so a page that is only being shown again is not
// asked about leaving itself. OnOK passes null, so every open page is asked.
void CRemoteSetupDlg::ConfirmLeavingPages(const CSetupPage* keep)
{
    // A question may run a nested event loop, in which pages can go: look
    // each slot up afresh.
    for (std::size_t i = 0; i < m_pPages.size(); ++i)
        if (CSetupPage* page = m_pPages[i]; page && page != keep)
            page->ConfirmOnLeave();
}

// Both a page and a pop-up can be passed as `keep`, because every comparison is made on Window
// pointers. Passing the list pop-up, for example, destroys every page and the slider pop-up but
// leaves the list open.
void CRemoteSetupDlg::DestroyPagesExcept(Window* keep)
{
    // Each page clears its own slot as its window goes.
    for (std::size_t i = 0; i < m_pPages.size(); ++i)
        if (CSetupPage* page = m_pPages[i]; page && page != keep)
            page->DestroyWindow();
    // The cast brings the pop-up pointer to the same Window base as `keep`, so that two addresses
    // of the same kind are compared.
    if (m_pListPopup && static_cast<Window*>(m_pListPopup) != keep)
        CloseListPopup();
    if (m_pSliderPopup && static_cast<Window*>(m_pSliderPopup) != keep)
        CloseSliderPopup();
}

// Each step can change m_pPages: the leave confirmations, the destruction of the other pages, and
// the new page's own Create. For that reason the slot is read again after each of them instead of
// trusting `page`.
CSetupPage* CRemoteSetupDlg::ShowPage(SetupPageId slot, const SetupPageArgs& args)
{
    const int i = int(slot);
    if (i < 0 || i >= kSetupPageCount)
        return nullptr;
    CSetupPage* page = m_pPages[std::size_t(i)];
    const SetupPageFactory make = SetupPageMaker(slot);
    // The request is turned away only when both conditions hold. An open page with no maker still
    // goes on through confirmation and is shown.
    if (!page && !make)
        return nullptr; // not built: the button that asked does nothing
    // All the other pages are asked before any of them is destroyed, so a question a page asks on
    // leaving still has its page to answer into.
    ConfirmLeavingPages(page);
    // A confirmation can run a nested event loop in which this slot's own page goes, so the slot
    // is read again before it decides between reusing the page and making a new one.
    page = m_pPages[std::size_t(i)];
    // When `page` is null here, nothing is kept: every page and both pop-ups go before the new
    // page is made.
    DestroyPagesExcept(page);
    if (!page) {
        // If the factory returns null, the slot stays empty and the show request does nothing.
        page = make();
        if (!page)
            return nullptr;
        // The slot and the pointer are stored before Create. A page that destroys itself during
        // Create can then clear this slot through OnPageDestroyed.
        page->SetSlot(slot);
        m_pPages[std::size_t(i)] = page;
        page->Create(this, args);
    }
    page = m_pPages[std::size_t(i)]; // a page that ended in its own set-up is gone
    if (page)
        page->ShowWindow(SW_SHOW);
    return page;
}

// Every slot that holds this pointer is cleared. A pointer held by no slot leaves the table as it
// is.
void CRemoteSetupDlg::OnPageDestroyed(CSetupPage* page)
{
    for (CSetupPage*& slot : m_pPages)
        if (slot == page)
            slot = nullptr;
}

void CRemoteSetupDlg::ShowCamColorPage() { ShowPage(SetupPageId::CamColor); }
void CRemoteSetupDlg::ShowCovertPage() { ShowPage(SetupPageId::Covert); }
void CRemoteSetupDlg::ShowCamNamePage() { ShowPage(SetupPageId::CamName); }
void CRemoteSetupDlg::ShowSpotPage() { ShowPage(SetupPageId::Spot); }
void CRemoteSetupDlg::ShowOsdPage() { ShowPage(SetupPageId::Osd); }
void CRemoteSetupDlg::ShowCamInfoPage() { ShowPage(SetupPageId::CamInfo); }
void CRemoteSetupDlg::ShowRecSettingPage() { ShowPage(SetupPageId::RecSetting); }
void CRemoteSetupDlg::ShowRecMode0Page() { ShowPage(SetupPageId::RecMode0); }
void CRemoteSetupDlg::ShowRecAlarmPage() { ShowPage(SetupPageId::RecAlarm); }
void CRemoteSetupDlg::ShowRecMotionPage() { ShowPage(SetupPageId::RecMotion); }
void CRemoteSetupDlg::ShowRecSchedulePage() { ShowPage(SetupPageId::RecSchedule); }
void CRemoteSetupDlg::ShowRecMode5Page() { ShowPage(SetupPageId::RecMode5); }
void CRemoteSetupDlg::ShowRecModeSlotPage() { ShowPage(SetupPageId::RecModeSlot); }
void CRemoteSetupDlg::ShowMotionAreaPage() { ShowPage(SetupPageId::MotionArea); }
void CRemoteSetupDlg::ShowRegionRectPage() { ShowPage(SetupPageId::RegionRect); }
void CRemoteSetupDlg::ShowWeekSchedulePage() { ShowPage(SetupPageId::WeekSchedule); }
void CRemoteSetupDlg::ShowAlarmPresetPage() { ShowPage(SetupPageId::AlarmPreset); }
void CRemoteSetupDlg::ShowAudioInputMapPage() { ShowPage(SetupPageId::AudioInputMap); }
void CRemoteSetupDlg::ShowBasicPage() { ShowPage(SetupPageId::Basic); }

// The arguments take effect only when the page is made. Calling ShowAccountPage(1, 3) while the
// account page is open shows that page unchanged, with the account it was made with.
void CRemoteSetupDlg::ShowAccountPage(int kind, int account)
{
    SetupPageArgs args;
    args.kind = kind;
    args.account = account;
    ShowPage(SetupPageId::Account, args);
}

// The kind is left at the SetupPageArgs default; only the account is passed.
void CRemoteSetupDlg::ShowLiveChannelPage(int account)
{
    SetupPageArgs args;
    args.account = account;
    ShowPage(SetupPageId::LiveChannel, args);
}

void CRemoteSetupDlg::ShowSensorPage() { ShowPage(SetupPageId::Sensor); }
void CRemoteSetupDlg::ShowAutoDeletePage() { ShowPage(SetupPageId::AutoDelete); }
void CRemoteSetupDlg::ShowPtzCameraPage() { ShowPage(SetupPageId::PtzCamera); }
void CRemoteSetupDlg::ShowPtzSpeedPage() { ShowPage(SetupPageId::PtzSpeed); }
void CRemoteSetupDlg::ShowPtzControllerPage() { ShowPage(SetupPageId::PtzController); }
void CRemoteSetupDlg::ShowDstPage() { ShowPage(SetupPageId::Dst); }
void CRemoteSetupDlg::ShowNtpPage() { ShowPage(SetupPageId::Ntp); }
void CRemoteSetupDlg::ShowDeinterlacePage() { ShowPage(SetupPageId::Deinterlace); }
void CRemoteSetupDlg::ShowSmartPage() { ShowPage(SetupPageId::Smart); }
void CRemoteSetupDlg::ShowEtcPage() { ShowPage(SetupPageId::Etc); }
void CRemoteSetupDlg::ShowSerialPage() { ShowPage(SetupPageId::Serial); }
void CRemoteSetupDlg::ShowEmailPage() { ShowPage(SetupPageId::Email); }

void CRemoteSetupDlg::ShowEmailSchedulePage()
{
    SetupPageArgs args;
    // The mode is read from the record at the moment the page is made. With no record, the page is
    // given mode 0.
    args.emailMode = m_pDb ? m_pDb->Get(setupdb::kEmailMode) : 0;
    ShowPage(SetupPageId::EmailSchedule, args);
}

void CRemoteSetupDlg::ShowEventAction1Page() { ShowPage(SetupPageId::EventAction1); }
void CRemoteSetupDlg::ShowAttachChannelPage() { ShowPage(SetupPageId::AttachChannel); }
void CRemoteSetupDlg::ShowEventAction2Page() { ShowPage(SetupPageId::EventAction2); }
void CRemoteSetupDlg::ShowEventAction3Page() { ShowPage(SetupPageId::EventAction3); }

// ---------------------------------------------------------------------------
// Pop-ups

bool CRemoteSetupDlg::ShowListPopup(CSetupPage* page, int row, const ListPopupParam* param, bool fourColumns)
{
    // The slider is closed first, so it hands its values over before any list exists. Both pop-ups
    // close even when the request below is rejected, so a bad parameter block still leaves no
    // pop-up open.
    CloseSliderPopup();
    CloseListPopup();
    // A count of 0 passes this check and opens the list's empty frame. Only a negative count, or
    // no block at all, opens nothing.
    if (!param || param->count < 0)
        return false;
    auto* list = new CSetupListPopupDlg(page, row, param, fourColumns);
    // The slot is filled before Create. A list that destroys itself during Create clears the slot
    // through OnPopupDestroyed, and the return value then reports false.
    m_pListPopup = list;
    list->Create(this);
    return m_pListPopup != nullptr;
}

bool CRemoteSetupDlg::ShowSliderPopup(CSetupPage* page, int row, const SliderPopupParam* param, bool timeMode)
{
    // The closing order is the reverse of ShowListPopup's, so the old slider still hands its
    // values over before the new slider replaces it.
    CloseListPopup();
    CloseSliderPopup();
    if (!param)
        return false;
    // The slot is filled before Create for the same reason as the list: the return value reflects
    // whether the slider survived its own set-up.
    auto* slider = new CSetupSliderPopupDlg(page, row, param, timeMode);
    m_pSliderPopup = slider;
    slider->Create(this);
    return m_pSliderPopup != nullptr;
}

// The list closes first and the slider second. The slider hands its values over as it goes, and
// they reach its page only if that page is still open.
void CRemoteSetupDlg::ClosePopups()
{
    CloseListPopup();
    CloseSliderPopup();
}

void CRemoteSetupDlg::CloseListPopup()
{
    if (m_pListPopup)
        m_pListPopup->DestroyWindow(); // clears the slot
}

void CRemoteSetupDlg::CloseSliderPopup()
{
    if (m_pSliderPopup)
        m_pSliderPopup->DestroyWindow(); // hands its values over, clears the slot
}

// The pointer is compared against both slots, so a pop-up is cleared from whichever slot holds it.
// A null pointer, or an address neither slot holds, changes nothing.
void CRemoteSetupDlg::OnPopupDestroyed(Window* popup)
{
    if (popup && popup == static_cast<Window*>(m_pListPopup))
        m_pListPopup = nullptr;
    if (popup && popup == static_cast<Window*>(m_pSliderPopup))
        m_pSliderPopup = nullptr;
}

void CRemoteSetupDlg::OnListPopupSelect(CSetupPage* page, int row, int index)
{
    // An index of -1 means the list closed without a choice. A page that has gone since the list
    // opened is skipped without its pointer being followed.
    if (index == -1 || !IsOpenPage(page))
        return;
    page->ApplyListChoice(row, index);
}

void CRemoteSetupDlg::OnSliderPopupResult(CSetupPage* page, int row, int first, int second, int third)
{
    // Slider values are handed over when the slider is destroyed, which can be after its page has
    // gone. Such values are dropped here.
    if (!IsOpenPage(page))
        return;
    page->ApplySliderValue(row, first, second, third);
}
