/*
 * A password prompt on a skinned face. PromptFace::Setup loads the skin and prompt bitmaps, then
 * sizes, centres and makes draggable the dialog by the skin's rectangle. PromptFace::Draw paints
 * both bitmaps and centres the prompt text over the prompt bitmap. CPasswordDlg binds its edit and
 * two buttons in DoDataExchange, styles them in OnInitDialog and paints through PromptFace on
 * erase. OnOK copies the typed text into m_strPassword.
 */
#include "ui/PasswordDlg.h"

#include "platform/Resources.h"
#include "ui/MessageDlg.h"

using namespace platform;

namespace {
const DialogTemplate kPasswordTemplate{
    CPasswordDlg::IDD, 356, 86, WS_POPUP, "",
    {
        {CPasswordDlg::IDC_PASSWORD, ControlKind::Edit, 130, 21, 210, 17, ES_PASSWORD | ES_AUTOHSCROLL | WS_TABSTOP, ""},
        {IDOK, ControlKind::Button, 138, 52, 100, 27, BS_OWNERDRAW | WS_TABSTOP, ""},
        {IDCANCEL, ControlKind::Button, 244, 52, 100, 27, BS_OWNERDRAW | WS_TABSTOP, ""},
    }};
} // namespace

void PromptFace::Setup(Dialog& dialog)
{
    m_bmpSkin.LoadBitmap(2013);
    m_bmpPrompt.LoadBitmap(2004);
    dialog.SetDragRect(m_rcSkin);
    dialog.MoveWindow(0, 0, m_rcSkin.Width(), m_rcSkin.Height());
    dialog.CenterWindow(dialog.parentWidget());
}

void PromptFace::Draw(Dc& dc, const QString& prompt)
{
    m_skin.DrawSkinBitmap(&dc, &m_bmpSkin, m_rcSkin.left, m_rcSkin.top, m_rcSkin.right, m_rcSkin.bottom, false, 0);
    Font font;
    font.CreatePointFont(9, FW_BOLD, QStringLiteral("Arial Bold"));
    // The previous font is kept and put back at the end, so the caller's DC leaves with the font
    // it came with.
    const Font* old = dc.SelectObject(&font);
    // A transparent background lets the prompt bitmap show behind the text.
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(RGB(255, 255, 255));
    m_skin.DrawSkinBitmap(&dc, &m_bmpPrompt, m_rcPrompt.left, m_rcPrompt.top, m_rcPrompt.right, m_rcPrompt.bottom,
                          false, 0);
    // DrawText gets a copy, so m_rcPrompt itself is never handed to it.
    Rect text = m_rcPrompt;
    dc.DrawText(prompt, &text, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
    dc.SelectObject(old);
}

CPasswordDlg::CPasswordDlg(QWidget* parent, unsigned char opacity)
    : Dialog(&kPasswordTemplate, parent), m_nOpacity(opacity)
{
}

void CPasswordDlg::DoDataExchange()
{
    SubclassDlgItem(IDC_PASSWORD, &m_edtPassword);
    SubclassDlgItem(IDOK, &m_btnOK);
    SubclassDlgItem(IDCANCEL, &m_btnCancel);
}

bool CPasswordDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    m_face.Setup(*this);
    SetupDialogTextButton(m_btnOK, 2009, 5541, 0xFFFF00, 0xA6A6A6);
    SetupDialogTextButton(m_btnCancel, 2009, 5542, 0xFFFF00, 0xA6A6A6);

    // It is cleared on each initialisation, so a dialog shown again starts with an empty field.
    m_strPassword.clear();
    m_btnOK.MoveWindow(138, 52, 100, 27);
    m_btnCancel.MoveWindow(244, 52, 100, 27);
    m_edtPassword.MoveWindow(130, 21, 210, 17);
    m_edtPassword.SetTextColor(0x783C3C);
    m_edtPassword.SetPasswordStyle(true);
    m_edtPassword.SetLimitText(kMaxChars);
    m_edtPassword.SetWindowText(m_strPassword);
    CSkinHelper::SetWindowOpacity(this, m_nOpacity);
    m_edtPassword.SetFocus();
    // False, because focus was just given to the edit and must stay there.
    return false;
}

bool CPasswordDlg::OnEraseBkgnd(Dc& dc)
{
    m_face.Draw(dc, Resources::Instance().LoadString(5487));
    return true;
}

void CPasswordDlg::OnOK()
{
    // The edit's limit and this cut use the same kMaxChars, so m_strPassword never holds more
    // characters than that.
    m_strPassword = m_edtPassword.GetWindowText().left(kMaxChars);
    Dialog::OnOK();
}
