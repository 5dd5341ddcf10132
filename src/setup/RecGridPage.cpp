/*
 * Builds, lays out and drives the grid page that each record-mode page derives from. MakeTemplate
 * creates every control for all 16 rows once, and DoDataExchange binds them to the member
 * wrappers. SetupControls then places them, hides every row, lays out the tabs a page asks for,
 * then its extras, and shows the first tab. Each tab hides all row controls and shows its own set
 * as read from the record. Clicks and slider messages reach the handlers through OnCommand and
 * OnMessage, and each edit builds a fresh RateGrid through Grid() and writes straight into the
 * record, while m_nTab decides which tab an edit belongs to.
 */
#include "setup/RecGridPage.h"

#include "net/NetClient.h"
#include "setup/RemoteSetupDlg.h"

#include <algorithm>

using namespace platform;
using setuplook::Text;

namespace {

constexpr int kStep = SetupChannelRows::kRowStep;
constexpr unsigned kTrack = 1695, kTrackActive = 1696;
constexpr unsigned kChoiceBitmap = 2137;
constexpr unsigned kChoiceText[3] = {5688, 5689, 5690};
constexpr unsigned kThreeTabBitmaps[3] = {2252, 2253, 2254};
constexpr unsigned kFourTabBitmaps[4] = {2255, 2256, 2256, 2257};
constexpr unsigned kResolutionText = 5682, kRateTabText = 5683, kAudioText = 5030;

void Show(Window& w, bool show)
{
    w.ShowWindow(show ? SW_SHOW : SW_HIDE);
}

} // namespace

DialogTemplate CRecGridPage::MakeTemplate(int idd)
{
    DialogTemplate t{idd, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    SetupChannelRows::AddToTemplate(t, 30);
    for (int k = 0; k < 4; ++k)
        t.controls.push_back({IDC_TAB0 + k, ControlKind::Button, 2 + 100 * k, 0, 100, 24, BS_OWNERDRAW, ""});
    // Controls for all 16 rows are created whatever the channel count, and pages only show or hide
    // them. Choice ids step by 20 per resolution, so row i's 4CIF, 2CIF and CIF buttons are 920 +
    // i, 940 + i and 960 + i.
    for (int i = 0; i < kRows; ++i) {
        const int y = 29 + kStep * i;
        t.controls.push_back({IDC_SLIDER0 + i, ControlKind::Custom, 103, 33 + kStep * i, 190, 9, 0, ""});
        t.controls.push_back({IDC_RATE_LABEL0 + i, ControlKind::Static, 315, 31 + kStep * i, 72, 14, 0, ""});
        for (int r = 0; r < 3; ++r)
            t.controls.push_back({IDC_4CIF0 + 20 * r + i, ControlKind::Button, 90 + 101 * r, y, 100, 17, BS_OWNERDRAW, ""});
        // The On and Off buttons overlap the choice buttons' area. The resolution and audio tabs
        // each hide all row controls before showing their own set.
        t.controls.push_back({IDC_ON0 + i, ControlKind::Button, 135, y, 100, 17, BS_OWNERDRAW, ""});
        t.controls.push_back({IDC_OFF0 + i, ControlKind::Button, 236, y, 100, 17, BS_OWNERDRAW, ""});
    }
    t.controls.push_back({IDC_PAGE_BUTTON, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, "", true});
    t.controls.push_back({IDC_PREV_PROFILE, ControlKind::Button, 4, 396, 30, 22, BS_OWNERDRAW, "", true});
    t.controls.push_back({IDC_NEXT_PROFILE, ControlKind::Button, 170, 396, 30, 22, BS_OWNERDRAW, "", true});
    t.controls.push_back({IDC_PROFILE_LABEL, ControlKind::Static, 42, 401, 120, 17, 0, "", true});
    return t;
}

CRecGridPage::CRecGridPage(const DialogTemplate* tpl, unsigned background) : CSetupPage(tpl, background) {}

void CRecGridPage::DoDataExchange()
{
    // Row i's controls are bound to index i of each member array, and choice r of row i to
    // m_btnChoice[r][i], which is the order the header's accessors use.
    m_rows.Subclass(*this);
    for (int k = 0; k < 4; ++k)
        SubclassDlgItem(IDC_TAB0 + k, &m_btnTab[std::size_t(k)]);
    for (int i = 0; i < kRows; ++i) {
        const std::size_t n = std::size_t(i);
        SubclassDlgItem(IDC_SLIDER0 + i, &m_slider[n]);
        SubclassDlgItem(IDC_RATE_LABEL0 + i, &m_lblRate[n]);
        for (int r = 0; r < 3; ++r)
            SubclassDlgItem(IDC_4CIF0 + 20 * r + i, &m_btnChoice[std::size_t(r)][n]);
        SubclassDlgItem(IDC_ON0 + i, &m_btnOn[n]);
        SubclassDlgItem(IDC_OFF0 + i, &m_btnOff[n]);
    }
    SubclassDlgItem(IDC_PAGE_BUTTON, &m_btnPage);
    SubclassDlgItem(IDC_PREV_PROFILE, &m_btnPrevProfile);
    SubclassDlgItem(IDC_NEXT_PROFILE, &m_btnNextProfile);
    SubclassDlgItem(IDC_PROFILE_LABEL, &m_lblProfile);
}

void CRecGridPage::SetupControls()
{
    // The channel rows are set up for the recorder's count first. All 16 rows are still placed,
    // each at the coordinates the template gave it.
    m_rows.Setup(ChannelCount());
    for (int i = 0; i < kRows; ++i) {
        const std::size_t n = std::size_t(i);
        const int y = 29 + kStep * i;
        m_slider[n].SetMargins(0, 0, 0, 0);
        m_slider[n].SetChannelBitmaps(kTrack, kTrackActive);
        setuplook::SliderThumb(m_slider[n]);
        m_slider[n].MoveWindow(103, 33 + kStep * i, 190, 9);
        setuplook::ReadOutLabel(m_lblRate[n], QString(), setuplook::Place(315, 31 + kStep * i, 72, 14));
        for (int r = 0; r < 3; ++r)
            setuplook::SwitchButton(m_btnChoice[std::size_t(r)][n], kChoiceBitmap, kChoiceText[r],
                                    Rect(90 + 101 * r, y, 190 + 101 * r, y + 17));
        setuplook::SwitchButton(m_btnOn[n], setuplook::kOnBitmap, setuplook::kOnText, Rect(135, y, 235, y + 17));
        setuplook::SwitchButton(m_btnOff[n], setuplook::kOffBitmap, setuplook::kOffText, Rect(236, y, 336, y + 17));
    }
    // Everything starts hidden and m_bTabShown is cleared, so only the tabs SetupTabs lays out
    // become visible.
    HideRowControls();
    for (CTextImageButton& tab : m_btnTab)
        tab.ShowWindow(SW_HIDE);
    m_bTabShown = {};
    SetupTabs();
    SetupExtras();
    ShowTab(FirstTab());
}

RateGrid CRecGridPage::Grid() const
{
    // A new grid is built on every call, with its context read from the record and the connection
    // as they are now, so it never holds stale values.
    return RateGrid(Db(), Arrays(), RateGridContext::Of(Db(), Client(), SubProduct6(), ChannelCount()));
}

bool CRecGridPage::SubProduct6() const
{
    // This is false when there is no frame, which lets the audio tab use m_pFrame once this check
    // has passed.
    return m_pFrame && m_pFrame->IsSubProduct6();
}

bool CRecGridPage::CamPresent(int ch) const
{
    return Db().Get(setupdb::kCamPresent, ch) != 0;
}

bool CRecGridPage::CamMarkedPresent(int ch) const
{
    return Db().Get(setupdb::kCamPresent, ch) == 1;
}

// ---------------------------------------------------------------------------
// Layout

void CRecGridPage::LayTab(int tab, int x, int width, unsigned bitmap, unsigned text)
{
    CTextImageButton& b = m_btnTab[std::size_t(tab)];
    setuplook::TabButton(b, bitmap, Text(text), setuplook::Place(x, 0, width, 24));
    b.ShowWindow(SW_SHOW);
    m_bTabShown[std::size_t(tab)] = true;
}

void CRecGridPage::ThreeTabs(unsigned rateText)
{
    const unsigned texts[3] = {kResolutionText, rateText, kAudioText};
    for (int k = 0; k < 3; ++k)
        LayTab(k, 2 + 133 * k, 133, kThreeTabBitmaps[k], texts[k]);
}

void CRecGridPage::FourTabs(const std::array<unsigned, 4>& texts)
{
    for (int k = 0; k < 4; ++k)
        LayTab(k, 2 + 100 * k, 100, kFourTabBitmaps[k], texts[std::size_t(k)]);
}

void CRecGridPage::SetupTabs()
{
    ThreeTabs(kRateTabText);
}

void CRecGridPage::LayPageButton(CTextImageButton& button, int x, unsigned text)
{
    setuplook::TextButton(button, setuplook::kRowButtonBitmap, text, Rect(x, 396, x + 97, 418));
    button.ShowWindow(SW_SHOW);
}

// ---------------------------------------------------------------------------
// Tabs

void CRecGridPage::ShowTab(int tab)
{
    // Indexes outside 0-3 are ignored. The fourth tab shows nothing unless a page overrides
    // ShowFourthTab.
    switch (tab) {
    case TAB_RESOLUTION: ShowResolutionTab(); break;
    case TAB_RATE: ShowRateTab(); break;
    case TAB_AUDIO: ShowAudioTab(); break;
    case TAB_FOURTH: ShowFourthTab(); break;
    default: break;
    }
}

void CRecGridPage::BeginTab(int tab)
{
    // Re-enabling the tick boxes and sliders of the rows in use undoes rows that an earlier rate
    // or audio tab disabled for absent cameras or silent channels.
    for (int k = 0; k < 4; ++k)
        m_btnTab[std::size_t(k)].SetState(k == tab ? 1 : 0);
    m_nTab = tab;
    for (int i = 0; i < ChannelCount(); ++i) {
        m_rows.TickBox(i).EnableWindow(true);
        m_slider[std::size_t(i)].EnableWindow(true);
    }
}

void CRecGridPage::HideRowControls()
{
    for (int i = 0; i < kRows; ++i) {
        const std::size_t n = std::size_t(i);
        // Unticking here is what clears every row's tick on each tab change.
        m_rows.SetTicked(i, false);
        m_rows.ShowRow(i, false);
        Show(m_slider[n], false);
        Show(m_lblRate[n], false);
        for (auto& choices : m_btnChoice)
            Show(choices[n], false);
        Show(m_btnOn[n], false);
        Show(m_btnOff[n], false);
    }
    m_rows.ShowButtons(false);
}

void CRecGridPage::ShowChoiceState(int row, int res)
{
    // 1 is 2CIF, 2 CIF; anything else shows as 4CIF.
    const int shown = res == 1 || res == 2 ? res : 0;
    for (int r = 0; r < 3; ++r)
        m_btnChoice[std::size_t(r)][std::size_t(row)].SetState(r == shown ? 1 : 0);
}

void CRecGridPage::ShowResolutionTab()
{
    BeginTab(TAB_RESOLUTION);
    HideRowControls();
    // Only channel 0's resolution is read; every row shows it, though only row 0's buttons become
    // visible.
    const int res = Grid().Res(0);
    for (int i = 0; i < ChannelCount(); ++i)
        ShowChoiceState(i, res);
    // Row 1's choice stands for the whole mode.
    for (auto& choices : m_btnChoice)
        Show(choices[0], true);
}

void CRecGridPage::SetRateText(int row, int rate)
{
    m_lblRate[std::size_t(row)].SetText(QString::asprintf("%d ", rate) + Text(kRateUnitText));
}

void CRecGridPage::ShowRateTab()
{
    BeginTab(TAB_RATE);
    HideRowControls();
    RateGrid grid = Grid();
    const int n = ChannelCount();
    for (int i = 0; i < n; ++i) {
        CImageSlider& slider = m_slider[std::size_t(i)];
        slider.SetChannelBitmaps(kTrack, kTrackActive);
        setuplook::SliderThumb(slider);
        slider.SetRange(0, grid.TopRate());
        slider.SetPos(ShownRate(i)); // clamped into the range; the record keeps its value
        // The range top is 25 on PAL and 30 on NTSC, and the label reads the slider back, so a
        // stored 40 on NTSC shows as 30.
        SetRateText(i, slider.GetPos());
        m_rows.ShowRow(i, true);
        Show(slider, true);
        Show(m_lblRate[std::size_t(i)], true);
    }
    if (SubProduct6())
        for (int i = 0; i < n; ++i) {
            if (CamPresent(i))
                continue;
            // An absent camera records nothing.
            m_rows.SetTicked(i, false);
            m_rows.TickBox(i).EnableWindow(false);
            m_slider[std::size_t(i)].SetPos(0);
            m_slider[std::size_t(i)].EnableWindow(false);
            // This is written straight into the record, bypassing SetRate, so neither the budget
            // nor the zero-total rule applies and audio is left as it was.
            grid.SetRateByte(i, 0);
            SetRateText(i, 0);
        }
    m_rows.ShowButtons(RateTabShowsRowButtons());
    // This runs after ShowButtons, so on a connected recorder under the grouped rule the row
    // buttons stay hidden whatever the page asked for, and the tick boxes of all 16 rows are
    // hidden.
    if (Client() && grid.GroupedRule()) {
        for (int i = 0; i < kRows; ++i)
            m_rows.TickBox(i).ShowWindow(SW_HIDE);
        m_rows.ShowButtons(false);
    }
}

void CRecGridPage::ShowAudioTab()
{
    BeginTab(TAB_AUDIO);
    HideRowControls();
    RateGrid grid = Grid();
    if (!SubProduct6()) {
        // One switch for the whole mode, kept in channel 1's byte.
        ShowSwitches(0, true);
        // When channel 0 records nothing, its audio byte is set to 0 in the record and its
        // switches are disabled.
        if (grid.Rate(0) > 0) {
            EnableSwitches(0, true);
            ShowSwitchState(0, grid.Audio(0) == 1);
        } else {
            grid.SetAudio(0, 0);
            EnableSwitches(0, false);
        }
        return;
    }
    const int n = ChannelCount();
    for (int i = 0; i < n; ++i) {
        m_rows.ShowRow(i, true);
        ShowSwitches(i, true);
        // m_pFrame is not null here, since SubProduct6() returned true.
        if (grid.Rate(i) > 0 && m_pFrame->HasAudioInput(i)) {
            EnableSwitches(i, true);
            ShowSwitchState(i, grid.Audio(i) == 1);
        } else {
            grid.SetAudio(i, 0);
            EnableSwitches(i, false);
        }
    }
    for (int i = 0; i < n; ++i) {
        // This runs after the first loop, so an absent camera's switches end up disabled even when
        // its rate and audio input would enable them; a silent channel's tick box is disabled too
        // unless the page keeps it.
        if (!CamPresent(i)) {
            m_rows.TickBox(i).EnableWindow(false);
            EnableSwitches(i, false);
        }
        if (grid.Rate(i) == 0 && !AudioTabKeepsSilentTicks())
            m_rows.TickBox(i).EnableWindow(false);
    }
}

// ---------------------------------------------------------------------------
// Switches

void CRecGridPage::ShowSwitches(int row, bool show)
{
    Show(m_btnOn[std::size_t(row)], show);
    Show(m_btnOff[std::size_t(row)], show);
}

void CRecGridPage::EnableSwitches(int row, bool enable)
{
    m_btnOn[std::size_t(row)].Enable(enable);
    m_btnOff[std::size_t(row)].Enable(enable);
}

void CRecGridPage::ShowSwitchState(int row, bool on)
{
    m_btnOn[std::size_t(row)].SetState(on ? 1 : 0);
    m_btnOff[std::size_t(row)].SetState(on ? 0 : 1);
}

std::vector<bool> CRecGridPage::Ticks() const
{
    // All 16 rows are read, including those beyond the channel count.
    std::vector<bool> t(kRows);
    for (int i = 0; i < kRows; ++i)
        t[std::size_t(i)] = m_rows.IsTicked(i);
    return t;
}

std::vector<int> CRecGridPage::SwitchRows(int row) const
{
    return TickedRowTargets(row, Ticks(), ChannelCount());
}

void CRecGridPage::WriteSwitch(int row, int value)
{
    // Only the audio tab writes the record; on any other tab a switch changes just the buttons,
    // unless a page overrides this.
    if (m_nTab == TAB_AUDIO)
        Grid().SetAudio(row, value);
}

void CRecGridPage::OnSwitch(int row, bool on)
{
    for (int j : SwitchRows(row)) {
        ShowSwitchState(j, on);
        WriteSwitch(j, on ? 1 : 0);
    }
}

bool CRecGridPage::AllCheckTicks(int row) const
{
    if (m_nTab == TAB_RATE && SubProduct6())
        return CamMarkedPresent(row);
    // On the audio tab only channels with a rate above 0 are ticked; tabs without a rule of their
    // own tick every row.
    if (m_nTab == TAB_AUDIO)
        return Grid().Rate(row) > 0;
    return true;
}

void CRecGridPage::OnAllCheck()
{
    for (int i = 0; i < ChannelCount(); ++i)
        if (AllCheckTicks(i))
            m_rows.SetTicked(i, true);
}

// ---------------------------------------------------------------------------
// Rates and resolution

void CRecGridPage::ShowRateChange(const RateGrid::Change& change)
{
    for (int j : change.rows) {
        m_slider[std::size_t(j)].SetPos(change.rate);
        SetRateText(j, change.rate);
        // A rate of 0 disables the row's audio switches, matching the audio byte that Write
        // cleared; a rate above 0 re-enables the tick box and the switches.
        if (change.rate == 0) {
            EnableSwitches(j, false);
        } else {
            m_rows.TickBox(j).EnableWindow(true);
            EnableSwitches(j, true);
        }
    }
}

void CRecGridPage::OnRateSliderMoved(int row)
{
    // The move is ignored off the rate tab or for a row beyond the channel count.
    if (m_nTab != TAB_RATE || row < 0 || row >= ChannelCount())
        return;
    // The slider's own position: the message may lag behind it.
    const int requested = m_slider[std::size_t(row)].GetPos();
    // SetRate may write less than was requested, and ShowRateChange then moves the slider back.
    // Example: PAL at CIF, four channels, row 0 edited alone with the others at 30, 30 and 25; a
    // request of 25 is capped to (100 - 85) / 1 = 15 and the slider snaps to 15.
    ShowRateChange(Grid().SetRate(row, requested, Ticks()));
}

void CRecGridPage::SetModeResolution(int res, int row)
{
    (void)row;
    // Every row's choice state follows, and SetResolution writes all channels without a mirror.
    // The rate sliders are not refreshed here; the rate tab rereads the record when it is shown.
    for (int j = 0; j < ChannelCount(); ++j)
        ShowChoiceState(j, res);
    Grid().SetResolution(res);
}

// ---------------------------------------------------------------------------
// Messages

void CRecGridPage::OnCommand(int id, int code)
{
    // All Check is handled before the channel rows see the id, and only on a click.
    if (id == SetupChannelRows::IDC_ALL_CHECK) {
        if (code == BN_CLICKED)
            OnAllCheck();
        return;
    }
    // Ids the channel rows handle, and notifications other than a click, stop here.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    if (id >= IDC_TAB0 && id < IDC_TAB0 + 4)
        ShowTab(id - IDC_TAB0);
    else if (id >= IDC_ON0 && id < IDC_ON0 + kRows)
        OnSwitch(id - IDC_ON0, true);
    else if (id >= IDC_OFF0 && id < IDC_OFF0 + kRows)
        OnSwitch(id - IDC_OFF0, false);
    else if (id >= IDC_4CIF0 && id < IDC_CIF0 + kRows && (id - IDC_4CIF0) % 20 < kRows)
        SetModeResolution((id - IDC_4CIF0) / 20, (id - IDC_4CIF0) % 20);
}

LRESULT CRecGridPage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        const int id = int(w);
        // The slider's id arrives in wParam, and the message is consumed whatever the id.
        if (id >= IDC_SLIDER0 && id < IDC_SLIDER0 + kRows)
            OnRateSliderMoved(id - IDC_SLIDER0);
        return 0;
    }
    return CSetupPage::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// Mode 0 and mode 3

namespace {
// These templates are built during static initialization and last for the whole program; each page
// is given a pointer to one.
const DialogTemplate kMode0Template = CRecGridPage::MakeTemplate(CRecMode0Dlg::IDD);
const DialogTemplate kScheduleTemplate = CRecGridPage::MakeTemplate(CRecScheduleDlg::IDD);
} // namespace

CRecMode0Dlg::CRecMode0Dlg() : CRecGridPage(&kMode0Template) {}

CRecScheduleDlg::CRecScheduleDlg() : CRecGridPage(&kScheduleTemplate) {}

void CRecScheduleDlg::SetupExtras()
{
    LayPageButton(m_btnPage, 304, kSetText);
}

void CRecScheduleDlg::OnCommand(int id, int code)
{
    if (id == IDC_PAGE_BUTTON) {
        // Any notification on the page button is consumed, but only a click with a frame opens the
        // weekly schedule.
        if (code == BN_CLICKED && m_pFrame)
            m_pFrame->ShowWeekSchedulePage(); // this page goes; its edits are in the record
        return;
    }
    CRecGridPage::OnCommand(id, code);
}
