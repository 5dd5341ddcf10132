// CViewerDlg and the firmware upgrade: the firmware command, and what the
// firmware dialog needs of the main window. The dialog itself runs when the
// operator confirms the notice the command posts.
#include "core/ViewerDlg.h"

#include "media/TimeHelpers.h"
#include "net/NetClient.h"
#include "platform/Paths.h"

void CViewerDlg::OnFirmware()
{
    CNetClient* client = m_pNetClient;
    if (!client || !client->m_bLoggedIn)
        return;
    const platform::WPARAM self = reinterpret_cast<platform::WPARAM>(static_cast<platform::MessageTarget*>(this));
    // Only the first account may upgrade the recorder.
    if (client->m_hello.account != 0) {
        PostMessage(WM_VIEWER_NOTIFY, self, MakeNotify(NOTIFY_NO_PERMISSION, 0));
        return;
    }
    if (client->GetWindowSlot(SLOT_FIRMWARE) || client->m_bDbBusy)
        return;
    auto* dlg = new CFwUpgradeDlg(this, client->GetSocketPtr(), m_settings.Opacity[OPACITY_FIRMWARE], this);
    client->SetWindowSlot(SLOT_FIRMWARE, dlg);
    m_pFirmwareDlg = dlg;
    const int found = dlg->ScanUpgradeFolder();
    PostMessage(WM_VIEWER_NOTIFY, reinterpret_cast<platform::WPARAM>(static_cast<platform::MessageTarget*>(dlg)),
                MakeNotify(NOTIFY_FIRMWARE_FILES, found > 0 ? 0 : 1));
}

void CViewerDlg::ReleaseFirmwareDialog()
{
    platform::Dialog* dlg = m_pFirmwareDlg;
    if (!dlg || dlg->IsModal())
        return; // a running dialog goes once it has ended
    m_pFirmwareDlg = nullptr;
    if (CNetClient* client = m_pNetClient; client && client->GetWindowSlot(SLOT_FIRMWARE) == dlg)
        client->SetWindowSlot(SLOT_FIRMWARE, nullptr);
    delete dlg;
}

CFwUpgradeDlg* CViewerDlg::FirmwareDialog() const
{
    platform::Dialog* dlg = m_pFirmwareDlg;
    if (!dlg && m_pNetClient)
        dlg = dynamic_cast<platform::Dialog*>(m_pNetClient->GetWindowSlot(SLOT_FIRMWARE));
    return dynamic_cast<CFwUpgradeDlg*>(dlg);
}

bool CViewerDlg::RefuseQuitWhileUpgrading()
{
    const CFwUpgradeDlg* firmware = FirmwareDialog();
    if (!firmware || !firmware->IsUpgrading())
        return false;
    // The recorder is being given or is writing an image: the program stays,
    // and says why.
    DispatchNotify(this, NOTIFY_QUIT_REFUSED, 0);
    return true;
}

QString CViewerDlg::FwUpgradeFolder()
{
    return platform::MapPath(QString::fromStdString(m_settings.Location) + QStringLiteral("\\Upgrade\\"));
}

const HelloInfo* CViewerDlg::FwComponents()
{
    CNetClient* client = m_pNetClient;
    return client ? &client->m_hello : nullptr;
}

std::uint32_t CViewerDlg::FwWallClockSeconds(const FwBuildTime& t)
{
    DvrDateTime fields;
    fields.year = t.year;
    fields.month = t.month - 1;
    fields.day = t.day - 1;
    fields.hour = t.hour;
    fields.minute = t.minute;
    fields.second = t.second;
    return UsertimeToTime_t(&fields);
}
