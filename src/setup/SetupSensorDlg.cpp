/*
 * Builds the sensor page: a template with the shared channel rows plus three owner-drawn type
 * buttons per row. The page then binds those controls and shows each row's stored sensor type as
 * its one selected button. A press on a type button writes that type to every row that m_rows
 * gives for the pressed row, then redraws each of those rows from the database. SetupControls
 * first lays out and shows rows by channel count, then applies the product's visibility, which
 * overrides that first pass.
 */
#include "setup/SetupSensorDlg.h"

#include "platform/Resources.h"
#include "setup/RemoteSetupDlg.h"

using namespace platform;

namespace {

constexpr int kRowStep = SetupChannelRows::kRowStep;
// Row s of value v has id kIds[v] + s. For example, value 1 in row 3 is 573.
constexpr int kIds[CSetupSensorDlg::kValues] = {CSetupSensorDlg::IDC_VALUE0, CSetupSensorDlg::IDC_VALUE1,
                                                CSetupSensorDlg::IDC_VALUE2};
constexpr int kButtonX[CSetupSensorDlg::kValues] = {75, 170, 265};
constexpr unsigned kTexts[CSetupSensorDlg::kValues] = {5243, 5709, 5710};
constexpr unsigned kButtonBitmap = 2140;
constexpr unsigned kSensorText = 5489;
constexpr int kCaptionGap = 2;

const DialogTemplate kSensorTemplate = [] {
    DialogTemplate t{CSetupSensorDlg::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    SetupChannelRows::AddToTemplate(t);
    for (int s = 0; s < SetupChannelRows::kRows; ++s)
        for (int v = 0; v < CSetupSensorDlg::kValues; ++v)
            t.controls.push_back({kIds[v] + s, ControlKind::Button, kButtonX[v], 6 + kRowStep * s, 95, 17, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CSetupSensorDlg::CSetupSensorDlg() : CSetupPage(&kSensorTemplate, kBackground) {}

void CSetupSensorDlg::DoDataExchange()
{
    // Binds the shared row controls before the buttons, so m_rows has its controls when
    // SetupControls calls Setup.
    m_rows.Subclass(*this);
    for (int s = 0; s < SetupChannelRows::kRows; ++s)
        for (int v = 0; v < kValues; ++v)
            SubclassDlgItem(kIds[v] + s, &m_btn[std::size_t(v)][std::size_t(s)]);
}

void CSetupSensorDlg::SetupControls()
{
    m_rows.Setup(ChannelCount());
    const QString prefix = Resources::Instance().LoadString(kSensorText);
    for (int s = 0; s < SetupChannelRows::kRows; ++s) {
        const int y = kRowStep * s;
        // The caption ends where the row's first button begins, so no part
        // of it lies hidden under the button.
        setuplook::CaptionLabel(m_rows.ChannelLabel(s), prefix + QString::asprintf("%02d", s + 1),
                                Rect(25, 9 + y, kButtonX[0] - kCaptionGap, 23 + y));
        for (int v = 0; v < kValues; ++v) {
            CTextImageButton& b = ValueButton(s, v);
            setuplook::SwitchButton(b, kButtonBitmap, kTexts[v], Rect(kButtonX[v], 6 + y, kButtonX[v] + 95, 23 + y));
            // This first pass hides the buttons of rows past the channel count. The product pass
            // below changes visibility again for rows within the channel count.
            b.ShowWindow(s < ChannelCount() ? SW_SHOW : SW_HIDE);
        }
        ShowRowValue(s);
    }
    // The product's layout last: four sensors on sub-product 6, else the first sensor's buttons alone.
    const bool sub6 = m_pFrame->IsSubProduct6();
    for (int s = 0; s < ChannelCount(); ++s) {
        // A row shows only on sub-product 6 and below row 4, but row 0's buttons always show. For
        // example, an 8-channel non-6 recorder keeps only row 0's three buttons.
        const bool rowShown = sub6 ? s < kSub6Rows : false;
        m_rows.ShowRow(s, rowShown);
        for (int v = 0; v < kValues; ++v)
            ValueButton(s, v).ShowWindow(rowShown || s == 0 ? SW_SHOW : SW_HIDE);
    }
    m_rows.ShowButtons(sub6);
    // The one sensor's buttons say what they set: its caption stays (the
    // tick box goes, as there is nothing to tick it with).
    if (!sub6 && ChannelCount() > 0)
        m_rows.ChannelLabel(0).ShowWindow(SW_SHOW);
}

void CSetupSensorDlg::ShowRowValue(int row)
{
    // A value with no button (3 and above) selects none.
    const int value = Db().Get(setupdb::kSensorType, row);
    // For example, a stored 3 passes -1, so no button in the row is selected.
    setuplook::SelectOne({&ValueButton(row, 0), &ValueButton(row, 1), &ValueButton(row, 2)},
                         value < kValues ? value : -1);
}

void CSetupSensorDlg::Choose(int row, int value)
{
    // Each row that m_rows gives is written as one byte and then redrawn, so the buttons always
    // show what was stored.
    for (int i : m_rows.RowsFollowing(row)) {
        Db().Set(setupdb::kSensorType, i, std::uint8_t(value));
        ShowRowValue(i);
    }
}

void CSetupSensorDlg::OnCommand(int id, int code)
{
    // m_rows handles its own controls first; after that, only button clicks go on.
    if (m_rows.OnCommand(id, code) || code != BN_CLICKED)
        return;
    for (int v = 0; v < kValues; ++v) {
        // The pressed row is found by trying each value's id range. For example, id 573 is 573 -
        // 590 = -17 for value 0, which fails, and 3 for value 1, so it becomes Choose(3, 1).
        const int row = id - kIds[v];
        if (row >= 0 && row < ChannelCount()) {
            Choose(row, v);
            return;
        }
    }
}
