/*
 * Builds the PTZ camera page (one row per channel) and the keyboard controller page (one row) on a
 * shared base. Each page's control layout is a static dialog template. DoDataExchange binds the
 * controls and SetupControls lays them out. SetupControls also creates the PtzDeviceModel over the
 * record, with the protocol table the connection facts give. ShowTab switches between the ID,
 * protocol and baud rate tabs. Value-label clicks ask the frame for a list pop-up whose answer
 * returns through ApplyListChoice, and slider moves arrive as WM_IMAGESLIDER_CHANGE. Both paths
 * apply the change to the rows Targets returns and redraw each of them. Every value read and
 * change uses the current tab m_nTab.
 */
#include "setup/system/SetupPtzDevicePage.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

using namespace platform;
using namespace ptzsetup;

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;
constexpr unsigned kTabBitmaps[3] = {2252, 2253, 2254};
constexpr unsigned kTabTexts[3] = {5486, 5711, 5712}; // ID, Protocol, Baud Rate
constexpr unsigned kNextText = 5584;

// The value label of row r: short on the ID tab (beside the slider), wide on the others.
Rect ValuePlace(int tab, int row)
{
    // The label's y follows the row. On the ID tab the label is 72 pixels wide at x 315, right of
    // the slider. The other tabs hide the slider, so the label moves to x 165 and widens to 180
    // pixels.
    const int y = 31 + kRowStep * row;
    return tab == kTabId ? Rect(315, y, 315 + 72, y + 14) : Rect(165, y, 165 + 180, y + 14);
}

// Both pages' controls: the tabs, the sliders and value labels of `rows`
// rows (values from `valueId0`) and Up at `upX`.
void AddPtzControls(DialogTemplate& t, int rows, int valueId0, int upX)
{
    // Three 133-pixel tabs at x 2, 135 and 268.
    for (int k = 0; k < CSetupPtzDevicePage::kTabs; ++k)
        t.controls.push_back({CSetupPtzDevicePage::IDC_TAB0 + k, ControlKind::Button, 2 + 133 * k, 0, 133, 24, BS_OWNERDRAW, ""});
    for (int r = 0; r < rows; ++r) {
        const int y = kRowStep * r;
        t.controls.push_back({CSetupPtzDevicePage::IDC_SLIDER0 + r, ControlKind::Slider, 103, 33 + y, 190, 9, WS_TABSTOP, ""});
        // Value labels start at the ID tab's place, where ShowTab(kTabId) leaves them.
        t.controls.push_back({valueId0 + r, ControlKind::Static, 315, 31 + y, 72, 14, SS_NOTIFY, ""});
    }
    t.controls.push_back({CSetupPtzDevicePage::IDC_UP, ControlKind::Button, upX, 396, 97, 22, BS_OWNERDRAW, ""});
}

const DialogTemplate kCameraTemplate = [] {
    DialogTemplate t{CSetupPtzCameraDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // The camera page carries the channel rows and all kRows sliders. SetupControls hides those
    // past the channel count.
    SetupChannelRows::AddToTemplate(t, 30);
    // Up sits at x 204 here, leaving 305 to Next.
    AddPtzControls(t, SetupChannelRows::kRows, CSetupPtzCameraDlg::IDC_VALUE0, 204);
    t.controls.push_back({CSetupPtzDevicePage::IDC_NEXT, ControlKind::Button, 305, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

const DialogTemplate kControllerTemplate = [] {
    DialogTemplate t{CSetupPtzControllerDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // With no Next button the controller's Up takes Next's place at x 305.
    AddPtzControls(t, 1, CSetupPtzControllerDlg::IDC_VALUE, 305);
    t.controls.push_back({CSetupPtzControllerDlg::IDC_NAME, ControlKind::Static, 28, 32, 72, 14, 0, ""});
    return t;
}();

} // namespace

PtzProtocolTable PtzTableInUse(const SetupConnectionFacts& facts, Device device)
{
    // Without a connection the page gets a default-constructed table.
    if (!facts.connected)
        return PtzProtocolTable();
    // Once the extended tables have arrived they are used in place of the basic one.
    if (facts.hasEtcInfoEx)
        return PtzProtocolTable::FromExtended(device, facts.etcInfoEx.data(), facts.etcInfoEx.size());
    return PtzProtocolTable::FromBasic(device, facts.etcInfo.data(), facts.etcInfo.size());
}

// ---------------------------------------------------------------------------
// The shared page

CSetupPtzDevicePage::CSetupPtzDevicePage(const DialogTemplate* tpl, unsigned background, Device device, int valueId0)
    : CSystemSetupPage(tpl, background), m_device(device), m_nValueId0(valueId0)
{
    SetClosePopupsOnPress(true);
}

int CSetupPtzDevicePage::RowCount() const
{
    // Every row check on these pages goes through this, so a camera page with fewer channels
    // ignores the extra rows' ids and messages.
    return m_device == Device::Camera ? ChannelCount() : 1;
}

void CSetupPtzDevicePage::DoDataExchange()
{
    if (SetupChannelRows* rows = Rows())
        rows->Subclass(*this);
    for (int k = 0; k < kTabs; ++k)
        SubclassDlgItem(IDC_TAB0 + k, &m_btnTab[std::size_t(k)]);
    // All kRows controls are bound whatever the channel count, since the template always holds
    // them.
    const int rows = m_device == Device::Camera ? SetupChannelRows::kRows : 1;
    for (int r = 0; r < rows; ++r) {
        SubclassDlgItem(IDC_SLIDER0 + r, &m_slider[std::size_t(r)]);
        SubclassDlgItem(m_nValueId0 + r, &m_lblValue[std::size_t(r)]);
    }
    if (CTextImageButton* next = NextButton())
        SubclassDlgItem(IDC_NEXT, next);
    SubclassDlgItem(IDC_UP, &m_btnUp);
}

void CSetupPtzDevicePage::SetupControls()
{
    // Built here and not in the constructor because it needs the record and texts, which come from
    // the host. Everything below, including ShowTab, reads through it.
    m_model.emplace(Db(), m_device, Host().Text(setuplook::kOffText));
    // Set before ShowTab so the first values shown come from the table in use.
    m_model->SetTable(PtzTableInUse(Host().Facts(), m_device));
    if (SetupChannelRows* rows = Rows()) {
        rows->Setup(ChannelCount());
        // The channel labels here are 50 pixels wide.
        for (int r = 0; r < SetupChannelRows::kRows; ++r) {
            const int y = 32 + kRowStep * r;
            rows->ChannelLabel(r).MoveWindow(28, y, 50, 14);
        }
    }
    for (int k = 0; k < kTabs; ++k)
        setuplook::TabButton(m_btnTab[std::size_t(k)], kTabBitmaps[k], Host().Text(kTabTexts[k]),
                             Rect(2 + 133 * k, 0, 135 + 133 * k, 24));
    const int rows = m_device == Device::Camera ? SetupChannelRows::kRows : 1;
    for (int r = 0; r < rows; ++r) {
        CImageSlider& slider = m_slider[std::size_t(r)];
        setuplook::RowSlider(slider, 0, 255, Rect(103, 33 + kRowStep * r, 293, 42 + kRowStep * r));
        slider.EnableFocusRect(true);
        setuplook::ValueLabel(m_lblValue[std::size_t(r)], QString(), ValuePlace(kTabId, r));
        // For example, a recorder with 4 channels hides the sliders and labels of rows 4 and up.
        const int shown = r < RowCount() ? SW_SHOW : SW_HIDE;
        slider.ShowWindow(shown);
        m_lblValue[std::size_t(r)].ShowWindow(shown);
    }
    if (CTextImageButton* next = NextButton())
        setuplook::TextButton(*next, setuplook::kRowButtonBitmap, kNextText, Rect(305, 396, 402, 418));
    const int upX = m_device == Device::Camera ? 204 : 305;
    setuplook::TextButton(m_btnUp, setuplook::kRowButtonBitmap, 0, Rect(upX, 396, upX + 97, 418));
    m_btnUp.SetText(0, QStringLiteral("Up"), 1);
    // The serial page exists on Sub52 recorders only; without a connection it shows.
    const SetupConnectionFacts& facts = Host().Facts();
    m_btnUp.ShowWindow(!facts.connected || facts.sub52 ? SW_SHOW : SW_HIDE);
    // Comes last so the model, the table and every control exist before values are drawn.
    ShowTab(kTabId);
}

void CSetupPtzDevicePage::ShowTab(int tab)
{
    if (tab < 0 || tab >= kTabs)
        return;
    // An open list belongs to the old tab. ApplyListChoice applies answers under m_nTab, so it is
    // closed before the tab changes.
    if (m_pFrame)
        m_pFrame->ClosePopups();
    m_nTab = tab;
    for (int k = 0; k < kTabs; ++k)
        m_btnTab[std::size_t(k)].SetState(k == tab ? 1 : 0);
    for (int r = 0; r < RowCount(); ++r) {
        CImageSlider& slider = m_slider[std::size_t(r)];
        // Only the ID tab reloads range and position; the other tabs keep their sliders hidden.
        if (tab == kTabId) {
            slider.SetRange(0, 255);
            slider.SetPos(m_model->Id(r));
        }
        slider.ShowWindow(tab == kTabId ? SW_SHOW : SW_HIDE);
        CSkinLabel& label = m_lblValue[std::size_t(r)];
        setuplook::ValueLabel(label, m_model->ValueText(tab, r), ValuePlace(tab, r));
        label.ShowWindow(SW_SHOW);
    }
    // Every tab change clears all row ticks.
    if (SetupChannelRows* rows = Rows())
        for (int r = 0; r < SetupChannelRows::kRows; ++r)
            rows->SetTicked(r, false);
}

std::vector<int> CSetupPtzDevicePage::Targets(int row) const
{
    if (row < 0 || row >= RowCount())
        return {};
    // Rows() is not const, hence the cast; the channel rows decide which rows an edit on `row`
    // reaches.
    if (SetupChannelRows* rows = const_cast<CSetupPtzDevicePage*>(this)->Rows())
        return rows->RowsFollowing(row);
    // A page without channel rows edits the one row alone.
    return {row};
}

void CSetupPtzDevicePage::ShowValue(int row)
{
    m_lblValue[std::size_t(row)].SetText(m_model->ValueText(m_nTab, row));
    // Slider positions are refreshed only on the ID tab, the only tab that shows them.
    if (m_nTab == kTabId)
        m_slider[std::size_t(row)].SetPos(m_model->Id(row));
}

void CSetupPtzDevicePage::OnValueClick(int row)
{
    if (row < 0 || row >= RowCount())
        return;
    const CSkinLabel& label = m_lblValue[std::size_t(row)];
    const int width = PtzDeviceModel::ListWidth(m_nTab);
    // A list that exists but is empty still opens; a missing list opens an empty pop-up through
    // AskList.
    if (const std::optional<QStringList> items = m_model->ListItems(m_nTab, row))
        AskListEvenEmpty(row, label, *items, width);
    else
        AskList(row, label, {}, width); // none: the recorder's own table leaves the keyboard no list
}

void CSetupPtzDevicePage::ApplyListChoice(int row, int index)
{
    const std::vector<int> targets = Targets(row);
    // A choice the model rejects redraws nothing.
    if (targets.empty() || !m_model->ApplyListChoice(m_nTab, targets, index))
        return;
    for (int r : targets)
        ShowValue(r);
}

void CSetupPtzDevicePage::OnSliderChange(int row)
{
    const std::vector<int> targets = Targets(row);
    if (targets.empty())
        return;
    // The moved slider's position is applied to every target. Redrawing each target also moves
    // their sliders to match.
    const int pos = m_slider[std::size_t(row)].GetPos();
    m_model->ApplySlider(targets, pos);
    for (int r : targets)
        ShowValue(r);
}

void CSetupPtzDevicePage::OnCommand(int id, int code)
{
    // The channel rows get the first chance at a command and end it when they take it.
    if (SetupChannelRows* rows = Rows(); rows && rows->OnCommand(id, code))
        return;
    if (code != BN_CLICKED) // STN_CLICKED of the value labels is the same code
        return;
    // Tab ids come first, then value labels within RowCount only, then navigation. Next counts
    // only on a page that has a Next button.
    if (id >= IDC_TAB0 && id < IDC_TAB0 + kTabs)
        ShowTab(id - IDC_TAB0);
    else if (id >= m_nValueId0 && id < m_nValueId0 + RowCount())
        OnValueClick(id - m_nValueId0);
    else if ((id == IDC_NEXT && NextButton()) || id == IDC_UP)
        NavigateSetupPage(*m_pFrame, Slot(), id);
}

LRESULT CSetupPtzDevicePage::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        // The message's first parameter is the slider's control id. A slider outside the shown
        // rows is ignored but the message is still treated as handled.
        const int row = int(w) - IDC_SLIDER0;
        if (row >= 0 && row < RowCount())
            OnSliderChange(row);
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// The two pages

CSetupPtzCameraDlg::CSetupPtzCameraDlg()
    : CSetupPtzDevicePage(&kCameraTemplate, kBackground, Device::Camera, IDC_VALUE0)
{
}

// The controller page is the Keyboard device, with a single value label at IDC_VALUE.
CSetupPtzControllerDlg::CSetupPtzControllerDlg()
    : CSetupPtzDevicePage(&kControllerTemplate, kBackground, Device::Keyboard, IDC_VALUE)
{
}

void CSetupPtzControllerDlg::DoDataExchange()
{
    // The base binds the tabs, the one row and Up first; the name label is added after them.
    CSetupPtzDevicePage::DoDataExchange();
    SubclassDlgItem(IDC_NAME, &m_lblName);
}

void CSetupPtzControllerDlg::SetupControls()
{
    // The base lays out and shows the tabs and row first. The caption is placed afterwards at the
    // spot where the camera page has its channel labels.
    CSetupPtzDevicePage::SetupControls();
    // Where the camera page names a row's channel: what the one row sets up.
    setuplook::CaptionLabel(m_lblName, Host().Text(kNameText), Rect(28, 32, 100, 46));
}
