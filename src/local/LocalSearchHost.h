#pragma once
// What the local search window and its pages need of the program around
// them. The main window implements it; tests put a fake in its place.
//
// UI thread only: the window and its pages call it while they run modally
// inside the main window.
#include "local/LocalPlaylist.h"
#include "platform/Message.h"

#include <array>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace platform {
class PrintTarget;
}

// The connection's state as the local pages read it (no connection: all false).
struct LocalConnectionState {
    bool exists = false;
    bool loggedIn = false;
    bool remotePlay = false;    // a remote playback runs
    bool liveRequested = false; // a LIVE_REQ awaits its answer
    bool playRequested = false; // a PLAY_ON_REQ awaits its answer

    // Play is not offered while a remote playback runs or one of the two
    // requests is outstanding.
    bool BlocksPlay() const { return exists && (remotePlay || liveRequested || playRequested); }
    // A Play press does nothing while a logged-in connection plays back remotely.
    bool RemotePlaying() const { return exists && loggedIn && remotePlay; }
};

class LocalSearchHost {
public:
    virtual ~LocalSearchHost() = default;

    // The main window, to which the pages post their notices (WM_VIEWER_NOTIFY).
    virtual platform::MessageTarget* NoticeTarget() = 0;
    virtual bool IsPortable() = 0;
    // The DateFormat setting: 0 year-month-day, 1 month-day-year, 2 day-month-year.
    virtual int GetDateFormat() = 0;
    // The folder the downloaded sets are in (ending in a separator).
    virtual std::string LocalDownloadFolder() const = 0;
    // The local event log file.
    virtual std::string EventLogFile() = 0;
    virtual LocalConnectionState GetConnectionState() = 0;
    // The program's own file version: major, minor, build, revision.
    virtual std::array<std::uint16_t, 4> GetFileVersion() = 0;
    // The PC's clock (the calendar and the date/time page start from today).
    virtual std::time_t CurrentTime() = 0;

    // The record of the page the running local playback was started from.
    virtual LocalResumeState& GetLocalResumeState() = 0;
    virtual int ClearLocalResumeState() = 0;

    // Local playback: whether an engine exists, its playlist, stopping it,
    // and starting one for a request of the pages (a start time, or a start
    // and end time with `range`). `chosenSet`, when not empty, names a file
    // of the set the operator chose (the file list). When nothing can be
    // played, or nothing of the chosen set, false is returned and the
    // operator told why: the set that is damaged or cannot be read, or the
    // folder that cannot be read, or else the no-data notice is posted with
    // `sender` as its first parameter.
    virtual bool IsLocalPlayRunning() = 0;
    virtual LocalPlaylist* GetPlaylist() = 0;
    virtual void StopLocalPlayback() = 0;
    virtual bool StartLocalPlay(std::uint32_t start, std::uint32_t end, bool range, platform::WPARAM sender,
                                const std::string& chosenSet) = 0;
    // Shows the lines in the message window once the caller has returned.
    virtual void ShowMessageLater(const std::vector<std::string>& lines) = 0;
    // Repaints the main window's playback clock area.
    virtual void InvalidatePlaybackClock() = 0;

    // The printer of the log page: the default printer, or null when there is none.
    virtual std::unique_ptr<platform::PrintTarget> OpenLogPrinter() = 0;
};
