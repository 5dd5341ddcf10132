#include "ui/FileNameDlg.h"

#include "ui/MessageDlg.h"

#include <cstring>

using namespace platform;

namespace {
const DialogTemplate kFileNameTemplate{
    CFileNameDlg::IDD, 356, 86, WS_POPUP, "",
    {
        {CFileNameDlg::IDC_FILENAME, ControlKind::Edit, 130, 21, 210, 17, ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {IDOK, ControlKind::Button, 244, 52, 100, 27, BS_OWNERDRAW | WS_TABSTOP, ""},
    }};
} // namespace

CFileNameDlg::CFileNameDlg(QWidget* parent, unsigned char opacity, const char* prompt)
    : Dialog(&kFileNameTemplate, parent), m_nOpacity(opacity)
{
    // The prompt is kept as the fixed 260-byte text it was handed in.
    const char* text = prompt ? prompt : "";
    m_strPrompt = QString::fromUtf8(text, int(strnlen(text, kPromptChars - 1)));
}

void CFileNameDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_FILENAME, &m_edtFileName);
    SubclassDlgItem(IDOK, &m_btnOK);
}

bool CFileNameDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_face.Setup(*this);
    SetupDialogTextButton(m_btnOK, 2009, 5541, 0xFFFF00, 0xA6A6A6);

    // The field opens empty, or with the name the caller offers again (one
    // the operator chose not to write over); Escape still leaves no name.
    const QString offered = m_strFileName;
    m_strFileName.clear();
    m_btnOK.MoveWindow(244, 52, 100, 27);
    m_edtFileName.MoveWindow(130, 21, 210, 17);
    m_edtFileName.SetTextColor(0x783C3C);
    m_edtFileName.SetWindowText(offered);
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    m_edtFileName.SetFocus();
    return false;
}

bool CFileNameDlg::OnEraseBkgnd(Dc& dc)
{
    m_face.Draw(dc, m_strPrompt);
    return true;
}

void CFileNameDlg::OnOK()
{
    m_strFileName = m_edtFileName.GetWindowText();
    Dialog::OnOK();
}
