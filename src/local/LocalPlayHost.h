#pragma once
// What the local playback engine needs of the program around it: the main
// window (LocalPlayHost), the display window (LocalPlayDisplay) and a clock
// (LocalPlayClock). The main window and the display window implement the
// first two; tests use fakes and a virtual clock.
//
// Threads: the engine calls all of these from the user-interface thread
// (Start, Stop, commands) and from its worker thread. Implementations must be
// thread-safe; anything that touches a widget (button states, the slider, the
// clock display, the bookmark bar) is queued to the user-interface thread and
// never waits for it, since the UI thread may itself be waiting for the
// worker to end.
#include "local/DownloadSet.h"
#include "media/MediaConsumer.h"

#include <cstdint>
#include <memory>

class LocalPlaylist;

// Ticks and sleeps of the engine: every pacing delay, wait and pause goes
// through here, so tests run the engine in virtual time.
class LocalPlayClock {
public:
    virtual ~LocalPlayClock() = default;
    // Milliseconds of a monotonic clock.
    virtual std::uint64_t TickMs() = 0;
    // Sleeps ms milliseconds; 0 only yields the processor.
    virtual void Sleep(unsigned ms) = 0;
};

// The steady clock and real sleeps.
LocalPlayClock& RealLocalPlayClock();

// The display window's services that local playback uses.
class LocalPlayDisplay {
public:
    virtual ~LocalPlayDisplay() = default;
    // 0 idle, 3 local playback.
    virtual void SetDisplayMode(int mode) = 0;
    virtual int GetDisplayMode() = 0;
    // Selects a layout mode (0..14) and makes it the current one.
    virtual void SelectLayout(int mode) = 0;
    // The page count of each of the 15 layout modes.
    virtual void SetPageCounts(const int counts[15]) = 0;
    // Active and shown channels; with `reset` and an empty mask the tile
    // positions go back to 0..15. True when the mask changed.
    virtual bool SetActiveChannels(std::uint16_t mask, bool reset) = 0;
    // The idle picture on every shown tile whose channel is not in `mask`.
    virtual void ShowIdleExcept(std::uint16_t mask) = 0;
    virtual void ClearDrawnMask() = 0;
    // Channels whose tiles are visible on the current page.
    virtual std::uint16_t GetShownChannelMask() = 0;
    // In the single-tile layout: the shown channel when it is in `mask`, with
    // the number of mask bits below it in *index; otherwise -1.
    virtual int GetSingleViewChannel(std::uint32_t mask, int* index) = 0;
    virtual bool IsSingleViewChannel(int channel, std::uint32_t mask) = 0;
    // A WatermarkStatus for the channel's tile.
    virtual void SetWatermarkStatus(int channel, int status) = 0;
    // The whole window repaints soon (erase: with its background).
    virtual void RepaintAll(bool erase) = 0;
};

// The main window's services that local playback uses.
class LocalPlayHost {
public:
    virtual ~LocalPlayHost() = default;

    // ---- objects
    virtual LocalPlayDisplay* GetLocalDisplay() = 0;
    // The playlist the catalogue built; its current item moves with playback.
    virtual LocalPlaylist* GetPlaylist() = 0;
    // A channel decoder of local playback (channel 0..15), started; null when
    // none can be made.
    virtual std::shared_ptr<MediaConsumer> CreateLocalDecoder(int channel) = 0;
    // An audio player of local playback with the given AudioBuf value, started.
    virtual std::shared_ptr<MediaConsumer> CreateLocalAudioPlayer(int audioBuf) = 0;

    // ---- settings and state of the main window
    virtual bool IsWatermarkCheckOn() = 0;
    virtual int GetLocalAudioBuf() = 0;
    virtual bool HasAudioDevice() = 0;
    virtual void WriteEventLog(int category, int code) = 0;
    virtual void SetAudioChannel(int channel) = 0;
    virtual void SetAudioBlock(int block) = 0;
    virtual void SetAudioSuspended(bool suspended) = 0;
    virtual bool IsAudioSuspended() = 0;
    virtual void SetShownMask(std::uint32_t mask) = 0;
    // A set of the playlist is damaged or cannot be read (`vidPath` names
    // it); told once per set and playback, from the worker's set checker,
    // while the set plays. Queued to the UI thread.
    virtual void ReportDamagedRecording(const std::string& vidPath, const SetCheck& check)
    {
        (void)vidPath;
        (void)check;
    }

    // ---- controls (queued to the UI thread)
    // Image buttons of the main window (layout 320..328, playback 340..346).
    virtual void SetButtonState(int id, int state) = 0;
    virtual void EnableButton(int id, bool enable) = 0;
    // The half-speed reverse and forward buttons of the bookmark bar, when open.
    virtual void SetBookmarkButtons(int reverseState, int forwardState) = 0;
    // The position slider.
    virtual void SetSliderRange(int minimum, int maximum) = 0;
    virtual void SetSliderPos(int pos) = 0;
    virtual void ShowSlider(bool show) = 0;
    // The bookmark bar opens / closes.
    virtual void OpenBookmarkBar() = 0;
    virtual void CloseBookmarkBar() = 0;
    // The playback clock below the video area: created, given the time of
    // the picture played, destroyed. Its part of the window is repainted.
    virtual void CreatePlaybackClock() = 0;
    virtual void SetPlaybackClockTime(std::uint32_t time) = 0;
    virtual void DestroyPlaybackClock() = 0;
    // The main window's layout (its buttons and the display) after playback.
    virtual void SetLayout(int mode) = 0;
};
