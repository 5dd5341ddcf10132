/*
 * Shows the e-mail attach-channel page, which reuses the covert page's rows on the e-mail
 * attach-channel record field and adds one Prev button. The template is the covert one with that
 * button appended. Data exchange and control setup run the covert page's steps first. A click on
 * Prev asks the frame to show the first event action page.
 */
#include "setup/SetupAttachChannelDlg.h"

#include "setup/RemoteSetupDlg.h"

using namespace platform;

namespace {

constexpr unsigned kPrevText = 5583;

const DialogTemplate kAttachTemplate = [] {
    DialogTemplate t = CSetupCovertDlg::MakeTemplate(CSetupAttachChannelDlg::IDD);
    t.controls.push_back({CSetupAttachChannelDlg::IDC_PREV, ControlKind::Button, 304, 396, 97, 22, BS_OWNERDRAW, ""});
    return t;
}();

} // namespace

CSetupAttachChannelDlg::CSetupAttachChannelDlg()
    : CSetupCovertDlg(&kAttachTemplate, CSetupCovertDlg::kBackground, setupdb::kEmailAttachChannel)
{
}

void CSetupAttachChannelDlg::DoDataExchange()
{
    CSetupCovertDlg::DoDataExchange();
    SubclassDlgItem(IDC_PREV, &m_btnPrev);
}

void CSetupAttachChannelDlg::SetupControls()
{
    CSetupCovertDlg::SetupControls();
    setuplook::TextButton(m_btnPrev, setuplook::kRowButtonBitmap, kPrevText, Rect(304, 396, 401, 418));
}

void CSetupAttachChannelDlg::OnCommand(int id, int code)
{
    // Every notification for Prev stops here and only a click acts on it. All other control ids
    // pass to the covert page.
    if (id == IDC_PREV) {
        if (code == BN_CLICKED)
            m_pFrame->ShowEventAction1Page();
        return;
    }
    CSetupCovertDlg::OnCommand(id, code);
}
