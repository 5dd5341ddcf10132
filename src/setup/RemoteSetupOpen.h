#pragma once
// The program's remote setup window for its main window: what the main
// window runs when a freshly fetched configuration record has arrived
// (ViewerWindowMakers::remoteSetup).
#include "net/SetupDbRecord.h"
#include "platform/Dialog.h"

#include <memory>

class CViewerDlg;

// The window (a CRemoteSetupDlg) over the main window's copy of the record,
// with its opacity. The window and its pages take from the main window only
// what this hands them: its connection, its frame grab, its settings and its
// notices.
std::unique_ptr<platform::Dialog> MakeRemoteSetupWindow(CViewerDlg& mainWnd, SetupDbRecord* record,
                                                        unsigned char opacity);
