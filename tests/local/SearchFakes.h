/*
 * FakeSearchHost answers the window's queries from public fields that a test sets, and records
 * each action. Notices go into the MessageLog, play requests into plays, message lines into
 * messages, and stops and clears into counters. Its files live under a fresh QTemporaryDir, so
 * each host has its own paths. A print goes through ForwardingPrintTarget to the one
 * RecordingPrintTarget the host owns. Settle delivers posted events, so a test should call it
 * before checking what arrived.
 */
#pragma once
// A stand-in for the main window as the local search window and its pages
// see it: a download folder, settings, the connection's state, the resume
// state and playlist, and logs of the notices, play requests and printouts.
#include "local/LocalSearchDlg.h"
#include "local/LocalSearchHost.h"
#include "platform/Print.h"
#include "support/RecordingPrintTarget.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <ctime>
#include <memory>
#include <string>
#include <vector>

namespace searchtest {

struct Message {
    unsigned msg;
    platform::WPARAM w;
    platform::LPARAM l;
};

class MessageLog : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override { posted.push_back({msg, w, l}); }
    // Sent and posted messages go into one list in call order; a send always returns 0.
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        posted.push_back({msg, w, l});
        return 0;
    }
    std::vector<Message> posted;
};

// Hands out print targets that forward to one recorder the test keeps.
class ForwardingPrintTarget : public platform::PrintTarget {
public:
    explicit ForwardingPrintTarget(RecordingPrintTarget* to) : m_to(to) {}
    bool StartDoc(const QString& n) override { return m_to->StartDoc(n); }
    bool StartPage() override { return m_to->StartPage(); }
    bool EndPage() override { return m_to->EndPage(); }
    void EndDoc() override { m_to->EndDoc(); }
    void AbortDoc() override { m_to->AbortDoc(); }
    void Rectangle(const platform::Rect& r, int w) override { m_to->Rectangle(r, w); }
    void DrawCentredText(const QString& t, const platform::Rect& r, const platform::PrintFont& f) override
    {
        m_to->DrawCentredText(t, r, f);
    }

private:
    RecordingPrintTarget* m_to;
};

struct PlayRequest {
    std::uint32_t start, end;
    bool range;
    std::string chosenSet;
};

class FakeSearchHost : public LocalSearchHost {
public:
    // Only sets the path; the Download and Log paths are built from it on request.
    FakeSearchHost() { location = dir.path().toStdString(); }

    platform::MessageTarget* NoticeTarget() override { return &notices; }
    bool IsPortable() override { return portable; }
    int GetDateFormat() override { return dateFormat; }
    // The trailing slash lets callers append a file name directly.
    std::string LocalDownloadFolder() const override { return location + "/Download/"; }
    std::string EventLogFile() override { return location + "/Log/KELM1000.log"; }
    LocalConnectionState GetConnectionState() override { return connection; }
    std::array<std::uint16_t, 4> GetFileVersion() override { return {1, 2, 3, 4}; }
    std::time_t CurrentTime() override { return now; }
    LocalResumeState& GetLocalResumeState() override { return resume; }
    // Counts the call and empties the resume state; it always reports 0.
    int ClearLocalResumeState() override
    {
        ++clears;
        resume.Clear();
        return 0;
    }
    bool IsLocalPlayRunning() override { return playing; }
    LocalPlaylist* GetPlaylist() override { return &playlist; }
    // Also frees the playlist, so a list built by RunPlaylist is empty after a stop.
    void StopLocalPlayback() override
    {
        ++stops;
        playing = false;
        playlist.Free();
    }
    // Every request is accepted and logged, without its WPARAM. It does not set playing.
    bool StartLocalPlay(std::uint32_t start, std::uint32_t end, bool range, platform::WPARAM,
                        const std::string& chosenSet) override
    {
        plays.push_back({start, end, range, chosenSet});
        return true;
    }
    void ShowMessageLater(const std::vector<std::string>& lines) override { messages.push_back(lines); }
    void InvalidatePlaybackClock() override {}
    std::unique_ptr<platform::PrintTarget> OpenLogPrinter() override
    {
        // With hasPrinter false, the host reports no printer by returning null.
        if (!hasPrinter)
            return nullptr;
        // Each call makes a new forwarder to the same recorder, so successive prints add up in one
        // place.
        return std::make_unique<ForwardingPrintTarget>(&printer);
    }

    // A running playback whose list is one item from t0 to t1.
    void RunPlaylist(std::uint32_t t0, std::uint32_t t1)
    {
        // Appends to whatever the list already holds; on an empty list the result is a single
        // item.
        LocalPlayItem item;
        item.tStart = t0;
        item.tEnd = t1;
        playlist.AppendPlayItem(item);
        playing = true;
    }
    int NoLocalDataNotices() const
    {
        // Counts messages numbered 0x5226 with lParam 0x110000, whatever their wParam.
        int n = 0;
        for (const Message& m : notices.posted)
            if (m.msg == 0x5226 && m.l == 0x110000)
                ++n;
        return n;
    }

    QTemporaryDir dir;
    std::string location;
    MessageLog notices;
    bool portable = false;
    int dateFormat = 0;
    LocalConnectionState connection;
    std::time_t now = 1710504000; // 2024-03-15 12:00:00 UTC: the 15th in every time zone
    LocalResumeState resume;
    int clears = 0;
    bool playing = false;
    LocalPlaylist playlist;
    int stops = 0;
    std::vector<PlayRequest> plays;
    std::vector<std::vector<std::string>> messages; // lines shown in the message window
    bool hasPrinter = true;
    RecordingPrintTarget printer;
};

// Lets posted messages arrive and deferred deletes happen.
inline void Settle()
{
    // The second call asks for DeferredDelete by type, so objects released with deleteLater are
    // destroyed here as well.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace searchtest
