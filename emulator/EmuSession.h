#pragma once
// One client connection of the emulator (internal to the emulator's files).
// The serving thread reads and answers; the media thread streams; any thread
// sends under sendLock, so messages never interleave on the socket.
//
// A recorder serves several clients at once: what one client asked for (its
// live channels and sound, its playback, its backup) lives here, each
// session streaming through its own socket; what the recorder shares between
// them (archive, setup record, logs, recording state, accounts) lives in the
// emulator.
#include "RecorderEmulator.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <thread>

namespace emu {

struct RecorderEmulator::Session : std::enable_shared_from_this<RecorderEmulator::Session> {
    platform::Socket socket;
    std::mutex sendLock;
    std::atomic<bool> closed{false};
    std::atomic<bool> loggedIn{false}; // the recorder's notices go to logged-in clients only
    std::atomic<std::uint32_t> streamMask{0}; // live channels this client asked for
    std::atomic<bool> audioOn{false};
    std::atomic<bool> restartClips{false};
    std::atomic<std::int64_t> liveRequestNs{0}; // the steady clock at the last live request
    std::atomic<bool> stalled{false}; // nothing is sent while set
    std::atomic<bool> killed{false};  // torn down without an orderly close
    std::thread media;
    std::thread transfer;              // a backup being streamed
    std::atomic<bool> transferStop{false};
    std::uint32_t tonePhase[16] = {};    // written by the media thread only
    std::shared_ptr<PlaybackState> play; // this client's remote playback (made with the session)
};

} // namespace emu
