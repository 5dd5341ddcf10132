/*
 * FakeHost is the object the engine is given. It hands out its own FakeDisplay and playlist. Each
 * decoder it creates writes to the host's single FrameLog and reads the shared VirtualClock, so
 * every logged frame carries the virtual time it was handed over. Audio players only keep the raw
 * blocks they get. The other host and display calls record their argument in a field, a counter or
 * a history vector that the test reads after the run. The host does not own the display and clock
 * pointers, so the test must keep both alive for as long as the host.
 */
#pragma once
// Doubles of what the local playback engine talks to: a virtual clock, the
// main window, the display window, decoders and audio players that log what
// they are given. The engine's worker runs on the test's own thread (Prepare,
// then Run): every sleep of the worker goes through the virtual clock, whose
// hook lets a test act at a point of the run and end it, so a run is the same
// every time.
#include "local/LocalPlayHost.h"
#include "local/LocalPlayThread.h"
#include "local/LocalPlaylist.h"

#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace localtest {

class VirtualClock : public LocalPlayClock {
public:
    // The worker's time is only the sum of its sleeps; nothing else moves it forward.
    std::uint64_t TickMs() override { return now; }
    // Returns at once. It adds ms to now and counts the sleep before calling the hook, so a hook
    // that reads now sees the time after this sleep.
    void Sleep(unsigned ms) override
    {
        now += ms;
        ++sleeps;
        // inHook stops the hook from re-entering itself: if the hook makes the engine sleep, those
        // nested sleeps still move the clock but call no hook.
        if (hook && !inHook) {
            inHook = true;
            hook(ms);
            inHook = false;
        }
    }
    std::uint64_t now = 1000000;
    std::uint64_t sleeps = 0;
    // Called after every sleep (not again while it runs) with its length.
    std::function<void(unsigned ms)> hook;
    bool inHook = false;
};

// One frame a decoder was given.
struct Fed {
    int channel;
    std::uint32_t time;
    std::uint32_t millis;
    int kind;
    std::int32_t sequence;
    std::uint64_t at; // virtual time of the hand-over
    std::string title;
    std::size_t bytes;
};

// The mutex lets a decoder add frames while a test reads the log.
class FrameLog {
public:
    void Add(const Fed& f)
    {
        std::lock_guard<std::mutex> lock(m);
        fed.push_back(f);
    }
    // Returns a copy taken under the lock, so the caller can walk it while frames keep arriving.
    std::vector<Fed> All() const
    {
        std::lock_guard<std::mutex> lock(m);
        return fed;
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m);
        return fed.size();
    }
    mutable std::mutex m;
    std::vector<Fed> fed;
};

// Logs each record instead of decoding it, and Feed accepts every record.
class FakeDecoder : public MediaConsumer {
public:
    // (The channel comes with each record.)
    FakeDecoder(int, FrameLog& log, VirtualClock* clock) : m_log(log), m_clock(clock) {}
    bool Feed(std::unique_ptr<MediaRecord> r) override
    {
        Fed f;
        f.channel = r->info.nChannel;
        f.time = r->info.nTime;
        f.millis = r->info.nMillis;
        f.kind = r->info.nPicKind;
        f.sequence = r->info.nSequence;
        // Without a clock, every frame is logged at time 0.
        f.at = m_clock ? m_clock->now : 0;
        // strnlen caps the read at the array's size, so a title that fills the whole array is
        // taken without a terminator.
        f.title = std::string(r->info.szTitle, strnlen(r->info.szTitle, sizeof r->info.szTitle));
        f.bytes = r->data.size();
        m_log.Add(f);
        return true;
    }
    int GetQueueCount() const override { return queueCount; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override { stopped = true; }
    // A test can change this to alter the queue depth the engine sees.
    int queueCount = WorkQueue::kFixedEntries;
    // Set by StopAndWait so a test can check that the engine stopped this decoder.
    bool stopped = false;

private:
    FrameLog& m_log;
    VirtualClock* m_clock;
};

// Keeps a copy of each audio block's bytes; the queue count it reports is fixed.
class FakeAudio : public MediaConsumer {
public:
    bool Feed(std::unique_ptr<MediaRecord> r) override
    {
        blocks.push_back(r->data);
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override { stopped = true; }
    std::vector<std::vector<std::uint8_t>> blocks;
    bool stopped = false;
};

class FakeDisplay : public LocalPlayDisplay {
public:
    void SetDisplayMode(int m) override { mode = m; }
    int GetDisplayMode() override { return mode; }
    void SelectLayout(int m) override
    {
        layout = m;
        layouts.push_back(m);
    }
    void SetPageCounts(const int counts[15]) override { pages.assign(counts, counts + 15); }
    // Every call is logged with its reset flag, even when the mask is unchanged; the result tells
    // whether the mask differs from the last one set.
    bool SetActiveChannels(std::uint16_t mask, bool reset) override
    {
        activeCalls.push_back({mask, reset});
        const bool changed = mask != active;
        active = mask;
        return changed;
    }
    void ShowIdleExcept(std::uint16_t mask) override { idleExcept.push_back(mask); }
    void ClearDrawnMask() override { ++drawnCleared; }
    std::uint16_t GetShownChannelMask() override { return shown; }
    // Returns -1 unless singleView is set and its bit is in mask. Otherwise index is the number of
    // set bits below it, which is its position among the mask's channels. Example: singleView 3
    // with mask 0b1011 counts bits 0 and 1, so index is 2 and the result is 3.
    int GetSingleViewChannel(std::uint32_t mask, int* index) override
    {
        if (singleView < 0 || !(mask & (1u << singleView)))
            return -1;
        int below = 0;
        for (int c = 0; c < singleView; ++c)
            below += (mask >> c) & 1;
        *index = below;
        return singleView;
    }
    // True only for the single-view channel, and only while mask includes it.
    bool IsSingleViewChannel(int channel, std::uint32_t mask) override
    {
        return singleView >= 0 && channel == singleView && (mask & (1u << channel));
    }
    void SetWatermarkStatus(int channel, int status) override
    {
        // A channel outside 0-15 goes only into statusLog, not into watermark.
        if (channel >= 0 && channel < 16)
            watermark[channel] = status;
        statusLog.push_back({channel, status});
    }
    void RepaintAll(bool erase) override { (erase ? repaintErase : repaintPlain)++; }

    int mode = 0;
    // Stays 14 until SelectLayout is called; layouts keeps every selection in order.
    int layout = 14;
    std::vector<int> layouts;
    std::vector<int> pages;
    std::uint16_t active = 0;
    std::vector<std::pair<std::uint16_t, bool>> activeCalls;
    std::vector<std::uint16_t> idleExcept;
    int drawnCleared = 0;
    // Every channel counts as shown until the test narrows the mask.
    std::uint16_t shown = 0xFFFF;
    int singleView = -1; // the channel a single-tile layout shows, or -1
    // -1 means no status has been set for that channel.
    int watermark[16] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
    std::vector<std::pair<int, int>> statusLog;
    int repaintErase = 0, repaintPlain = 0;
};

class FakeHost : public LocalPlayHost {
public:
    FakeHost(FakeDisplay* d, VirtualClock* c) : display(d), clock(c) {}

    LocalPlayDisplay* GetLocalDisplay() override { return display; }
    LocalPlaylist* GetPlaylist() override { return &playlist; }
    // Each call makes a new decoder. A second call for the same channel replaces its map entry,
    // but every decoder writes to the one frames log.
    std::shared_ptr<MediaConsumer> CreateLocalDecoder(int channel) override
    {
        auto d = std::make_shared<FakeDecoder>(channel, frames, clock);
        decoders[channel] = d;
        return d;
    }
    // Every player is kept, so AudioBlocksFed also counts blocks fed to players the engine has
    // since replaced.
    std::shared_ptr<MediaConsumer> CreateLocalAudioPlayer(int audioBuf) override
    {
        lastAudioBuf = audioBuf;
        auto a = std::make_shared<FakeAudio>();
        audioPlayers.push_back(a);
        return a;
    }
    bool IsWatermarkCheckOn() override { return watermarkOn; }
    int GetLocalAudioBuf() override { return 2; }
    bool HasAudioDevice() override { return audioDevice; }
    void WriteEventLog(int category, int code) override { eventLog.push_back({category, code}); }
    void SetAudioChannel(int channel) override { audioChannel = channel; }
    void SetAudioBlock(int block) override { audioBlock = block; }
    void SetAudioSuspended(bool s) override { audioSuspended = s; }
    bool IsAudioSuspended() override { return audioSuspended; }
    void SetShownMask(std::uint32_t mask) override { shownMask = mask; }
    void SetButtonState(int id, int state) override { buttonState[id] = state; }
    void EnableButton(int id, bool enable) override { buttonEnabled[id] = enable; }
    void SetBookmarkButtons(int r, int f) override { bookmark = {r, f}; }
    // Every range is appended. sliderPos holds only the last position, and sliderMoves counts how
    // often it was set.
    void SetSliderRange(int lo, int hi) override { sliderRanges.push_back({lo, hi}); }
    void SetSliderPos(int pos) override
    {
        sliderPos = pos;
        ++sliderMoves;
    }
    void ShowSlider(bool show) override { sliderShown = show; }
    void OpenBookmarkBar() override { ++bookmarkOpened; }
    void CloseBookmarkBar() override { ++bookmarkClosed; }
    void CreatePlaybackClock() override { clockAlive = true; }
    void SetPlaybackClockTime(std::uint32_t t) override { clockTime = t; }
    void DestroyPlaybackClock() override { clockAlive = false; }
    void SetLayout(int mode) override { layoutSet = mode; }

    int AudioBlocksFed() const
    {
        int n = 0;
        for (const auto& a : audioPlayers)
            n += static_cast<int>(a->blocks.size());
        return n;
    }

    FakeDisplay* display;
    VirtualClock* clock;
    LocalPlaylist playlist;
    FrameLog frames;
    std::map<int, std::shared_ptr<FakeDecoder>> decoders;
    std::vector<std::shared_ptr<FakeAudio>> audioPlayers;
    int lastAudioBuf = 0;
    bool watermarkOn = false;
    bool audioDevice = true;
    std::vector<std::pair<int, int>> eventLog;
    // -1 means no audio channel has been chosen yet.
    int audioChannel = -1, audioBlock = 0;
    bool audioSuspended = false;
    std::uint32_t shownMask = 0xFFFFFFFF;
    std::map<int, int> buttonState;
    std::map<int, bool> buttonEnabled;
    // Stays -1, -1 until SetBookmarkButtons is called.
    std::pair<int, int> bookmark{-1, -1};
    std::vector<std::pair<int, int>> sliderRanges;
    int sliderPos = -1, sliderMoves = 0;
    bool sliderShown = false;
    int bookmarkOpened = 0, bookmarkClosed = 0;
    bool clockAlive = false;
    std::uint32_t clockTime = 0;
    int layoutSet = -1;
};

} // namespace localtest
