#pragma once
// What the remote search pages reach of the program around the search window:
// the main window's date format, whether a local playback runs, the clock
// strip below the video area, the main window's notices, the connection's
// record of a Play, and where a picker hangs under a pressed field.
//
// The pages reach the main window only through SearchMainWindow, which the
// window's environment holds (RemoteSearchEnv::mainWnd). Every one tolerates
// a window without a main window or without a connection (the defaults: date
// format 0, no local playback, nothing to repaint, no notice, no record).
//
// UI thread only.
#include <cstdint>
#include <string>
#include <vector>

namespace platform {
class MessageTarget;
}

class QWidget;

class CRemoteSearchDlg;
class CSkinLabel;
struct BackupOutcome;
struct ListPopupParam;
struct TimePickerParam;

// The main window as the search and backup pages use it. The program's is
// made over its main window where the window is opened (RemoteSearchOpen.cpp).
class SearchMainWindow {
public:
    virtual ~SearchMainWindow() = default;
    // The DateFormat local setting (0 year-month-day, 1 month-day-year, 2 day-month-year).
    virtual int GetDateFormat() = 0;
    // A local playback engine exists.
    virtual bool IsLocalPlayRunning() = 0;
    // Repaints the strip (250, 630)-(677, 644) where the playback clock appears.
    virtual void InvalidatePlaybackClock() = 0;
    // Where the pages' notices (WM_VIEWER_NOTIFY) and a backup writer's reports go.
    virtual platform::MessageTarget* NoticeTarget() = 0;
    // The Download folder of the save location (ending in a separator).
    virtual std::string LocalDownloadFolder() const = 0;
    // Tells the operator how a backup download ended (any thread: the writer
    // calls it as its thread ends, after this window may have gone).
    virtual void ReportBackupEnd(const BackupOutcome& outcome) = 0;
    // Asks `question` over `parent` in the program's message box with Yes and
    // No; true for Yes.
    virtual bool AskToReplace(QWidget* parent, const std::string& question) = 0;
    // Tells the operator what failed, in lines of the message box with OK.
    virtual void TellFailure(const std::vector<std::string>& lines) = 0;
};

// The DateFormat local setting (0 year-month-day, 1 month-day-year, 2 day-month-year).
int SearchDateFormat(const CRemoteSearchDlg& window);
// A local playback engine exists: the pages' Play buttons stay disabled.
bool LocalPlaybackExists(const CRemoteSearchDlg& window);
// Repaints the main window's clock strip (250, 630)-(677, 644), where the
// playback clock appears once the recorder takes the request.
void RepaintClockStrip(const CRemoteSearchDlg& window);
// Posts WM_VIEWER_NOTIFY (sender: the search window) to the main window.
void PostMainWindowNotice(CRemoteSearchDlg& window, int category, int code);

// After a Play from a search page: the connection remembers the page (event
// list: with its kind button 0 Alarm, 1 Motion, 2 Audio), the request's start
// and the window's channels; the time-bar and event list pages also keep
// copies of the answers they were built from; and a playback is requested.
void RecordSearchPlay(CRemoteSearchDlg& window, std::uint8_t page, std::uint8_t kindButton, std::uint32_t start);

// The anchor of a picker under `label`: its screen rectangle and the point
// where it was last pressed.
void FillPickerAnchor(ListPopupParam& param, const CSkinLabel& label, int width);
void FillPickerAnchor(TimePickerParam& param, const CSkinLabel& label);
