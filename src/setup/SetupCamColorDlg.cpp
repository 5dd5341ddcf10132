/*
 * Edits four colour attributes per channel; the tabs choose which attribute every row shows and
 * sets. Each channel row has a slider from 0 to 100 and a read-out. Moving one row's slider copies
 * its position to the rows that the shared channel-row helper reports as following it. Reset sets
 * the ticked rows to kResetValue. Each change is written at once into the record under the current
 * attribute, clamped to 0..100. Rows at or beyond the channel count exist but stay hidden.
 */
#include "setup/SetupCamColorDlg.h"

#include "platform/Resources.h"

#include <algorithm>

using namespace platform;

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;
// The second and third tabs share one bitmap; the first and last tabs each have their own.
constexpr unsigned kTabBitmaps[CSetupCamColorDlg::kAttributes] = {2255, 2256, 2256, 2257};
// The tab labels are four consecutive string ids from this one, taken in tab order as
// kTabTextFirst + j.
constexpr unsigned kTabTextFirst = 5664; // hue, saturation, contrast, brightness
constexpr unsigned kResetText = 5642;

const DialogTemplate kCamColorTemplate = [] {
    using D = CSetupCamColorDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int j = 0; j < D::kAttributes; ++j)
        t.controls.push_back({D::IDC_TAB0 + j, ControlKind::Button, 2 + 100 * j, 0, 100, 24, BS_OWNERDRAW, ""});
    SetupChannelRows::AddToTemplate(t, 30);
    // Slider and read-out ids run consecutively from IDC_SLIDER0 and IDC_VALUE0, so OnMessage can
    // recover a row by subtracting the base id. Each row sits kRowStep pixels below the one before
    // it.
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        const int y = kRowStep * i;
        t.controls.push_back({D::IDC_SLIDER0 + i, ControlKind::Static, 103, 33 + y, 190, 9, SS_NOTIFY, ""});
        t.controls.push_back({D::IDC_VALUE0 + i, ControlKind::Static, 315, 31 + y, 72, 14, 0, ""});
    }
    t.controls.push_back({D::IDC_RESET, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CSetupCamColorDlg::CSetupCamColorDlg() : CSetupPage(&kCamColorTemplate, kBackground) {}

void CSetupCamColorDlg::DoDataExchange()
{
    for (int j = 0; j < kAttributes; ++j)
        SubclassDlgItem(IDC_TAB0 + j, &m_btnTab[std::size_t(j)]);
    m_rows.Subclass(*this);
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        SubclassDlgItem(IDC_SLIDER0 + i, &m_slider[std::size_t(i)]);
        SubclassDlgItem(IDC_VALUE0 + i, &m_lblValue[std::size_t(i)]);
    }
    SubclassDlgItem(IDC_RESET, &m_btnReset);
}

void CSetupCamColorDlg::SetupControls()
{
    for (int j = 0; j < kAttributes; ++j)
        setuplook::TabButton(m_btnTab[std::size_t(j)], kTabBitmaps[j],
                             Resources::Instance().LoadString(kTabTextFirst + unsigned(j)),
                             Rect(2 + 100 * j, 0, 102 + 100 * j, 24));
    m_rows.Setup(ChannelCount());
    for (int i = 0; i < SetupChannelRows::kRows; ++i) {
        const int y = kRowStep * i;
        m_rows.ChannelLabel(i).MoveWindow(28, 32 + y, 50, 14);
        setuplook::RowSlider(m_slider[std::size_t(i)], 0, 100, Rect(103, 33 + y, 293, 42 + y));
        setuplook::ReadOutLabel(m_lblValue[std::size_t(i)], QString(), Rect(315, 31 + y, 387, 45 + y));
        // Hidden rows are still positioned. SelectAttribute never loads values into them, and
        // OnMessage ignores their slider changes.
        const int shown = i < ChannelCount() ? SW_SHOW : SW_HIDE;
        m_slider[std::size_t(i)].ShowWindow(shown);
        m_lblValue[std::size_t(i)].ShowWindow(shown);
    }
    setuplook::TextButton(m_btnReset, setuplook::kRowButtonBitmap, kResetText, Rect(304, 396, 401, 418));
    // Opening on the first tab loads every visible slider and read-out from the record.
    SelectAttribute(0);
}

void CSetupCamColorDlg::SelectAttribute(int attribute)
{
    // An out-of-range attribute is ignored, and the current tab and rows stay as they are.
    if (attribute < 0 || attribute >= kAttributes)
        return;
    m_nAttribute = attribute;
    for (CTextImageButton& tab : m_btnTab)
        tab.SetState(0);
    m_btnTab[std::size_t(attribute)].SetState(1);
    // The record is only read: a value beyond 100 shows at the end of the
    // slider and stays as received until its row is set.
    for (int i = 0; i < ChannelCount(); ++i) {
        CImageSlider& slider = m_slider[std::size_t(i)];
        slider.SetPos(Db().Get(setupdb::kCamColor, attribute, i));
        // Every visible row is unticked on each attribute switch, so a Reset applies only to rows
        // ticked after that switch.
        m_rows.SetTicked(i, false);
        m_lblValue[std::size_t(i)].SetText(QString::number(slider.GetPos()));
    }
}

// The row is not range-checked here. The slider and the record take the value separately: the
// record gets it clamped, so for example 120 is stored as 100, and the read-out shows whatever
// position the slider kept.
void CSetupCamColorDlg::SetRow(int row, int value)
{
    m_slider[std::size_t(row)].SetPos(value);
    m_lblValue[std::size_t(row)].SetText(QString::number(m_slider[std::size_t(row)].GetPos()));
    Db().Set(setupdb::kCamColor, m_nAttribute, row, std::uint8_t(std::clamp(value, 0, 100)));
}

void CSetupCamColorDlg::OnSliderChange(int row)
{
    const int v = m_slider[std::size_t(row)].GetPos();
    // The moved slider's position is read once and applied to each row the helper returns, with
    // every such row writing to the record.
    for (int i : m_rows.RowsFollowing(row))
        SetRow(i, v);
}

void CSetupCamColorDlg::OnReset()
{
    // Only visible rows are considered, so hidden rows are never reset even if they are ticked.
    for (int i = 0; i < ChannelCount(); ++i)
        if (m_rows.IsTicked(i))
            SetRow(i, kResetValue);
}

void CSetupCamColorDlg::OnCommand(int id, int code)
{
    // The row helper sees every command first. Only clicks it does not take reach the tabs and
    // Reset.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    if (id >= IDC_TAB0 && id < IDC_TAB0 + kAttributes)
        SelectAttribute(id - IDC_TAB0);
    else if (id == IDC_RESET)
        OnReset();
}

LRESULT CSetupCamColorDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        // The notification carries the slider's control id in `w`. An id outside the visible rows,
        // such as a hidden row's slider, is consumed without any effect.
        const int row = int(w) - IDC_SLIDER0;
        if (row >= 0 && row < ChannelCount())
            OnSliderChange(row);
        return 0;
    }
    return CSetupPage::OnMessage(msg, w, l);
}
