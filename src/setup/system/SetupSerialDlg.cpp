/*
 * Shows and sets the RS485 role byte. SetupControls writes the stored role's text into the value
 * label. A click on that label asks the frame for a two-entry list, and ApplyListChoice stores the
 * chosen index and updates the label. The two buttons hand their ids to NavigateSetupPage, and
 * PaintOver draws a bar behind the caption row.
 */
#include "setup/system/SetupSerialDlg.h"

#include "setup/RemoteSetupDlg.h"
#include "setup/system/SetupNavigation.h"

using namespace platform;

namespace {

using D = CSetupSerialDlg;

const DialogTemplate kSerialTemplate{
    D::IDD,
    CSetupPage::kWidth,
    CSetupPage::kHeight,
    WS_CHILD,
    "",
    {
        {D::IDC_CAPTION, ControlKind::Static, 10, 9, 120, 14, 0, ""},
        {D::IDC_VALUE, ControlKind::Static, 190, 8, 150, 14, SS_NOTIFY, ""},
        {D::IDC_TELEMETRY, ControlKind::Button, 241, 368, 160, 22, BS_OWNERDRAW, ""},
        {D::IDC_KEYBOARD, ControlKind::Button, 241, 396, 160, 22, BS_OWNERDRAW, ""},
    }};

constexpr unsigned kButtonBitmap = 2259, kBarBitmap = 2261;
// Indexed by role value, 0 then 1. RoleText checks the value before indexing, so a stored byte
// outside 0-1 never reaches this array.
const char* const kRoles[2] = {"Keyboard Input", "Telemetry Output"};

void RoleButton(CTextImageButton& button, int role, const Rect& place)
{
    setuplook::TextButton(button, kButtonBitmap, 0, place);
    button.SetText(0, QString::fromLatin1(kRoles[role]), 1);
}

} // namespace

CSetupSerialDlg::CSetupSerialDlg() : CSystemSetupPage(&kSerialTemplate, kBackground)
{
    SetClosePopupsOnPress(true);
}

QString CSetupSerialDlg::RoleText(int role)
{
    // Any other stored value gives an empty text, and an empty label later blocks the list.
    return role == 0 || role == 1 ? QString::fromLatin1(kRoles[role]) : QString();
}

void CSetupSerialDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_CAPTION, &m_lblCaption);
    SubclassDlgItem(IDC_VALUE, &m_lblValue);
    SubclassDlgItem(IDC_TELEMETRY, &m_btnTelemetry);
    SubclassDlgItem(IDC_KEYBOARD, &m_btnKeyboard);
}

void CSetupSerialDlg::SetupControls()
{
    m_bmpBar.LoadBitmap(kBarBitmap);
    setuplook::CaptionLabel(m_lblCaption, QStringLiteral("RS485"), Rect(10, 9, 130, 23));
    setuplook::ValueLabel(m_lblValue, RoleText(Db().Get(setupdb::kSerialRole)), Rect(190, 8, 340, 22));
    RoleButton(m_btnTelemetry, 1, Rect(241, 368, 401, 390));
    RoleButton(m_btnKeyboard, 0, Rect(241, 396, 401, 418));
}

void CSetupSerialDlg::PaintOver(Dc& dc)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpBar, 0, 5, 403, 28, true, 0);
}

void CSetupSerialDlg::ApplyListChoice(int row, int index)
{
    // Rows other than 0, indices other than 0 or 1, and the role already stored are all ignored,
    // so nothing is written when nothing changes.
    if (row != 0 || (index != 0 && index != 1) || index == Db().Get(setupdb::kSerialRole))
        return;
    Db().Set(setupdb::kSerialRole, std::uint8_t(index));
    m_lblValue.SetText(RoleText(index));
}

void CSetupSerialDlg::OnCommand(int id, int code)
{
    if (code != BN_CLICKED)
        return;
    if (id == IDC_VALUE) {
        // A role the list does not name offers no list.
        if (!m_lblValue.GetWindowText().isEmpty())
            AskList(0, m_lblValue, {RoleText(0), RoleText(1)}, 180);
    } else if (id == IDC_TELEMETRY || id == IDC_KEYBOARD) {
        // The button's own id tells NavigateSetupPage which page to open; the stored role is not
        // consulted.
        NavigateSetupPage(*m_pFrame, Slot(), id);
    }
}
