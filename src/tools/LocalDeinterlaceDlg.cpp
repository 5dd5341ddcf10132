/*
 * Builds the Deinterlace page, with a name label and an On/Off button pair per channel, each row
 * one kRowStep below the last and under the controls the row page adds. SetupControls sets each
 * pair from the copy's Deinterlace byte. A click goes through OnCommand to SetRow, which writes
 * the chosen state to the buttons and to the copy for every row RowsFollowing yields.
 */
#include "tools/LocalDeinterlaceDlg.h"

#include "platform/Resources.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1721;
constexpr unsigned kOnBitmap = 2136, kOffBitmap = 2137;
constexpr unsigned kChannelText = 5152, kOnText = 5344, kOffText = 5340;
// These match the copy's encoding, where 0 is On and 1 is Off, so a zero-filled copy starts with
// every channel on.
constexpr std::uint8_t kOn = 0, kOff = 1;

const DialogTemplate kTemplate = [] {
    DialogTemplate t{CLocalDeinterlaceDlg::IDD, CLocalSetupPage::kWidth, CLocalSetupPage::kHeight, WS_CHILD, "", {}};
    AddRowPageControls(t, CLocalDeinterlaceDlg::kRows);
    for (int r = 0; r < CLocalDeinterlaceDlg::kRows; ++r) {
        const int y = CLocalRowPage::kRowStep * r;
        t.controls.push_back({CLocalDeinterlaceDlg::IDC_NAME0 + r, ControlKind::Static, 28, 9 + y, 60, 14, 0, ""});
        t.controls.push_back({CLocalDeinterlaceDlg::IDC_ON0 + r, ControlKind::Button, 135, 6 + y, 100, 17,
                              BS_OWNERDRAW, ""});
        t.controls.push_back({CLocalDeinterlaceDlg::IDC_OFF0 + r, ControlKind::Button, 236, 6 + y, 100, 17,
                              BS_OWNERDRAW, ""});
    }
    return t;
}();

void SetupChoiceButton(CTextImageButton& b, unsigned bitmap, unsigned caption, int x, int y)
{
    b.SetBitmap(bitmap);
    b.MoveWindow(x, y, 100, 17);
    b.SetFont(9, 0, FW_BOLD, "Arial Bold");
    b.SetText(38, Resources::Instance().LoadString(caption), 0);
}

} // namespace

CLocalDeinterlaceDlg::CLocalDeinterlaceDlg() : CLocalRowPage(&kTemplate, kBackground, kRows) {}

void CLocalDeinterlaceDlg::DoDataExchange()
{
    CLocalRowPage::DoDataExchange();
    for (int r = 0; r < kRows; ++r) {
        SubclassDlgItem(IDC_NAME0 + r, &m_lblName[r]);
        SubclassDlgItem(IDC_ON0 + r, &m_btnOn[r]);
        SubclassDlgItem(IDC_OFF0 + r, &m_btnOff[r]);
    }
}

void CLocalDeinterlaceDlg::SetupControls()
{
    SetupRowControls();
    const QString channel = Resources::Instance().LoadString(kChannelText);
    for (int r = 0; r < kRows; ++r) {
        const int y = kRowStep * r;
        // The label is the channel text followed by the two-digit row number, so row 0 ends in
        // "01" and row 15 in "16".
        SetupNameLabel(m_lblName[r], QStringLiteral("%1%2").arg(channel).arg(r + 1, 2, 10, QLatin1Char('0')), 28,
                       9 + y, 60, 14);
        SetupChoiceButton(m_btnOn[r], kOnBitmap, kOnText, 135, 6 + y);
        SetupChoiceButton(m_btnOff[r], kOffBitmap, kOffText, 236, 6 + y);
        // Any byte other than kOn, such as 2, shows as Off.
        ShowRow(r, Copy().Deinterlace[r] == kOn);
    }
}

void CLocalDeinterlaceDlg::ShowRow(int row, bool on)
{
    m_btnOn[row].SetState(on ? 1 : 0);
    m_btnOff[row].SetState(on ? 0 : 1);
}

void CLocalDeinterlaceDlg::SetRow(int row, bool on)
{
    // The buttons and the copy byte change in the same pass, so the page shows what the copy
    // holds.
    for (int j : RowsFollowing(row)) {
        ShowRow(j, on);
        Copy().Deinterlace[j] = on ? kOn : kOff;
    }
}

void CLocalDeinterlaceDlg::OnCommand(int id, int code)
{
    if (code == BN_CLICKED) {
        // Ids 550 to 565 are the On buttons and 570 to 585 the Off buttons, so a click on id 553
        // sets row 3 On.
        if (id >= IDC_ON0 && id < IDC_ON0 + kRows) {
            SetRow(id - IDC_ON0, true);
            return;
        }
        if (id >= IDC_OFF0 && id < IDC_OFF0 + kRows) {
            SetRow(id - IDC_OFF0, false);
            return;
        }
    }
    // Every other command, and any code other than a click, goes to the row page.
    CLocalRowPage::OnCommand(id, code);
}
