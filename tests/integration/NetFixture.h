/*
 * Builds the harness that runs the real CNetClient against a loopback recorder emulator. FakeOwner
 * records each message the connection posts or sends to it. FakeHost records host callbacks and
 * creates FakeConsumer decoders and audio players. FakeDisplay keeps display state in atomics, and
 * Rig owns one of each plus the emulator and the client. Receive-thread writes and test-thread
 * reads meet under each fake's mutex or in atomics, and tests poll for results through WaitUntil
 * because the connection works on its own threads.
 */
#pragma once
// Fakes of the main window, the display window and the media consumers, for
// running the real connection against the recorder emulator on loopback.
#include "RecorderEmulator.h"
#include "net/NetClient.h"
#include "platform/Message.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <chrono>
#include <condition_variable>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace nettest {

// Polls a condition until it holds or a generous cap passes (the cap only
// bounds a hang: a machine under heavy load may take seconds for a step).
template <class F>
bool WaitUntil(F condition, std::chrono::milliseconds cap = std::chrono::milliseconds(60000))
{
    // The deadline is fixed once and the condition is tested before the deadline, so a condition
    // that already holds returns true without sleeping, while one that never holds costs the full
    // cap and then returns false.
    const auto end = std::chrono::steady_clock::now() + cap;
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        // A 2 ms poll keeps the lag after the condition turns true small without spinning the CPU.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

// One message as it reached a fake target: its id and both parameters, kept in arrival order in
// posted.
struct Posted {
    unsigned msg;
    platform::WPARAM w;
    platform::LPARAM l;
};

// Records messages from the connection's threads under m. Readers take the same mutex, and All
// hands out a copy so a test can walk it while new messages keep arriving.
class FakeOwner : public platform::MessageTarget {
public:
    void PostMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        std::lock_guard<std::mutex> lock(m);
        posted.push_back({msg, w, l});
    }
    // A synchronous send is recorded exactly like a post and answers 0, so tests see both kinds in
    // one list and the sender gets no reply value.
    platform::LRESULT SendMessage(unsigned msg, platform::WPARAM w, platform::LPARAM l) override
    {
        PostMessage(msg, w, l);
        return 0;
    }
    // Matches WM_VIEWER_NOTIFY entries whose LPARAM equals MakeNotify(category, code); the WPARAM
    // is not compared.
    int CountNotify(int category, int code) const
    {
        std::lock_guard<std::mutex> lock(m);
        int n = 0;
        for (const Posted& p : posted)
            if (p.msg == WM_VIEWER_NOTIFY && p.l == MakeNotify(category, code))
                ++n;
        return n;
    }
    bool WaitNotify(int category, int code) const
    {
        return WaitUntil([&] { return CountNotify(category, code) > 0; });
    }
    std::vector<Posted> All() const
    {
        std::lock_guard<std::mutex> lock(m);
        return posted;
    }
    mutable std::mutex m;
    std::vector<Posted> posted;
};

// A consumer with its own thread that keeps every record it takes.
class FakeConsumer : public MediaConsumer {
public:
    // The thread pops with a one-second timeout, so it rechecks m_stop at least that often even
    // when nothing is fed.
    explicit FakeConsumer(int channel) : m_channel(channel)
    {
        m_thread = std::thread([this] {
            while (!m_stop.load()) {
                auto r = m_queue.PopWait(std::chrono::seconds(1));
                if (!r)
                    continue;
                // Keeping or dropping the record and counting it happen under one lock, so Drained
                // never sees a record that was taken but not yet counted.
                std::lock_guard<std::mutex> lock(m_lock);
                if (!m_discard.load())
                    m_records.push_back(std::move(r));
                // This is counted even when discarding, so m_handled catches up with m_fed
                // whatever the discard flag says.
                ++m_handled;
            }
        });
    }
    ~FakeConsumer() override { StopAndWait(); }
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        {
            // m_fed rises before the push, so between the push and the take Drained reports false
            // instead of a settled count that misses this record.
            std::lock_guard<std::mutex> lock(m_lock);
            ++m_fed;
        }
        m_queue.Push(std::move(record));
        return true;
    }
    int GetQueueCount() const override { return m_queue.GetCount(); }
    bool IsDiscarding() const override { return m_discard.load(); }
    void SetDiscard(bool d) override { m_discard = d; }
    std::mutex* GetDrawLock() override { return &m_drawLock; }
    void StopAndWait() override
    {
        // Wake ends the pop wait at once instead of after up to a second. The joinable check lets
        // the destructor call this again after the connection has already called it.
        m_stop = true;
        m_queue.Wake();
        if (m_thread.joinable())
            m_thread.join();
    }
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_records.size();
    }
    // True when everything fed so far has been taken (and kept or dropped).
    bool Drained() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_handled == m_fed;
    }
    // The count once the queue is drained: what a "nothing more arrived" check
    // must read, since a record just fed may not have been taken yet.
    std::size_t SettledCount() const
    {
        // If the queue does not drain within the cap, the count at that moment is returned anyway.
        WaitUntil([this] { return Drained(); });
        return Count();
    }
    std::vector<std::vector<std::uint8_t>> Data() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        std::vector<std::vector<std::uint8_t>> out;
        for (const auto& r : m_records)
            out.push_back(r->data);
        return out;
    }
    FrameInfo FirstInfo() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // An empty list yields a default-constructed value, so callers need not check Count first.
        return m_records.empty() ? FrameInfo() : m_records.front()->info;
    }
    MsgHeader FirstHeader() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_records.empty() ? MsgHeader() : m_records.front()->header;
    }
    int m_channel;

private:
    WorkQueue m_queue{0};
    std::atomic<bool> m_discard{false};
    std::atomic<bool> m_stop{false};
    std::mutex m_drawLock;
    mutable std::mutex m_lock;
    std::vector<std::unique_ptr<MediaRecord>> m_records;
    std::size_t m_fed = 0, m_handled = 0; // under m_lock
    std::thread m_thread;
};

class FakeDisplay : public NetDisplay {
public:
    bool SetActiveChannels(std::uint32_t mask, bool reset) override
    {
        (void)reset;
        // exchange stores the new mask and returns the old one, so the result is true only on a
        // change: setting 0x3 twice gives true, then false. The reset flag is ignored.
        return active.exchange(mask) != mask;
    }
    std::uint32_t GetActiveMask() const override { return active.load(); }
    void SelectLayout(int mode) override { layout = mode; }
    void SetPageCounts(const int counts[15]) override
    {
        std::lock_guard<std::mutex> lock(m);
        // Copies exactly the 15 counts the interface's array declares.
        pages.assign(counts, counts + 15);
    }
    void SetDisplayMode(int mode) override { displayMode = mode; }
    void ClearDrawnMask() override {}
    void Repaint() override { ++repaints; }
    bool IsChannelHidden(int channel) const override { return (hidden.load() >> channel) & 1; }
    void SetChannelHidden(int channel, bool h) override
    {
        // One bit per channel in a 32-bit mask, so channels 0 to 31 only. For example, hiding 2
        // and then 5 leaves hidden at 0x24.
        if (h)
            hidden |= 1u << channel;
        else
            hidden &= ~(1u << channel);
    }
    int GetPositionChannel(int pos) const override { return pos; }
    int GetSingleViewChannel(std::uint32_t mask, int* block) override
    {
        // Reports the configured single-view channel only when its bit is in the mask, and then
        // fills *block. With singleView at -1, or its bit absent, it returns -1 and leaves *block
        // untouched.
        const int ch = singleView.load();
        if (ch < 0 || !((mask >> ch) & 1))
            return -1;
        *block = AudioBlockIndex(mask, ch);
        return ch;
    }
    bool IsSingleViewChannel(int channel, std::uint32_t) override { return channel == singleView.load(); }
    void ResetChannelState() override {}

    std::atomic<std::uint32_t> active{0};
    std::atomic<int> layout{-1};
    std::atomic<int> displayMode{0};
    std::atomic<int> repaints{0};
    std::atomic<std::uint32_t> hidden{0};
    std::atomic<int> singleView{-1};
    std::mutex m;
    std::vector<int> pages;
};

class FakeHost : public NetClientHost {
public:
    void SetButtonState(int id, int state) override
    {
        std::lock_guard<std::mutex> lock(m);
        buttons[id] = state;
    }
    int Button(int id)
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = buttons.find(id);
        // A result of -1 means the connection never set this button.
        return it == buttons.end() ? -1 : it->second;
    }
    void Disconnect() override { ++disconnects; }
    void WriteEventLog(int category, int code, const char* user, const char* host) override
    {
        std::lock_guard<std::mutex> lock(m);
        // user and host are copied into std::string, so the log keeps its text whatever the caller
        // does with its buffers afterwards.
        logs.push_back({category, code, user, host});
    }
    int CountLog(int category, int code)
    {
        std::lock_guard<std::mutex> lock(m);
        int n = 0;
        for (const auto& l : logs)
            if (l.category == category && l.code == code)
                ++n;
        return n;
    }
    void SetLoginTimer(unsigned ms) override { loginTimerMs = ms; }
    void KillLoginTimer() override { ++loginTimerKills; }
    void ShowFatalMessage(const char* text) override
    {
        std::lock_guard<std::mutex> lock(m);
        fatal.push_back(text);
    }
    void StoreSetupDb(const std::uint8_t* data, std::size_t n) override
    {
        std::lock_guard<std::mutex> lock(m);
        setupDb.assign(data, data + n);
        ++setupDbStores;
    }
    void ReadSetupDb(std::uint8_t* out, std::size_t n) override
    {
        std::lock_guard<std::mutex> lock(m);
        // Zero-fills first, so a stored record shorter than n, or none at all, reads as zeros past
        // its end. For example, 8176 stored bytes read into a 9000-byte buffer leave the last 824
        // bytes zero.
        std::memset(out, 0, n);
        std::memcpy(out, setupDb.data(), std::min(n, setupDb.size()));
    }
    void ReissuePtzCommand(int mode) override { ptzReissued = mode; }
    void ClosePasswordPrompt() override { ++passwordPromptsClosed; }
    void SetAudioChannel(int channel) override
    {
        // Records the channel, then still runs NetClientHost::SetAudioChannel so the base class
        // behaviour is kept.
        audioChannelSet = channel;
        NetClientHost::SetAudioChannel(channel);
    }
    bool IsLocalPlayRunning() override { return localPlay.load(); }
    NetDisplay* GetDisplay() override { return &display; }
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int channel) override
    {
        // A fresh FakeConsumer is made on each call. A second decoder for the same channel
        // replaces the first in decoders, while the connection holds its own shared pointer to
        // whichever it was given.
        auto d = std::make_shared<FakeConsumer>(channel);
        std::lock_guard<std::mutex> lock(m);
        decoders[channel] = d;
        return d;
    }
    std::shared_ptr<MediaConsumer> CreateAudioPlayer(bool live) override
    {
        // With realAudioPlayer set, the count still rises but audioPlayer is left as it was, so
        // AudioPlayer() keeps returning the earlier fake, or null if there was none.
        if (realAudioPlayer) {
            ++audioPlayersMade;
            return realAudioPlayer(live);
        }
        auto p = std::make_shared<FakeConsumer>(-1);
        std::lock_guard<std::mutex> lock(m);
        audioPlayer = p;
        ++audioPlayersMade;
        return p;
    }
    std::shared_ptr<FakeConsumer> Decoder(int ch)
    {
        std::lock_guard<std::mutex> lock(m);
        auto it = decoders.find(ch);
        return it == decoders.end() ? nullptr : it->second;
    }
    std::shared_ptr<FakeConsumer> AudioPlayer()
    {
        std::lock_guard<std::mutex> lock(m);
        return audioPlayer;
    }

    struct Log { int category, code; std::string user, host; };
    std::mutex m;
    std::map<int, int> buttons;
    std::vector<Log> logs;
    std::vector<std::string> fatal;
    std::atomic<int> disconnects{0};
    std::atomic<unsigned> loginTimerMs{0};
    std::atomic<int> loginTimerKills{0};
    std::atomic<bool> localPlay{false};
    FakeDisplay display;
    std::map<int, std::shared_ptr<FakeConsumer>> decoders;
    std::shared_ptr<FakeConsumer> audioPlayer;
    std::atomic<int> audioPlayersMade{0}; // written by the receive thread, read by the test
    // Set: the connection gets this player instead of a recording fake.
    std::function<std::shared_ptr<MediaConsumer>(bool live)> realAudioPlayer;
    std::vector<std::uint8_t> setupDb;
    std::atomic<int> setupDbStores{0};
    std::atomic<int> ptzReissued{-1};
    std::atomic<int> passwordPromptsClosed{0};
    std::atomic<int> audioChannelSet{-100};
};

// Timeouts for tests: the design's limits shortened where a test waits on them.
inline NetTimeouts TestTimeouts()
{
    NetTimeouts t;
    // Login and drain limits drop to fractions of a second, the idle poll to 20 ms, and every
    // fixed pause to zero. nAliveIntervalMs is set to 10 s.
    t.nLoginMs = 500;
    t.nAliveIntervalMs = 10000;
    t.nIdlePollMs = 20;
    t.nDrainMs = 200;
    t.nSendByIdPauseMs = 0;
    t.nInitDbPauseMs = 0;
    t.nTransferEndPauseMs = 0;
    t.nRepaintPauseMs = 0;
    return t;
}

// One emulator plus one connection to it.
struct Rig {
    // Members are built in declaration order, so owner and host exist before the emulator and
    // outlive the client. The client is created in the body only after the emulator has started
    // and has a port to report.
    explicit Rig(emu::EmulatorConfig config = emu::EmulatorConfig(), NetTimeouts timeouts = TestTimeouts())
        : emulator(Prepare(config))
    {
        started = emulator.Start();
        client = std::make_unique<CNetClient>(&owner, &host, timeouts);
        // The connection settings are written straight into the client's fixed buffers before any
        // connect is attempted, and snprintf truncates them to each buffer's size.
        std::snprintf(client->m_szHost, sizeof(client->m_szHost), "127.0.0.1");
        client->m_nPort = emulator.Port();
        std::snprintf(client->m_szUser, sizeof(client->m_szUser), "%s", "Admin");
        std::snprintf(client->m_szPassword, sizeof(client->m_szPassword), "%s", "admin");
    }
    ~Rig()
    {
        // The window is destroyed and the client freed while the emulator is still serving, and
        // only after that is the emulator stopped.
        if (client)
            client->DestroyWindow();
        client.reset();
        emulator.Stop();
    }
    static emu::EmulatorConfig Prepare(emu::EmulatorConfig c)
    {
        // Port 0 leaves the choice of port open; the port actually used is read back through
        // emulator.Port().
        c.port = 0;
        return c;
    }
    bool ConnectAndLogin()
    {
        client->Connect();
        // Both flags must hold, because being logged in does not yet mean that live view runs.
        return WaitUntil([&] { return client->m_bLoggedIn.load() && client->m_bLive.load(); });
    }

    FakeOwner owner;
    FakeHost host;
    emu::RecorderEmulator emulator;
    std::unique_ptr<CNetClient> client;
    bool started = false;
};

inline emu::EmulatorConfig NoMedia()
{
    // Default emulator settings with media turned off, for tests that only exchange control
    // messages.
    emu::EmulatorConfig c;
    c.media = false;
    return c;
}

} // namespace nettest
