// The engine's commands, speed steps and speed icon states, and its start and
// stop, without a worker running.
#include "LocalFakes.h"

#include <gtest/gtest.h>

using namespace localtest;

namespace {

// Members are built in declaration order, so the clock and display exist before the host that
// takes their addresses, and the host exists before the engine. Reordering these members would
// hand out pointers to objects not yet built.
struct Rig {
    VirtualClock clock;
    FakeDisplay display;
    FakeHost host{&display, &clock};
    CLocalPlayThread engine{&host, &clock};
};

// Each row holds the mode and speed set before the command, the code sent, and the expected
// outcome. Read from the table, code 3 is forward, 2 reverse, 4 pause, 1 and 7 the steps, and 10
// and 11 the half speeds; mode 4 with speed 7 is the paused state.
struct CommandCase {
    const char* name;
    int mode, speed;     // before
    int code;
    int wantMode, wantSpeed;
    int wantResync, wantReanchor; // -1: not looked at
    bool waits;          // the command pauses 500 ms before repainting
};

TEST(LocalEngine, CommandTable)
{
    // Forward speeds run 1 to 6 and wrap from 6 to 1; reverse runs −2 to −6 and wraps to −2. Pause
    // gives speed 7 after forward or half forward and 0 after reverse or half reverse. Codes 5 and
    // 9 change nothing, yet 9 in mode 4 still takes the 500 ms wait.
    const CommandCase cases[] = {
        {"forward from stop", 4, 0, 3, 3, 1, 1, -1, false},
        {"forward x1 -> x2", 3, 1, 3, 3, 2, 1, -1, false},
        {"forward x64 -> x256", 3, 5, 3, 3, 6, 1, -1, false},
        {"forward x256 wraps to x1", 3, 6, 3, 3, 1, 1, -1, false},
        {"forward from paused forward", 4, 7, 3, 3, 1, 1, -1, false},
        {"forward from half speed", 11, 11, 3, 3, 1, 1, -1, false},
        {"reverse first press", 3, 1, 2, 2, -2, -1, 1, false},
        {"reverse faster", 2, -2, 2, 2, -3, -1, 1, false},
        {"reverse x256 wraps", 2, -6, 2, 2, -2, -1, 1, false},
        {"pause after forward x1", 3, 1, 4, 4, 7, 0, 1, true},
        {"pause after forward x4", 3, 3, 4, 4, 7, 1, 1, true},
        {"pause after reverse", 2, -4, 4, 4, 0, 1, 1, true},
        {"pause after half reverse", 10, 10, 4, 4, 0, 1, 1, true},
        {"pause after half forward", 11, 11, 4, 4, 7, 0, 1, true},
        {"pause while stepping keeps speed", 7, 7, 4, 4, 7, 0, 1, true},
        {"step back", 4, 7, 1, 1, 7, -1, -1, true},
        {"step forward", 4, 0, 7, 7, 0, -1, -1, true},
        {"half reverse", 3, 2, 10, 10, 10, -1, 1, true},
        {"half forward", 3, 2, 11, 11, 11, 1, -1, true},
        {"unknown code 5", 3, 2, 5, 3, 2, 0, 0, false},
        {"unknown code 9 while paused", 4, 7, 9, 4, 7, 0, 0, true},
    };
    for (const CommandCase& c : cases) {
        // A fresh rig for each case means the clock and the repaint count both start from zero.
        Rig r;
        r.engine.m_nMode = c.mode;
        r.engine.m_nSpeed = c.speed;
        // Both flags are zeroed first, so any 1 seen afterwards can only come from the command.
        r.engine.m_bResync = 0;
        r.engine.m_bReanchor = 0;
        const std::uint64_t before = r.clock.now;
        r.engine.PlaybackCommand(c.code);
        EXPECT_EQ(r.engine.m_nMode.load(), c.wantMode) << c.name;
        EXPECT_EQ(r.engine.m_nSpeed.load(), c.wantSpeed) << c.name;
        if (c.wantResync >= 0) {
            EXPECT_EQ(r.engine.m_bResync.load(), c.wantResync) << c.name;
        }
        if (c.wantReanchor >= 0) {
            EXPECT_EQ(r.engine.m_bReanchor.load(), c.wantReanchor) << c.name;
        }
        // The wait runs on the virtual clock, so it is measured exactly and costs no real time.
        EXPECT_EQ(r.clock.now - before, c.waits ? 500u : 0u) << c.name;
        EXPECT_EQ(r.display.repaintPlain, c.waits ? 1 : 0) << c.name;
    }
}

TEST(LocalEngine, RepeatedPressesCycleTheSpeedsAndTheIcon)
{
    Rig r;
    r.engine.m_nMode = 4;
    std::vector<int> speeds, icons;
    // Starting from mode 4 with speed 0, seven forward presses pass through all six speeds and
    // wrap back to 1; the icon state equals the speed.
    for (int i = 0; i < 7; ++i) {
        r.engine.PlaybackCommand(3);
        speeds.push_back(r.engine.m_nSpeed);
        icons.push_back(r.engine.GetSpeedState());
    }
    EXPECT_EQ(speeds, (std::vector<int>{1, 2, 3, 4, 5, 6, 1}));
    EXPECT_EQ(icons, (std::vector<int>{1, 2, 3, 4, 5, 6, 1}));

    speeds.clear();
    icons.clear();
    for (int i = 0; i < 6; ++i) {
        r.engine.PlaybackCommand(2);
        speeds.push_back(r.engine.m_nSpeed);
        icons.push_back(r.engine.GetSpeedState());
    }
    EXPECT_EQ(speeds, (std::vector<int>{-2, -3, -4, -5, -6, -2}));
    // The reverse icon sits one step above the speed: −2 shows −1, and −6 shows −5.
    EXPECT_EQ(icons, (std::vector<int>{-1, -2, -3, -4, -5, -1}));

    // The half-speed commands show their own codes as the icon.
    r.engine.PlaybackCommand(10);
    EXPECT_EQ(r.engine.GetSpeedState(), 10);
    r.engine.PlaybackCommand(11);
    EXPECT_EQ(r.engine.GetSpeedState(), 11);
    r.engine.PlaybackCommand(4);
    EXPECT_EQ(r.engine.GetSpeedState(), 0); // paused: speed 7 shows no icon
}

TEST(LocalEngine, ButtonsFollowTheCommand)
{
    Rig r;
    struct Want {
        int code, reverse, forward, pause, barReverse, barForward;
    };
    const Want wants[] = {
        {2, 1, 0, 0, 0, 0}, {3, 0, 1, 0, 0, 0}, {4, 0, 0, 1, 0, 0}, {10, 0, 0, 0, 1, 0}, {11, 0, 0, 0, 0, 1},
    };
    // The rig is shared across commands, so each command must also clear what the previous one
    // set. Buttons 341, 342 and 343 light one at a time, and the bookmark pair marks only the
    // half-speed commands.
    for (const Want& w : wants) {
        r.engine.PlaybackCommand(w.code);
        EXPECT_EQ(r.host.buttonState[341], w.reverse) << w.code;
        EXPECT_EQ(r.host.buttonState[342], w.forward) << w.code;
        EXPECT_EQ(r.host.buttonState[343], w.pause) << w.code;
        EXPECT_EQ(r.host.bookmark, std::make_pair(w.barReverse, w.barForward)) << w.code;
    }
}

TEST(LocalEngine, CommandsStopTheAudioPlayerExceptForwardFromPause)
{
    Rig r;
    r.engine.StartAudio();
    ASSERT_TRUE(r.engine.HasAudioPlayer());
    r.engine.m_nMode = 4;
    r.engine.m_nSpeed = 7;
    r.engine.PlaybackCommand(3); // x1 from pause: the player stays
    EXPECT_TRUE(r.engine.HasAudioPlayer());
    r.engine.PlaybackCommand(3); // x2: no sound
    EXPECT_FALSE(r.engine.HasAudioPlayer());
    EXPECT_TRUE(r.host.audioPlayers[0]->stopped);

    // Without a sound device, StartAudio leaves the engine with no player.
    r.host.audioDevice = false;
    r.engine.StartAudio();
    EXPECT_FALSE(r.engine.HasAudioPlayer()); // no sound device, no player
}

TEST(LocalEngine, StartPreparesAndStopTearsDown)
{
    Rig r;
    // Prepare puts both the display and the engine in mode 3 with speed 0, shows no channel, and
    // builds 16 decoders.
    r.engine.Prepare();
    EXPECT_EQ(r.display.mode, 3);
    EXPECT_EQ(r.engine.m_nMode.load(), 3);
    EXPECT_EQ(r.engine.m_nSpeed.load(), 0);
    EXPECT_EQ(r.host.shownMask, 0u);
    EXPECT_EQ(r.host.decoders.size(), 16u);
    for (int id : {340, 341, 342, 343, 345, 346})
        EXPECT_TRUE(r.host.buttonEnabled[id]) << id;
    EXPECT_FALSE(r.host.buttonEnabled.count(344)); // record is not a playback button
    EXPECT_TRUE(r.host.clockAlive);
    EXPECT_TRUE(r.host.sliderShown);

    // Stop without an audio player or a bookmark bar.
    r.host.audioSuspended = true;
    // Stop finds no audio player or bookmark bar, yet it still lifts the suspended audio and
    // closes the bookmark once.
    r.engine.Stop();
    for (auto& [ch, d] : r.host.decoders)
        EXPECT_TRUE(d->stopped) << ch;
    // The decoders are first stopped and then dropped, so channel 0 has none left.
    EXPECT_EQ(r.engine.GetDecoder(0), nullptr);
    EXPECT_EQ(r.display.mode, 0);
    ASSERT_FALSE(r.display.activeCalls.empty());
    EXPECT_EQ(r.display.activeCalls.back(), std::make_pair(std::uint16_t(0), true));
    EXPECT_EQ(r.display.idleExcept.back(), 0);
    EXPECT_FALSE(r.host.clockAlive);
    EXPECT_FALSE(r.host.audioSuspended);
    for (int id : {340, 341, 342, 343, 345, 346})
        EXPECT_FALSE(r.host.buttonEnabled[id]) << id;
    EXPECT_EQ(r.host.layoutSet, 14);
    EXPECT_FALSE(r.host.sliderShown);
    EXPECT_EQ(r.host.bookmarkClosed, 1);
}

TEST(LocalEngine, AStopRequestedBeforeTheWorkerRunsEndsIt)
{
    // The stop flag is cleared by Start, not by the worker: a worker that
    // starts after the request still sees it and ends at once.
    VirtualClock clock;
    FakeDisplay display;
    FakeHost host(&display, &clock);
    CLocalPlayThread engine(&host, &clock);
    engine.Prepare();
    engine.m_bStop = 1;
    // Run returns 0 and shows no frame, but both event log entries with first value 4 are still
    // written in this order, and the display ends in mode 0.
    EXPECT_EQ(engine.Run(), 0);
    EXPECT_EQ(host.frames.Count(), 0u);
    EXPECT_EQ(host.eventLog, (std::vector<std::pair<int, int>>{{4, 1}, {4, 2}}));
    EXPECT_EQ(display.mode, 0);
}

} // namespace
