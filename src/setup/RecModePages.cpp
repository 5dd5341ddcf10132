/*
 * Two record-grid pages built on CRecGridPage, each from a template made once with MakeTemplate.
 * They override the base's hooks (tab setup, extras, per-tab show functions, WriteSwitch,
 * SwitchRows, PaintOver and slider moves) so the shared grid shows page-specific bytes from Db().
 * The alarm page adds a fourth tab of switches; on sub-product 6 it also adds four alarm profiles,
 * stepped with arrow buttons, that pick the rate arrays. The mode-5 page adds a days-slider tab,
 * and at resolution 2 it can link channel switches in groups of four.
 */
#include "setup/RecModePages.h"

#include "net/NetClient.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

const DialogTemplate kAlarmTemplate = CRecGridPage::MakeTemplate(CRecAlarmDlg::IDD);
const DialogTemplate kMode5Template = CRecGridPage::MakeTemplate(CRecMode5Dlg::IDD);

} // namespace

// ---------------------------------------------------------------------------
// CRecAlarmDlg

CRecAlarmDlg::CRecAlarmDlg() : CRecGridPage(&kAlarmTemplate) {}

RateArrays CRecAlarmDlg::Arrays() const
{
    // On sub-product 6 the arrays follow the current profile (0-3); otherwise mode 1's arrays are
    // used.
    return SubProduct6() ? RateArrays::AlarmProfile(m_nProfile) : RateArrays::Mode(1);
}

int CRecAlarmDlg::FirstTab() const
{
    return SubProduct6() ? TAB_FOURTH : TAB_RESOLUTION;
}

void CRecAlarmDlg::SetupTabs()
{
    const CNetClient* client = Client();
    // Sub-product 6 gets four tabs including the profile tab, a client whose feature A2 is 1 gets
    // four tabs ending in the sensor tab, and all others get three tabs.
    if (SubProduct6()) {
        LayTab(0, 102, 100, 2256, 5682);
        LayTab(1, 202, 100, 2256, 5683);
        LayTab(2, 302, 100, 2257, 5030);
        LayTab(3, 2, 100, 2255, kProfileText);
    } else if (client && client->m_nFeatureA2.load() == 1) {
        FourTabs({5682, 5683, 5030, kSensorText});
    } else {
        ThreeTabs(5683);
    }
}

void CRecAlarmDlg::SetupExtras()
{
    const int major = m_pFrame ? m_pFrame->m_nMajor : 0, minor = m_pFrame ? m_pFrame->m_nMinor : 0;
    // The preset-page button shows only for versions after 4.0: 4.1 shows it, 4.0 does not.
    if (major > 4 || (major == 4 && minor > 0)) {
        setuplook::TextButton(m_btnPage, setuplook::kRowButtonBitmap, kPresetText, Rect(305, 396, 402, 418));
        m_btnPage.ShowWindow(SW_SHOW);
    }
    if (SubProduct6()) {
        m_btnPrevProfile.SetBitmap(2213);
        m_btnPrevProfile.MoveWindow(4, 396, 30, 22);
        m_btnNextProfile.SetBitmap(2214);
        m_btnNextProfile.MoveWindow(170, 396, 30, 22);
        m_lblProfile.SetTextStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
        m_lblProfile.MoveWindow(Rect(42, 401, 162, 418));
        ShowProfileLabel();
        m_btnPrevProfile.ShowWindow(SW_SHOW);
        m_btnNextProfile.ShowWindow(SW_SHOW);
    }
}

void CRecAlarmDlg::ShowProfileLabel()
{
    m_lblProfile.ShowWindow(SW_HIDE);
    // Profiles are stored from 0 and shown from 1: m_nProfile 2 reads " : 3 profile".
    m_lblProfile.SetText(Text(kSensorText) + QString::asprintf(" : %d profile", m_nProfile + 1));
    m_lblProfile.ShowWindow(SW_SHOW);
}

void CRecAlarmDlg::ShowFourthTab()
{
    // A tab that was never laid out shows nothing.
    if (!m_bTabShown[TAB_FOURTH])
        return;
    BeginTab(TAB_FOURTH);
    HideRowControls();
    if (SubProduct6()) {
        // One switch for the profile.
        ShowSwitches(0, true);
        EnableSwitches(0, true);
        // The profile is shown as on only when its byte is 1.
        ShowSwitchState(0, Db().Get(setupdb::kAlarmProfileOn, m_nProfile) == 1);
        return;
    }
    for (int i = 0; i < ChannelCount(); ++i) {
        m_rows.ShowRow(i, true);
        ShowSwitches(i, true);
        EnableSwitches(i, true);
        // Each channel row's switch mirrors that channel's sensor-link byte.
        ShowSwitchState(i, Db().Get(setupdb::kAlarmSensorLink, 0, i) == 1);
    }
    m_rows.ShowButtons(true);
}

void CRecAlarmDlg::WriteSwitch(int row, int value)
{
    if (m_nTab != TAB_FOURTH) {
        // Tabs other than the fourth are written by the base class.
        CRecGridPage::WriteSwitch(row, value);
        return;
    }
    if (SubProduct6())
        Db().Set(setupdb::kAlarmProfileOn, m_nProfile, std::uint8_t(value));
    else
        Db().Set(setupdb::kAlarmSensorLink, 0, row, std::uint8_t(value));
}

void CRecAlarmDlg::StepProfile(int step)
{
    // Adding 4 keeps the value non-negative before the modulo: profile 0 stepped by -1 gives 3,
    // and profile 3 stepped by +1 gives 0.
    m_nProfile = (m_nProfile + step + 4) % 4;
    ShowProfileLabel();
    ShowTab(m_nTab); // the new profile's arrays, no row ticked
}

void CRecAlarmDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        if (id == IDC_PAGE_BUTTON) {
            if (m_pFrame)
                m_pFrame->ShowAlarmPresetPage();
            return;
        }
        if (id == IDC_PREV_PROFILE || id == IDC_NEXT_PROFILE) {
            if (SubProduct6())
                StepProfile(id == IDC_PREV_PROFILE ? -1 : 1);
            return;
        }
    }
    // Every other command, including other notifications from these ids, goes to the base class.
    CRecGridPage::OnCommand(id, code);
}

// ---------------------------------------------------------------------------
// CRecMode5Dlg

CRecMode5Dlg::CRecMode5Dlg() : CRecGridPage(&kMode5Template) {}

// Snaps a slider position to a stored day count: 0-5 gives 5, 6-10 gives 10, 14 gives 10, 15 gives
// 20, and 86 or more gives 90.
int CRecMode5Dlg::RoundDays(int a)
{
    if (a <= 5)
        return 5;
    if (a <= 10)
        return 10;
    return std::min((a + 5) / 10 * 10, 90);
}

void CRecMode5Dlg::SetupTabs()
{
    FourTabs({5682, kRecordText, 5030, kDaysText});
}

void CRecMode5Dlg::SetupExtras()
{
    m_bmpDays.LoadBitmap(kDaysBackground);
}

void CRecMode5Dlg::ShowResolutionTab()
{
    CRecGridPage::ShowResolutionTab();
    // Repaints so PaintOver's days sheet, drawn only on the fourth tab, is cleared.
    Invalidate();
}

void CRecMode5Dlg::ShowAudioTab()
{
    CRecGridPage::ShowAudioTab();
    Invalidate();
}

bool CRecMode5Dlg::GroupedSwitches() const
{
    const CNetClient* client = Client();
    // Switches are grouped only on sub-product minor 0, with more than four channels, when mode
    // 5's channel 0 resolution is 2.
    return client && client->m_hello.sub_product_num_minor == 0 && ChannelCount() > 4
           && Db().Get(setupdb::kRecModeResolution, 5, 0) == 2;
}

void CRecMode5Dlg::ShowRateTab()
{
    BeginTab(TAB_RATE);
    HideRowControls();
    const setupdb::Bytes record = setupdb::kRecModeRate[5];
    for (int i = 0; i < ChannelCount(); ++i) {
        m_rows.ShowRow(i, true);
        ShowSwitches(i, true);
        EnableSwitches(i, true);
        ShowSwitchState(i, Db().Get(record, i) == 1);
    }
    // On sub-product 6, channels without a camera are forced off in the record and their switches
    // are disabled.
    if (SubProduct6())
        for (int i = 0; i < ChannelCount(); ++i)
            if (!CamPresent(i)) {
                m_rows.TickBox(i).EnableWindow(false);
                Db().Set(record, i, 0);
                ShowSwitchState(i, false);
                EnableSwitches(i, false);
            }
    m_rows.ShowButtons(true);
    // With grouped switches, the tick boxes and row buttons are hidden.
    if (GroupedSwitches()) {
        for (int i = 0; i < kRows; ++i)
            m_rows.TickBox(i).ShowWindow(SW_HIDE);
        m_rows.ShowButtons(false);
    }
    Invalidate();
}

void CRecMode5Dlg::SetDaysText(int days)
{
    m_lblRate[0].SetText(QString::asprintf("%d ", days) + Text(kDaysText));
}

void CRecMode5Dlg::ShowFourthTab()
{
    BeginTab(TAB_FOURTH);
    HideRowControls();
    CImageSlider& slider = m_slider[0];
    slider.SetChannelBitmaps(1695, 1696);
    setuplook::SliderThumb(slider);
    slider.SetRange(0, 90);
    // The stored value is shown unsnapped until the slider moves.
    slider.SetPos(Db().Get(setupdb::kRecModeDays));
    SetDaysText(slider.GetPos());
    slider.ShowWindow(SW_SHOW);
    m_lblRate[0].ShowWindow(SW_SHOW);
    Invalidate(); // the days sheet and its two lines
}

void CRecMode5Dlg::PaintOver(Dc& dc)
{
    if (m_nTab != TAB_FOURTH)
        return;
    // Draws the days sheet over the whole page, then two centred lines of text.
    m_skin.DrawSkinBitmap(&dc, &m_bmpDays, 0, 0, kWidth, kHeight, true, 0);
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(0xC3C300);
    dc.DrawText(Text(5884), Rect(0, 180, 403, 200), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
    dc.DrawText(Text(5885), Rect(0, 205, 403, 225), DT_CENTER | DT_VCENTER | DT_SINGLELINE);
}

void CRecMode5Dlg::OnRateSliderMoved(int row)
{
    // Only the fourth tab's single slider is handled.
    if (m_nTab != TAB_FOURTH || row != 0)
        return;
    const int days = RoundDays(m_slider[0].GetPos());
    m_slider[0].SetPos(days);
    SetDaysText(days);
    Db().Set(setupdb::kRecModeDays, std::uint8_t(days));
}

std::vector<int> CRecMode5Dlg::SwitchRows(int row) const
{
    if (!GroupedSwitches())
        return CRecGridPage::SwitchRows(row);
    std::vector<int> rows;
    // A row's group is its block of four, cut off at the channel count: row 6 gives 4-7, or 4-5
    // with 6 channels.
    for (int j = row / 4 * 4; j < row / 4 * 4 + 4 && j < ChannelCount(); ++j)
        rows.push_back(j);
    return rows;
}

void CRecMode5Dlg::WriteSwitch(int row, int value)
{
    // The record switch; turning it off leaves the audio byte for the audio tab to clear.
    if (m_nTab == TAB_RATE)
        Db().Set(setupdb::kRecModeRate[5], row, std::uint8_t(value));
    else
        CRecGridPage::WriteSwitch(row, value);
}

void CRecMode5Dlg::SetModeResolution(int res, int row)
{
    (void)row;
    const int n = ChannelCount();
    for (int j = 0; j < n; ++j) {
        ShowChoiceState(j, res);
        Db().Set(setupdb::kRecModeResolution, 5, j, std::uint8_t(res));
    }
    const CNetClient* client = Client();
    // Groups are linked only on sub-product minor 0 at resolution 2.
    if (!client || client->m_hello.sub_product_num_minor != 0 || res != 2)
        return;
    // At CIF the four channels of a group record together.
    const setupdb::Bytes record = setupdb::kRecModeRate[5];
    // Any switch on in a group turns the whole group on: with channels 4-7 and only 5 on, all four
    // end up on, while a group with all switches off is left as it is.
    for (int first = 0; first < n; first += 4) {
        bool any = false;
        for (int j = first; j < first + 4 && j < n; ++j)
            any = any || Db().Get(record, j) == 1;
        if (any)
            for (int j = first; j < first + 4 && j < n; ++j)
                Db().Set(record, j, 1);
    }
}
