#pragma once
// One client connection of the emulator (internal to the emulator's files).
// The serving thread reads and answers; the media thread streams; any thread
// sends under sendLock, so messages never interleave on the socket.
#include "RecorderEmulator.h"

#include <atomic>
#include <mutex>
#include <thread>

namespace emu {

struct RecorderEmulator::Session {
    platform::Socket socket;
    std::mutex sendLock;
    std::atomic<bool> closed{false};
    std::atomic<bool> audioOn{false};
    std::atomic<bool> restartClips{false};
    std::atomic<bool> stalled{false}; // nothing is sent while set
    std::atomic<bool> killed{false};  // torn down without an orderly close
    std::thread media;
    std::thread transfer;              // a backup being streamed
    std::atomic<bool> transferStop{false};
    std::uint32_t tonePhase[16] = {};
};

} // namespace emu
