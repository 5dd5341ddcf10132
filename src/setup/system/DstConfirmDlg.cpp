/*
 * Asks the daylight-saving question in the program's message box face: the template places OK and
 * Cancel side by side below the text line, and the constructor loads the one line of text.
 */
#include "setup/system/DstConfirmDlg.h"

#include "platform/Resources.h"

using namespace platform;

namespace {

const DialogTemplate kConfirmTemplate{
    CDstConfirmDlg::IDD, CMessageDlg::kWidth, CMessageDlg::kHeight, WS_POPUP, "",
    {
        {IDOK, ControlKind::Button, 50, 103, 100, 27, BS_OWNERDRAW, ""},
        {IDCANCEL, ControlKind::Button, 158, 103, 100, 27, BS_OWNERDRAW, ""},
        {CDstConfirmDlg::IDC_TEXT, ControlKind::Static, 0, 45, 10, 20, 0, ""},
        {CDstConfirmDlg::IDC_TEXT + 1, ControlKind::Static, 0, 0, 10, 20, 0, "", true},
        {CDstConfirmDlg::IDC_TEXT + 2, ControlKind::Static, 0, 0, 10, 20, 0, "", true},
    }};

constexpr unsigned kQuestionText = 5503;

} // namespace

CDstConfirmDlg::CDstConfirmDlg(QWidget* parent, unsigned char opacity) : CMessageDlg(&kConfirmTemplate, parent, opacity)
{
    SetLine(0, Resources::Instance().LoadString(kQuestionText));
    m_nLineCount = 1;
    m_nButtonMode = 0; // OK and Cancel
}
