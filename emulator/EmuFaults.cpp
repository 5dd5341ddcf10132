// A recorder that fails in the middle of a session: it dies, it says goodbye,
// it closes halfway through a message, or it goes silent with the connection
// open. Each acts on the current session at once, from any thread.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <sys/socket.h>

namespace emu {

void RecorderEmulator::KillClient()
{
    if (auto session = Current())
        KillSession(*session);
}

void RecorderEmulator::KillSession(Session& session)
{
    std::lock_guard<std::mutex> lock(session.sendLock);
    session.killed = true;
    session.closed = true;
    // Closed with a zero linger the connection is reset rather than ended in
    // order; the serving thread, woken by the end of its reading, closes it.
    const linger abort{1, 0};
    setsockopt(session.socket.Fd(), SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
    ::shutdown(session.socket.Fd(), SHUT_RD);
}

void RecorderEmulator::SayGoodbye(std::int32_t reason)
{
    if (auto session = Current())
        SayGoodbyeTo(*session, reason);
}

void RecorderEmulator::SayGoodbyeTo(Session& session, std::int32_t reason)
{
    std::uint8_t payload[4];
    PutBe32(payload, static_cast<std::uint32_t>(reason));
    SendTo(session, kBye48, payload, sizeof payload);
    session.closed = true;
    std::lock_guard<std::mutex> lock(session.sendLock);
    session.socket.ShutdownBoth();
}

void RecorderEmulator::CloseMidFrame()
{
    auto session = Current();
    if (!session)
        return;
    constexpr std::size_t kAnnounced = 1000;
    std::uint8_t block[16 + kAnnounced / 2] = {};
    PutBe32(block, static_cast<std::uint32_t>(kLiveData) << 7);
    PutBe32(block + 4, static_cast<std::uint32_t>(kAnnounced));
    PutLe32(block + 16, 0x1FF); // the start of a frame
    std::lock_guard<std::mutex> lock(session->sendLock);
    session->closed = true; // the media thread sends nothing after it
    if (!session->stalled.load())
        session->socket.SendAll(block, sizeof block, 5000);
    session->socket.ShutdownBoth();
}

void RecorderEmulator::SetStalled(bool stalled)
{
    if (auto session = Current())
        session->stalled = stalled;
}

bool RecorderEmulator::IsStalled() const
{
    auto session = Current();
    return session && session->stalled.load();
}

} // namespace emu
