/*
 * Builds the camera name page: sixteen edit-and-caption rows spaced 23 pixels apart, filled from
 * the name slots. Each edit's text is written back to its slot as it changes. m_bReady is false
 * while SetupControls fills the edits, so the change notices those fills raise are dropped and
 * opening the page writes nothing. Only edits on rows below ChannelCount write.
 */
#include "setup/SetupCamNameDlg.h"

#include "platform/Edit.h"
#include "platform/Resources.h"
#include "setup/SetupValues.h"

using namespace platform;

namespace {

constexpr unsigned kChannelText = 5152;
constexpr COLORREF kNameColor = 0x783C3C;

const DialogTemplate kCamNameTemplate = [] {
    using D = CSetupCamNameDlg;
    DialogTemplate t{D::IDD, CSetupPage::kWidth, CSetupPage::kHeight, WS_CHILD, "", {}};
    for (int i = 0; i < D::kRows; ++i) {
        // The caption sits 3 pixels below its edit's top, e.g. row 2 has its edit at y 52 and its
        // caption at y 55.
        const int y = 23 * i;
        t.controls.push_back({D::IDC_NAME0 + i, ControlKind::Edit, 87, 6 + y, 278, 17, WS_TABSTOP | ES_AUTOHSCROLL, ""});
        t.controls.push_back({D::IDC_CAPTION0 + i, ControlKind::Static, 9, 9 + y, 50, 14, 0, ""});
    }
    return t;
}();

} // namespace

CSetupCamNameDlg::CSetupCamNameDlg() : CSetupPage(&kCamNameTemplate, kBackground) {}

void CSetupCamNameDlg::DoDataExchange()
{
    for (int i = 0; i < kRows; ++i) {
        SubclassDlgItem(IDC_NAME0 + i, &m_edtName[std::size_t(i)]);
        SubclassDlgItem(IDC_CAPTION0 + i, &m_lblCaption[std::size_t(i)]);
    }
}

void CSetupCamNameDlg::SetupControls()
{
    m_bReady = false;
    const QString channel = Resources::Instance().LoadString(kChannelText);
    // The slot size is passed as the most characters read, so an unterminated slot stops at its
    // own end.
    const int slotChars = setupdb::kCamName.size;
    for (int i = 0; i < kRows; ++i) {
        const int y = 23 * i;
        CIdEdit& edit = m_edtName[std::size_t(i)];
        edit.SetTextColor(kNameColor);
        // Typing is capped at 30 characters, below the slot size, while a longer received name
        // still shows in full.
        edit.SetLimitText(kTypedChars);
        edit.MoveWindow(87, 6 + y, 278, 17);
        edit.SetWindowText(setupvalue::FromRecordText(Db().Get(setupdb::kCamName, i), slotChars));
        // The row number is 1-based and two digits wide: row 0 reads "01", row 9 reads "10".
        setuplook::CaptionLabel(m_lblCaption[std::size_t(i)], channel + QString::asprintf("%02d", i + 1),
                                Rect(9, 9 + y, 59, 23 + y));
        const int shown = i < ChannelCount() ? SW_SHOW : SW_HIDE;
        edit.ShowWindow(shown);
        m_lblCaption[std::size_t(i)].ShowWindow(shown);
    }
    m_bReady = true;
}

void CSetupCamNameDlg::OnCommand(int id, int code)
{
    // Drops changes raised during set-up, other notices, other ids, and rows past ChannelCount.
    if (code != EN_CHANGE || !m_bReady || id < IDC_NAME0 || id >= IDC_NAME0 + ChannelCount())
        return;
    const int row = id - IDC_NAME0;
    // The text and its terminator are written over the front of the row's slot.
    Db().SetTextInPlace(setupdb::kCamName, row, setupvalue::ToRecordText(m_edtName[std::size_t(row)].GetWindowText()));
}
