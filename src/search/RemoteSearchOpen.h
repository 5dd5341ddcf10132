#pragma once
// The program's remote search window for its main window: what the main
// window's Remote Search command runs (ViewerWindowMakers::remoteSearch).
#include "net/NetSocket.h"
#include "platform/Dialog.h"

#include <memory>

class CViewerDlg;
struct RemoteSearchEnv;

// What the window takes from the main window: its connection, display,
// save location and notices, the prompts' opacity; requests on `socket`.
RemoteSearchEnv MainWindowSearchEnv(CViewerDlg& mainWnd, NetSocketPtr socket);

// The window over the main window's connection (its requests go out on
// `socket`, the connection's) and display, with its opacity.
std::unique_ptr<platform::Dialog> MakeRemoteSearchWindow(CViewerDlg& mainWnd, NetSocketPtr socket,
                                                         unsigned char opacity);
