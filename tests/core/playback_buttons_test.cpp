// Which playback button sends its command to a remote or a local playback in
// which state.
#include "core/PlaybackButtons.h"

#include <gtest/gtest.h>

namespace {

// Commands of the buttons 340, 341, 342, 343 and 346, in that order.
constexpr int kCommands[5] = {1, 2, 3, 4, 7};

std::string Applies(const RemotePlayButtonState& s)
{
    std::string out;
    for (int c : kCommands)
        out += RemotePlayCommandApplies(c, s) ? '1' : '.';
    return out;
}

std::string AppliesLocal(int mode)
{
    std::string out;
    for (int c : kCommands)
        out += LocalPlayCommandApplies(c, mode) ? '1' : '.';
    return out;
}

} // namespace

TEST(PlaybackButtons, ButtonsAndTheirCommands)
{
    const int ids[] = {340, 341, 342, 343, 344, 345, 346, 339, 347};
    const int commands[] = {1, 2, 3, 4, 0, 0, 7, 0, 0};
    for (std::size_t i = 0; i < std::size(ids); ++i)
        EXPECT_EQ(PlaybackCommandOfButton(ids[i]), commands[i]) << ids[i];
}

TEST(PlaybackButtons, RemoteTable)
{
    struct Case {
        bool paused;
        int playState;
        bool ver12;
        const char* applies; // step back, reverse, forward, pause, step forward
    } cases[] = {
        {false, 3, false, ".111."},  // forward play: reverse, forward again (faster), pause
        {false, 2, false, "..11."},  // reverse play: forward and pause; reverse again only on ver 1.2
        {false, 2, true, ".111."},
        {true, 3, false, "111.1"},   // paused: the steps, reverse and forward, not pause again
        {true, 1, false, "111.1"},   // paused after a step back
        {true, 7, true, "111.1"},
        {false, 1, false, "....."},  // stepped but no longer paused: nothing fits
        {false, 7, true, ".1..."},
        {false, 0, false, "....."},
    };
    for (const Case& c : cases) {
        RemotePlayButtonState s;
        s.paused = c.paused;
        s.playState = c.playState;
        s.ver12 = c.ver12;
        EXPECT_EQ(Applies(s), c.applies) << "paused " << c.paused << " state " << c.playState << " ver12 " << c.ver12;
    }
    EXPECT_FALSE(RemotePlayCommandApplies(5, RemotePlayButtonState{true, 3, true}));
}

TEST(PlaybackButtons, LocalTable)
{
    struct Case {
        int mode;
        const char* applies;
    } cases[] = {
        {4, "111.1"},  // paused: the steps, reverse and forward
        {3, ".111."},  // forward play: pause too
        {2, ".111."},
        {10, ".111."}, // half-speed play from the bookmark bar
        {11, ".111."},
        {1, ".11.."},  // after a step the mode is the step's
        {7, ".11.."},
        {0, ".11.."},
    };
    for (const Case& c : cases)
        EXPECT_EQ(AppliesLocal(c.mode), c.applies) << "mode " << c.mode;
}
