#pragma once
// What the remote log and information pages take from the main window: the
// date format, whether a local playback runs, the default printer, the
// repaint of the playback clock when a log entry starts a playback, and the
// picture of a channel under the region view's cells. The program hands the
// search window one over its main window where it opens the window
// (RemoteSearchOpen.cpp); tests hand their own. A window without one uses the
// plain answers: date format 0, no local playback, no printer, no picture.
//
// UI thread only.
#include "platform/Print.h"

#include <memory>

class CMotionGridCtrl;
class CRemoteSearchDlg;

class LogPageHost {
public:
    virtual ~LogPageHost() = default;
    virtual int DateFormat() { return 0; }
    virtual bool IsLocalPlayRunning() { return false; }
    // The default printer, or null when there is none (nothing is printed).
    virtual std::unique_ptr<platform::PrintTarget> OpenPrinter() { return nullptr; }
    // A log page's Play sent its request.
    virtual void OnPlayRequested() {}
    // Copies the channel's current picture under the grid when it is shown.
    virtual void GrabFrameForMotionGrid(CMotionGridCtrl*, int) {}
};

// The window's host, or the plain one.
LogPageHost& LogHostOf(const CRemoteSearchDlg* window);
