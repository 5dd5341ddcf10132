#pragma once
// The windows the main window's commands open that are built in other
// folders and stand on the main window themselves: the remote search window,
// the remote setup window and the local search window. Each folder registers
// a maker for its window when the program starts (RegisteredViewerWindows);
// the main window's environment may bring its own (tests). A command whose
// window has no maker passes its gate and opens nothing.
//
// The main window runs what a maker gives modally and deletes it afterwards.
// UI thread only.
#include "net/NetSocket.h"
#include "net/SetupDbRecord.h"

#include <cstdint>
#include <functional>
#include <memory>

class CViewerDlg;
namespace platform { class Dialog; }

struct ViewerWindowMakers {
    // The remote search window (main window, the connection's socket, its
    // opacity). It stands in the connection's slot 19 while it runs; the
    // connection feeds it when it implements RemoteSearchWindow.
    std::function<std::unique_ptr<platform::Dialog>(CViewerDlg& main, NetSocketPtr socket, unsigned char opacity)>
        remoteSearch;
    // The remote setup window over the main window's copy of the recorder's
    // configuration record, edited in place (main window, record, opacity).
    // It stands in slot 20 while it runs; IDOK sends the record back.
    std::function<std::unique_ptr<platform::Dialog>(CViewerDlg& main, SetupDbRecord* setupDb, unsigned char opacity)>
        remoteSetup;
    // The local search window (main window, opacity).
    std::function<std::unique_ptr<platform::Dialog>(CViewerDlg& main, unsigned char opacity)> localSearch;
};

// The program's own makers, filled in by the windows' folders at start.
ViewerWindowMakers& RegisteredViewerWindows();

// The local search window over the main window (ViewerLocalSearch.cpp).
std::unique_ptr<platform::Dialog> MakeLocalSearchWindow(CViewerDlg& main, unsigned char opacity);
