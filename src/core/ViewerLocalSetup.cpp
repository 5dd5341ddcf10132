// The main window's local setup command (364): runs the local setup dialog on
// the edit copy; OK makes the copy the live settings, lets them take effect
// and stores them, Cancel refills the copy from the live settings.
#include "core/ViewerDlg.h"

#include "media/EventLog.h"
#include "net/NetClient.h"
#include "platform/Paths.h"
#include "tools/LocalSetupDlg.h"
#include "tools/SettingsSaveFailure.h"
#include "video/DisplayDlg.h"

#include <QDir>

void CViewerDlg::OnLocalSetup()
{
    if (m_pLocalSetupDlg)
        return; // already running
    m_btnLSetup.SetState(1);
    // Nothing opens while the recorder's configuration record is awaited.
    if (m_pNetClient && m_pNetClient->m_bDbBusy) {
        m_btnLSetup.SetState(0);
        return;
    }
    LocalSetupEnv env;
    env.displayMode = [this] { return m_pDisplayDlg ? m_pDisplayDlg->GetDisplayMode() : 0; };
    env.portable = m_bPortable != 0;
    env.messageOpacity = m_settings.Opacity[OPACITY_MESSAGE];
    env.browseFolder = m_env.folderBrowser;
    m_pLocalSetupDlg = new CLocalSetupDlg(this, &m_setupCopy, m_settings.Opacity[OPACITY_LOCAL_SETUP], std::move(env));
    const int result = m_pLocalSetupDlg->DoModal();
    std::vector<std::string> failure;
    if (result == platform::IDOK)
        failure = ApplyLocalSetup();
    else
        FillLocalSetupCopy(m_settings, m_bPortable != 0, m_setupCopy);
    delete m_pLocalSetupDlg;
    m_pLocalSetupDlg = nullptr;
    m_btnLSetup.SetState(0);
    // Told once the dialog is gone: the settings are in force all the same.
    ShowMessageLines(failure, true);
}

std::vector<std::string> CViewerDlg::ApplyLocalSetup()
{
    const bool portable = m_bPortable != 0;
    bool drawModeChanged = false;
    {
        std::lock_guard<std::mutex> lock(m_settingsLock);
        drawModeChanged = ApplyLocalSetupCopy(m_setupCopy, portable, m_settings);
    }
    {
        std::lock_guard<std::mutex> lock(m_locationLock);
        m_location = m_settings.Location;
    }
    PublishSharedSettings(); // the clocks' hour system and date format, the audio buffering

    // A new drawing mode needs a new display window. Only an idle one can go:
    // decoders draw into it from the moment a live view or playback starts, and
    // a connection still logging in starts live view on its own. Otherwise the
    // stored mode is used from the next start.
    CNetClient* client = m_pNetClient;
    const bool idle = m_pDisplayDlg && m_pDisplayDlg->GetDisplayMode() == 0 && !m_pLocalPlay
                      && (!client
                          || (client->m_bLoggedIn && !client->m_bLive && !client->m_bLiveRequested
                              && !client->m_bRemotePlay && !client->m_bPlayRequested));
    if (drawModeChanged && idle) {
        DestroyDisplayWindow();
        CreateDisplayWindow();
        PlaceDisplayWindow();
        if (m_settings.DrawMode == 0)
            m_pDisplayDlg->SetDirectDrawMode(true);
        else if (m_settings.DrawMode == 1)
            m_pDisplayDlg->SetDirectDrawMode(false);
        m_settings.DrawModeInUse = m_settings.DrawMode;
        // The new window starts in the 16-tile layout: the buttons say so.
        for (int i = 0; i < 9; ++i)
            m_btnLayout[i].SetState(i == 8 ? 1 : 0);
        for (CImageButton& b : m_btnChannel)
            b.SetState(0);
    }

    std::vector<std::string> failure;
    if (!portable) {
        // A save that fails keeps the settings in force here (the store holds
        // them and tries again at its next save); the operator is told, and
        // the event log does not claim them stored.
        int sysError = 0;
        const bool saved = !m_store || SaveLocalSettings(*m_store, m_settings, &sysError);
        QDir().mkpath(platform::MapPath(QString::fromStdString(m_settings.Location) + QStringLiteral("\\Upgrade\\")));
        if (saved)
            WriteEventLog(EVENTLOG_SETTINGS, 1, nullptr, nullptr);
        else
            failure = SettingsSaveFailureLines(m_store->FilePath().toStdString(), sysError,
                                               [](unsigned id) { return LoadResString(id); });
    }
    return failure;
}
