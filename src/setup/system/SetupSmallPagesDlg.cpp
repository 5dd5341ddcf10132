/*
 * Two System pages over the models in SetupSmallPagesModel. The auto-delete page keeps one slider
 * and a read-out in step with AutoDeleteModel. The options page places its name/value label pairs
 * by the model's rows, places and bar count. Each page creates its model in SetupControls, so the
 * handlers that use it depend on that having run. Value clicks on the options page ask the frame
 * for the model's pop-up, and the answer returns through ApplyListChoice.
 */
#include "setup/system/SetupSmallPagesDlg.h"

using namespace platform;

namespace {

constexpr int kRowStep = 23;

const DialogTemplate kAutoDeleteTemplate{
    CSetupAutoDeleteDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "",
    {
        {CSetupAutoDeleteDlg::IDC_SLIDER, ControlKind::Static, 103, 10, 190, 9, WS_TABSTOP, ""},
        {CSetupAutoDeleteDlg::IDC_VALUE, ControlKind::Static, 315, 8, 72, 14, 0, ""},
    }};

const DialogTemplate kEtcTemplate = [] {
    DialogTemplate t{CSetupEtcDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int r = 0; r < EtcOptionsModel::kRows; ++r) {
        t.controls.push_back({CSetupEtcDlg::IDC_NAME0 + 2 * r, ControlKind::Static, 10, 9 + kRowStep * r, 120, 14, 0, ""});
        t.controls.push_back(
            {CSetupEtcDlg::IDC_VALUE0 + 2 * r, ControlKind::Static, 190, 8 + kRowStep * r, 150, 14, SS_NOTIFY, ""});
    }
    return t;
}();

constexpr unsigned kSliderChannel = 1695, kSliderActive = 1696;

} // namespace

// ---------------------------------------------------------------------------
// CSetupAutoDeleteDlg

CSetupAutoDeleteDlg::CSetupAutoDeleteDlg() : CSystemSetupPage(&kAutoDeleteTemplate, kBackground) {}

void CSetupAutoDeleteDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_SLIDER, &m_slider);
    SubclassDlgItem(IDC_VALUE, &m_value);
}

void CSetupAutoDeleteDlg::SetupControls()
{
    m_model.emplace(Host());
    m_slider.EnableFocusRect(true);
    m_slider.SetChannelBitmaps(kSliderChannel, kSliderActive, false);
    setuplook::SliderThumb(m_slider);
    m_slider.SetMargins(0, 0, 0, 0);
    // 0 is the "never" end of the range and AutoDeleteModel::kMax is the top.
    m_slider.SetRange(0, AutoDeleteModel::kMax);
    m_slider.MoveWindow(103, 10, 190, 9);
    // Position caps a larger stored byte at kMax, so the thumb always lands inside the range.
    m_slider.SetPos(m_model->Position());
    m_value.SetBitmap(0, setuplook::kValueBody);
    m_value.SetStyle(setuplook::kValue, setuplook::kValue, 0, false, true, 9, QStringLiteral("Arial Bold"));
    m_value.MoveWindow(315, 8, 72, 14);
    m_value.SetText(m_model->Text(m_model->Position()));
}

void CSetupAutoDeleteDlg::OnSliderChange()
{
    const int p = m_slider.GetPos();
    // The text is shown before storing, and Store clamps to 0-kMax, so the byte written stays in
    // the slider's range.
    m_value.SetText(m_model->Text(p));
    m_model->Store(p);
}

LRESULT CSetupAutoDeleteDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    // A press moves the thumb as a drag does; the released position is the one kept.
    if ((msg == WM_IMAGESLIDER_CHANGE || msg == WM_IMAGESLIDER_BEGIN || msg == WM_IMAGESLIDER_END)
        && int(w) == IDC_SLIDER) {
        // Every one of the three notifications writes the byte, so the value released is the last
        // one stored.
        OnSliderChange();
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}

// ---------------------------------------------------------------------------
// CSetupEtcDlg

CSetupEtcDlg::CSetupEtcDlg() : CSystemSetupPage(&kEtcTemplate, kBackground) {}

void CSetupEtcDlg::DoDataExchange()
{
    for (int r = 0; r < EtcOptionsModel::kRows; ++r) {
        SubclassDlgItem(IDC_NAME0 + 2 * r, &m_name[std::size_t(r)]);
        SubclassDlgItem(IDC_VALUE0 + 2 * r, &m_value[std::size_t(r)]);
    }
}

void CSetupEtcDlg::SetupControls()
{
    m_model.emplace(Host());
    SetClosePopupsOnPress(true);
    m_bmpRow.LoadBitmap(kRowBitmap);
    const QString names[EtcOptionsModel::kRows] = {Host().Text(5835), Host().Text(5836), QStringLiteral("RS485"),
                                                   Host().Text(6149)};
    for (int r = 0; r < EtcOptionsModel::kRows; ++r) {
        // Rows are placed by Place rather than by index. With the RS485 row hidden, row 3 takes
        // place 2 at y = 2 * 23 = 46.
        const int y = kRowStep * m_model->Place(r);
        setuplook::CaptionLabel(m_name[std::size_t(r)], names[r], Rect(10, 9 + y, 130, 23 + y));
        setuplook::ValueLabel(m_value[std::size_t(r)], m_model->Text(r), Rect(190, 8 + y, 340, 22 + y));
        // Hidden rows are still subclassed and laid out; they are only not shown.
        const int shown = m_model->RowShown(r) ? SW_SHOW : SW_HIDE;
        m_name[std::size_t(r)].ShowWindow(shown);
        m_value[std::size_t(r)].ShowWindow(shown);
    }
}

void CSetupEtcDlg::PaintOver(Dc& dc)
{
    // Bars fill places 0 to BarCount - 1, 23 apart; with three bars they start at y 5, 28 and 51.
    for (int k = 0; k < m_model->BarCount(); ++k)
        m_skin.DrawSkinBitmap(&dc, &m_bmpRow, 0, 5 + kRowStep * k, 403, 28 + kRowStep * k, true, 0);
}

void CSetupEtcDlg::OnCommand(int id, int code)
{
    // Name and value ids interleave from 790, so offsets from IDC_VALUE0 that are even are value
    // labels. For example, id 795 gives k 4 and row 2. Name ids and ids below 791 fail the test.
    const int k = id - IDC_VALUE0;
    if (code != STN_CLICKED || k < 0 || k % 2 != 0 || k / 2 >= EtcOptionsModel::kRows)
        return;
    const int row = k / 2;
    // PopupFor gives no request for a hidden row or for a stored value outside the row's list.
    Ask(m_value[std::size_t(row)], m_model->PopupFor(row));
}

void CSetupEtcDlg::ApplyListChoice(int row, int index)
{
    // The label is rewritten only when the model reports that it stored the choice.
    if (m_model->Choose(row, index))
        m_value[std::size_t(row)].SetText(m_model->Text(row));
}
