#include "setup/RemoteSetupOpen.h"

#include "setup/RemoteSetupDlg.h"

std::unique_ptr<platform::Dialog> MakeRemoteSetupWindow(CViewerDlg& mainWnd, SetupDbRecord* record,
                                                        unsigned char opacity)
{
    return std::make_unique<CRemoteSetupDlg>(&mainWnd, record, opacity);
}
