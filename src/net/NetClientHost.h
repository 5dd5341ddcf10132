#pragma once
// What the connection (CNetClient) needs of the objects around it.
//
// The connection reports to the main window through a platform::MessageTarget
// (WM_VIEWER_NOTIFY and friends, see net/NetNotify.h). Everything else it reads
// or changes outside itself goes through the two small interfaces below and the
// media consumers (media/MediaConsumer.h). The main window implements them and
// wraps the display window and the consumers it creates; tests use fakes.
//
// Threads: the connection calls these from its connect thread, its receive
// thread and the UI thread. Implementations must be thread-safe, and anything
// that touches a widget (button states, timers, message boxes, repaints) must be
// queued to the UI thread rather than done on the calling thread. None of them
// may block waiting for the UI thread (the UI thread may be waiting for the
// connection's threads to end).
#include "media/MediaConsumer.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <mutex>

namespace platform { class MessageTarget; }

// What the connection needs of the display window.
class NetDisplay {
public:
    virtual ~NetDisplay() = default;
    // Sets the channels that are shown; returns true when the set changed.
    virtual bool SetActiveChannels(std::uint32_t mask, bool reset) = 0;
    virtual std::uint32_t GetActiveMask() const = 0;
    // Selects a layout mode (0..14) and stores it as the current layout index.
    virtual void SelectLayout(int mode) = 0;
    // Copies the page counts of the 15 layout modes.
    virtual void SetPageCounts(const int counts[15]) = 0;
    virtual void SetDisplayMode(int mode) = 0; // 0 idle, 1 live, 2 remote play, 3 local play
    virtual void ClearDrawnMask() = 0;
    virtual void Repaint() = 0;
    virtual bool IsChannelHidden(int channel) const = 0;
    // The hidden flag of a tile (covert channel or not permitted live).
    virtual void SetChannelHidden(int channel, bool hidden) = 0;
    // The channel shown at tile position pos (0..15).
    virtual int GetPositionChannel(int pos) const = 0;
    // For multi-channel audio: the channel shown alone whose bit is in mask
    // (its block index into *block), or -1.
    virtual int GetSingleViewChannel(std::uint32_t mask, int* block) = 0;
    virtual bool IsSingleViewChannel(int channel, std::uint32_t mask) = 0;
    // Forgets the per-channel state of a connection (shut-down).
    virtual void ResetChannelState() = 0;
    // The channels shown on the current page of the layout.
    virtual std::uint32_t GetShownChannelMask() const { return GetActiveMask(); }
};

// What the connection needs of the main window. Defaults do nothing, so a
// partial implementation (a test fake) overrides only what it checks.
class NetClientHost {
public:
    virtual ~NetClientHost() = default;

    // Image-button state and enabling (queued to the UI thread).
    virtual void SetButtonState(int id, int state) { (void)id; (void)state; }
    virtual void EnableButton(int id, bool enable) { (void)id; (void)enable; }
    // Ends the connection as the Connect button would. Called by the connect
    // thread when the connect fails; it must only queue the work.
    virtual void Disconnect() {}
    // An event-log record; user is at most 16 bytes, host at most 128.
    virtual void WriteEventLog(int category, int code, const char* user, const char* host)
    {
        (void)category; (void)code; (void)user; (void)host;
    }
    // TIMER_LOGIN_TIMEOUT on the main window.
    virtual void SetLoginTimer(unsigned ms) { (void)ms; }
    virtual void KillLoginTimer() {}
    // A plain message box ("Not KELM1000 !"), shown on the UI thread.
    virtual void ShowFatalMessage(const char* text) { (void)text; }
    // The main window's password prompt, if open, is closed.
    virtual void ClosePasswordPrompt() {}

    // The main window's copy of the configuration record (8176 bytes): the
    // receive thread stores a record that arrived with a good CRC before it
    // posts WM_SETUP_DB_READY; SendSetupDb reads the edited record back.
    virtual void StoreSetupDb(const std::uint8_t* data, std::size_t n) { (void)data; (void)n; }
    virtual void ReadSetupDb(std::uint8_t* out, std::size_t n) { std::memset(out, 0, n); }
    // The update was saved: the copy (it holds passwords) is wiped. Called
    // before the request counts as done, so no new record can arrive first.
    virtual void WipeSetupDb() {}
    // The account lost the PTZ right while a PTZ panel is open: the main
    // window's Pan (mode 0) or Zoom (mode 1) command, run on the UI thread,
    // closes the PTZ windows and reports the missing right.
    virtual void ReissuePtzCommand(int mode) { (void)mode; }

    virtual bool IsLocalPlayRunning() { return false; }
    virtual bool HasAudioDevice() { return true; }

    // The main window's audio members written by the receive thread.
    virtual void SetAudioChannel(int channel) { m_nAudioChannel = channel; }
    virtual int GetAudioChannel() { return m_nAudioChannel; }
    virtual void SetAudioBlock(int block) { m_nAudioBlock = block; }
    virtual int GetAudioBlock() { return m_nAudioBlock; }
    virtual void SetAudioSuspended(bool suspended) { m_bAudioSuspended = suspended; }
    virtual bool IsAudioSuspended() { return m_bAudioSuspended; }

    // The display window, or null while there is none.
    virtual NetDisplay* GetDisplay() { return nullptr; }
    // Creates and starts the decoder of one channel (0..15); null when none can be made.
    virtual std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel)
    {
        (void)channel;
        return nullptr;
    }
    // Creates and starts an audio player (live view or remote playback).
    virtual std::shared_ptr<MediaConsumer> CreateAudioPlayer(bool live)
    {
        (void)live;
        return nullptr;
    }

    // PTZ windows (created on the UI thread by the commands that open them).
    // Each returns the window as a message target, or null when it cannot be made.
    virtual platform::MessageTarget* CreatePtzPanel(int mode) { (void)mode; return nullptr; }
    virtual void SetPtzPanelMode(platform::MessageTarget* panel, int mode) { (void)panel; (void)mode; }
    virtual void SetPtzPanelButtons(platform::MessageTarget* panel, bool enable) { (void)panel; (void)enable; }
    virtual void SetPtzPresetButtons(platform::MessageTarget* panel, int state) { (void)panel; (void)state; }
    virtual platform::MessageTarget* CreatePtzKeypad(int mode) { (void)mode; return nullptr; }
    // An open keypad is set to the mode and brought to the front.
    virtual void SetPtzKeypadMode(platform::MessageTarget* keypad, int mode) { (void)keypad; (void)mode; }
    // An open PTZ window is brought to the front and repainted.
    virtual void FocusPtzWindow(platform::MessageTarget* window) { (void)window; }
    virtual void DeletePtzKeypad(platform::MessageTarget* keypad) { (void)keypad; }
    virtual platform::MessageTarget* CreateDomeMenu() { return nullptr; }

    // Remote playback: the main window's layout command, its copy of the
    // channels shown (which a stepping playback renews the pictures of), the
    // playback clock's time, a repaint of the clock's place at the start, and
    // at the end the bookmark bar and the playback clock closed.
    virtual void SetLayout(int mode) { (void)mode; }
    virtual std::uint32_t GetShownMask() { return m_nShownMask; }
    virtual void SetShownMask(std::uint32_t mask) { m_nShownMask = mask; }
    virtual void SetPlaybackClockTime(std::uint32_t time) { (void)time; }
    virtual void RepaintPlaybackClockArea() {}
    virtual void EndPlaybackWindows() {}

private:
    std::atomic<std::uint32_t> m_nShownMask{0};
    std::atomic<int> m_nAudioChannel{-1};
    std::atomic<int> m_nAudioBlock{0};
    std::atomic<bool> m_bAudioSuspended{false};
};
