/*
 * Builds the PTZ speed page from a fixed template and drives it. SetupControls creates the
 * PtzSpeedModel over the record, lays out the channel rows, tabs, sliders and value labels, then
 * shows tab 0. A slider move arrives as WM_IMAGESLIDER_CHANGE, passes through the ticked-row rule
 * to the model, and its result is written back to every affected row. A tab click re-reads every
 * row from the model, and Prev and Up hand their ids to NavigateSetupPage. ShowTab and the slider
 * handler dereference the model, so they depend on SetupControls having run first.
 */
#include "setup/system/SetupPtzSpeedDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

using namespace platform;

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;
constexpr unsigned kTabBitmaps[4] = {2255, 2256, 2256, 2257};
constexpr unsigned kTabTexts[4] = {5720, 5721, 5722, 5723}; // Pan Low, Pan High, Tilt Low, Tilt High
constexpr unsigned kPrevText = 5583;

using D = CSetupPtzSpeedDlg;

const DialogTemplate kSpeedTemplate = [] {
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    // The same 30 that m_rows is built with, so the row controls added here are the ones
    // m_rows.Subclass finds.
    SetupChannelRows::AddToTemplate(t, 30);
    for (int k = 0; k < D::kTabs; ++k)
        t.controls.push_back({D::IDC_TAB0 + k, ControlKind::Button, 2 + 100 * k, 0, 100, 24, BS_OWNERDRAW, ""});
    for (int r = 0; r < SetupChannelRows::kRows; ++r) {
        // Each row's slider and label sit kRowStep below the previous row's; row 2, for example,
        // is 2 * kRowStep lower than row 0.
        const int y = kRowStep * r;
        t.controls.push_back({D::IDC_SLIDER0 + r, ControlKind::Slider, 103, 33 + y, 190, 9, WS_TABSTOP, ""});
        t.controls.push_back({D::IDC_VALUE0 + r, ControlKind::Static, 315, 31 + y, 72, 14, 0, ""});
    }
    t.controls.push_back({D::IDC_PREV, ControlKind::Button, 305, 396, 97, 22, BS_OWNERDRAW, ""});
    t.controls.push_back({D::IDC_UP, ControlKind::Button, 204, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CSetupPtzSpeedDlg::CSetupPtzSpeedDlg() : CSystemSetupPage(&kSpeedTemplate, kBackground) {}

void CSetupPtzSpeedDlg::DoDataExchange()
{
    m_rows.Subclass(*this);
    for (int k = 0; k < kTabs; ++k)
        SubclassDlgItem(IDC_TAB0 + k, &m_btnTab[std::size_t(k)]);
    for (int r = 0; r < SetupChannelRows::kRows; ++r) {
        SubclassDlgItem(IDC_SLIDER0 + r, &m_slider[std::size_t(r)]);
        SubclassDlgItem(IDC_VALUE0 + r, &m_lblValue[std::size_t(r)]);
    }
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
    SubclassDlgItem(IDC_UP, &m_btnUp);
}

void CSetupPtzSpeedDlg::SetupControls()
{
    m_model.emplace(Db());
    m_rows.Setup(ChannelCount());
    for (int r = 0; r < SetupChannelRows::kRows; ++r)
        m_rows.ChannelLabel(r).MoveWindow(28, 32 + kRowStep * r, 50, 14);
    for (int k = 0; k < kTabs; ++k)
        setuplook::TabButton(m_btnTab[std::size_t(k)], kTabBitmaps[k], Host().Text(kTabTexts[k]),
                             Rect(2 + 100 * k, 0, 102 + 100 * k, 24));
    for (int r = 0; r < SetupChannelRows::kRows; ++r) {
        const int y = kRowStep * r;
        CImageSlider& slider = m_slider[std::size_t(r)];
        setuplook::RowSlider(slider, ptzsetup::PtzSpeedModel::kMin, ptzsetup::PtzSpeedModel::kMax,
                             Rect(103, 33 + y, 293, 42 + y));
        slider.EnableFocusRect(true);
        // The number only shows the slider: no hover look.
        CSkinLabel& label = m_lblValue[std::size_t(r)];
        setuplook::ReadOutLabel(label, QString(), Rect(315, 31 + y, 387, 45 + y));
        // Rows at or past the recorder's channel count stay hidden but still exist, so the arrays
        // keep a fixed size.
        const int shown = r < ChannelCount() ? SW_SHOW : SW_HIDE;
        slider.ShowWindow(shown);
        label.ShowWindow(shown);
    }
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, kPrevText, Rect(305, 396, 402, 418));
    setuplook::TextButton(m_btnUp, setuplook::kRowButtonBitmap, 0, Rect(204, 396, 301, 418));
    m_btnUp.SetText(0, QStringLiteral("Up"), 1);
    const SetupConnectionFacts& facts = Host().Facts();
    // Up is shown with no connection, or on a Sub52 recorder.
    m_btnUp.ShowWindow(!facts.connected || facts.sub52 ? SW_SHOW : SW_HIDE);
    // Fills every visible row from the model; until this runs, the sliders and labels are empty.
    ShowTab(0);
}

void CSetupPtzSpeedDlg::ShowTab(int tab)
{
    // Out-of-range tabs are ignored, which leaves the current tab and rows unchanged.
    if (tab < 0 || tab >= kTabs)
        return;
    m_nTab = tab;
    for (int k = 0; k < kTabs; ++k)
        m_btnTab[std::size_t(k)].SetState(k == tab ? 1 : 0);
    for (int r = 0; r < ChannelCount(); ++r) {
        // Unticking on every switch keeps a tick made on one tab from carrying a change into
        // another tab.
        m_rows.SetTicked(r, false);
        ShowPos(r, m_model->SliderPos(tab, r));
        if (tab == 0) {
            m_rows.TickBox(r).EnableWindow(true);
            m_slider[std::size_t(r)].EnableWindow(true);
        }
    }
}

void CSetupPtzSpeedDlg::ShowPos(int row, int pos)
{
    m_slider[std::size_t(row)].SetPos(pos);
    // The label reads the position back from the slider rather than using pos, so it shows what
    // the slider actually holds.
    m_lblValue[std::size_t(row)].SetText(QString::number(m_slider[std::size_t(row)].GetPos()));
}

void CSetupPtzSpeedDlg::OnSliderChange(int row)
{
    // An empty list (for example, a row the ticked-row rule excludes) changes nothing.
    const std::vector<int> targets = m_rows.RowsFollowing(row);
    if (targets.empty())
        return;
    // ApplySlider returns the position it kept. All target rows, including the dragged one, are
    // set to that position, so a value the model adjusts shows at once.
    const int pos = m_model->ApplySlider(m_nTab, targets, m_slider[std::size_t(row)].GetPos());
    for (int r : targets)
        ShowPos(r, pos);
}

void CSetupPtzSpeedDlg::OnCommand(int id, int code)
{
    // The channel rows get the command first; when they consume it, it does not reach the tabs or
    // buttons.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    if (id >= IDC_TAB0 && id < IDC_TAB0 + kTabs)
        ShowTab(id - IDC_TAB0);
    else if (id == IDC_PREV || id == IDC_UP)
        NavigateSetupPage(*m_pFrame, Slot(), id);
}

LRESULT CSetupPtzSpeedDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        // w carries the slider's control id, and subtracting IDC_SLIDER0 gives its row. Ids of
        // hidden rows or of other controls fall outside the range and are ignored.
        const int row = int(w) - IDC_SLIDER0;
        if (row >= 0 && row < ChannelCount())
            OnSliderChange(row);
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}
