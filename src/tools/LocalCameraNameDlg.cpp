/*
 * The camera name page of the local setup: one label and one edit per row. SetupControls fills
 * each edit from the copy's CameraName and then sets m_bReady. From then on each EN_CHANGE writes
 * that edit's whole text back into the copy. Until m_bReady is set, changes made during setup are
 * ignored.
 */
#include "tools/LocalCameraNameDlg.h"

#include "platform/Edit.h"
#include "platform/Resources.h"

using namespace platform;

namespace {

constexpr unsigned kBackground = 1657;
constexpr unsigned kChannelText = 5152;
constexpr COLORREF kEditText = 0x783C3C;

// Built once when the program starts. Rows are 23 apart, with the edit 3 above the label's y so
// the two line up.
const DialogTemplate kTemplate = [] {
    DialogTemplate t{CLocalCameraNameDlg::IDD, CLocalSetupPage::kWidth, CLocalSetupPage::kHeight, WS_CHILD, "", {}};
    for (int r = 0; r < CLocalCameraNameDlg::kRows; ++r) {
        const int y = 23 * r;
        t.controls.push_back({CLocalCameraNameDlg::IDC_NAME0 + r, ControlKind::Static, 9, 9 + y, 50, 14, 0, ""});
        t.controls.push_back({CLocalCameraNameDlg::IDC_EDIT0 + r, ControlKind::Edit, 87, 6 + y, 278, 17,
                              ES_AUTOHSCROLL | WS_TABSTOP, ""});
    }
    return t;
}();

} // namespace

CLocalCameraNameDlg::CLocalCameraNameDlg() : CLocalSetupPage(&kTemplate, kBackground) {}

void CLocalCameraNameDlg::DoDataExchange()
{
    for (int r = 0; r < kRows; ++r) {
        SubclassDlgItem(IDC_NAME0 + r, &m_lblName[r]);
        SubclassDlgItem(IDC_EDIT0 + r, &m_edtName[r]);
    }
}

void CLocalCameraNameDlg::SetupControls()
{
    const QString channel = Resources::Instance().LoadString(kChannelText);
    // Making the edits and showing the copy's names changes no name: a stored
    // name longer than the edit takes stays whole until its row is edited.
    for (int r = 0; r < kRows; ++r) {
        const int y = 23 * r;
        // The label is the channel text followed by the row number padded to two digits: row 0
        // shows 01, row 9 shows 10.
        SetupNameLabel(m_lblName[r], QStringLiteral("%1%2").arg(channel).arg(r + 1, 2, 10, QLatin1Char('0')), 9,
                       9 + y, 50, 14);
        CColorEdit& edit = m_edtName[r];
        edit.MoveWindow(87, 6 + y, 278, 17);
        edit.SetTextColor(kEditText);
        // The limit applies only to typing; the text set just below is not cut.
        edit.SetLimitText(LocalSetupCopy::kCameraNameChars);
        edit.SetWindowText(QString::fromStdString(Copy().CameraName[r]));
    }
    // Set last so that the EN_CHANGE raised by SetWindowText above writes nothing back.
    m_bReady = true;
}

void CLocalCameraNameDlg::OnCommand(int id, int code)
{
    // Only edits to a name field after setup count; every other notification is ignored.
    if (code != EN_CHANGE || !m_bReady || id < IDC_EDIT0 || id >= IDC_EDIT0 + kRows)
        return;
    const int row = id - IDC_EDIT0;
    // The edit's whole text replaces the stored name for that row.
    Copy().CameraName[row] = m_edtName[row].GetWindowText().toStdString();
}
