/*
 * Builds the System page for three smart options from a fixed template: three caption rows, two
 * On/Off switch rows and a 0-99 slider with a read-out. DoDataExchange binds the template's
 * controls to members. SetupControls then styles them and shows the stored bytes of
 * setupdb::kSmartSetting, and PaintOver draws a bar behind each row. Clicks and slider moves write
 * straight back through Db() and redraw only the controls they affect.
 */
#include "setup/system/SetupSmartDlg.h"

#include "platform/Resources.h"

#include <algorithm>

using namespace platform;

namespace {

using D = CSetupSmartDlg;

// These positions match the ones SetupControls applies: captions step 23 down from y 9, switch
// rows sit at kSwitchY, and the slider and read-out share the middle row.
const DialogTemplate kSmartTemplate{
    D::IDD,
    CSetupPage::kWidth,
    CSetupPage::kHeight,
    WS_CHILD,
    "",
    {
        {D::IDC_CAPTION0, ControlKind::Static, 8, 9, 124, 14, 0, ""},
        {D::IDC_CAPTION0 + 1, ControlKind::Static, 8, 32, 124, 14, 0, ""},
        {D::IDC_CAPTION0 + 2, ControlKind::Static, 8, 55, 124, 14, 0, ""},
        {D::IDC_ON_FIRST, ControlKind::Button, 160, 6, 100, 17, BS_OWNERDRAW, ""},
        {D::IDC_OFF_FIRST, ControlKind::Button, 261, 6, 100, 17, BS_OWNERDRAW, ""},
        {D::IDC_ON_THIRD, ControlKind::Button, 160, 52, 100, 17, BS_OWNERDRAW, ""},
        {D::IDC_OFF_THIRD, ControlKind::Button, 261, 52, 100, 17, BS_OWNERDRAW, ""},
        {D::IDC_SLIDER, ControlKind::Slider, 160, 33, 150, 9, WS_TABSTOP, ""},
        {D::IDC_VALUE, ControlKind::Static, 335, 31, 52, 14, 0, ""},
    }};

constexpr unsigned kCaptions[3] = {5837, 5870, 5391};
constexpr unsigned kUnitText = 5871, kZeroText = 5243;
constexpr unsigned kBarBitmap = 1680;
constexpr unsigned kTrack = 1697, kTrackActive = 1698;
// The two switch rows: their byte of the smart options and the y of their buttons.
constexpr int kSwitchByte[2] = {0, 2};
constexpr int kValueByte = 1;
constexpr int kSwitchY[2] = {6, 52};

QString Text(unsigned id)
{
    return Resources::Instance().LoadString(id);
}

} // namespace

CSetupSmartDlg::CSetupSmartDlg() : CSystemSetupPage(&kSmartTemplate, kBackground) {}

// Zero gets its own text; any other value is padded to two digits, so 7 gives "07 " followed by
// the unit text.
QString CSetupSmartDlg::ValueText(int value)
{
    if (value == 0)
        return Text(kZeroText);
    return QString::asprintf("%02d ", value) + Text(kUnitText);
}

void CSetupSmartDlg::DoDataExchange()
{
    for (int i = 0; i < 3; ++i)
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[i]);
    SubclassDlgItem(IDC_ON_FIRST, &m_btnOn[0]);
    SubclassDlgItem(IDC_ON_THIRD, &m_btnOn[1]);
    SubclassDlgItem(IDC_OFF_FIRST, &m_btnOff[0]);
    SubclassDlgItem(IDC_OFF_THIRD, &m_btnOff[1]);
    SubclassDlgItem(IDC_SLIDER, &m_slider);
    SubclassDlgItem(IDC_VALUE, &m_lblValue);
}

void CSetupSmartDlg::SetupControls()
{
    m_bmpBar.LoadBitmap(kBarBitmap);
    for (int i = 0; i < 3; ++i)
        setuplook::CaptionLabel(m_lblCaption[i], Text(kCaptions[i]), Rect(8, 9 + 23 * i, 132, 23 + 23 * i));
    for (int k = 0; k < 2; ++k) {
        const int y = kSwitchY[k];
        setuplook::SwitchButton(m_btnOn[k], setuplook::kOnBitmap, setuplook::kOnText, Rect(160, y, 260, y + 17));
        setuplook::SwitchButton(m_btnOff[k], setuplook::kOffBitmap, setuplook::kOffText, Rect(261, y, 361, y + 17));
        ShowSwitch(k);
    }
    m_slider.SetChannelBitmaps(kTrack, kTrackActive);
    setuplook::SliderThumb(m_slider);
    m_slider.SetMargins(0, 0, 0, 0);
    // The range is set before SetPos, and the read-out takes GetPos rather than the byte, so a
    // stored 150 shows the slider at its end and the label as "99 " plus the unit text.
    m_slider.SetRange(0, 99);
    m_slider.MoveWindow(160, 33, 150, 9);
    // The slider clamps what it shows; the byte stays as it is until the slider moves.
    const int value = Db().Get(setupdb::kSmartSetting, kValueByte);
    m_slider.SetPos(value);
    setuplook::ReadOutLabel(m_lblValue, ValueText(m_slider.GetPos()), Rect(335, 31, 387, 45));
}

void CSetupSmartDlg::PaintOver(Dc& dc)
{
    // Draws one bar under each row, 23 apart: y 5-24, 28-47 and 51-70, from x 2 to 402.
    for (int i = 0; i < 3; ++i)
        m_skin.DrawSkinBitmap(&dc, &m_bmpBar, 2, 5 + 23 * i, 402, 24 + 23 * i, true, 0);
}

void CSetupSmartDlg::ShowSwitch(int pair)
{
    // Only a stored 1 selects index 0 (On); 0, 2 or any other byte selects Off.
    const bool on = Db().Get(setupdb::kSmartSetting, kSwitchByte[pair]) == 1;
    setuplook::SelectOne({&m_btnOn[pair], &m_btnOff[pair]}, on ? 0 : 1);
}

void CSetupSmartDlg::OnCommand(int id, int code)
{
    // Other notifications and unknown ids are dropped here and never reach the base class.
    if (code != BN_CLICKED)
        return;
    int pair = -1;
    bool on = false;
    switch (id) {
    case IDC_ON_FIRST: pair = 0; on = true; break;
    case IDC_ON_THIRD: pair = 1; on = true; break;
    case IDC_OFF_FIRST: pair = 0; break;
    case IDC_OFF_THIRD: pair = 1; break;
    default: return;
    }
    // Only the clicked pair's byte is written; for example, IDC_OFF_THIRD writes 0 to byte 2, and
    // then that pair alone is redrawn from the stored value.
    Db().Set(setupdb::kSmartSetting, kSwitchByte[pair], on ? 1 : 0);
    ShowSwitch(pair);
}

LRESULT CSetupSmartDlg::OnMessage(unsigned msg, WPARAM w, LPARAM l)
{
    if (msg == WM_IMAGESLIDER_CHANGE) {
        if (int(w) == IDC_SLIDER) {
            // Clamped again before the narrowing cast so the byte stays in 0-99; a change message
            // from any other id is swallowed, returning 0.
            const int value = std::clamp(m_slider.GetPos(), 0, 99);
            Db().Set(setupdb::kSmartSetting, kValueByte, std::uint8_t(value));
            m_lblValue.SetText(ValueText(value));
        }
        return 0;
    }
    return CSystemSetupPage::OnMessage(msg, w, l);
}
