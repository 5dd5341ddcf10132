// Recording on and off (with the REC_STATUS that follows, to every client:
// recording is the recorder's, not one client's) and PTZ camera selection.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

namespace emu {

// Handles recording on and off and PTZ channel selection: each recording request sets the shared
// recording state, acknowledges the asking client, then announces REC_STATUS, whose payload
// SendRecStatus builds from that same state.
void RecorderEmulator::RegisterControl()
{
    static const HandlerEntry kTable[] = {
        {kRecOnReq, &RecorderEmulator::OnRecOn},
        {kRecOffReq, &RecorderEmulator::OnRecOff},
        {kPtzChannelReq, &RecorderEmulator::OnPtzChannel},
    };
    AddHandlers(kTable);
}

void RecorderEmulator::SendRecStatus(Session& s)
{
    std::uint8_t status[16] = {};
    // The state goes big-endian into bytes 4 to 7 of a 16-byte payload that is otherwise zero.
    PutBe32(status + 4, m_recordingState.load());
    SendTo(s, kRecStatus, status, sizeof(status));
}

bool RecorderEmulator::OnRecOn(Session& s, const ReceivedMessage&)
{
    m_recordingState = 0;
    std::uint8_t st[4];
    PutBe32(st, 51);
    SendTo(s, kRecOnAck, st, sizeof(st));
    // Announced only after the state is stored, so every status sent carries the new value.
    Announce(kRecStatus, &s);
    return true;
}

bool RecorderEmulator::OnRecOff(Session& s, const ReceivedMessage&)
{
    m_recordingState = 6;
    std::uint8_t st[4];
    PutBe32(st, 52);
    SendTo(s, kRecOffAck, st, sizeof(st));
    Announce(kRecStatus, &s);
    return true;
}

bool RecorderEmulator::OnPtzChannel(Session& s, const ReceivedMessage& m)
{
    const int ch = m.PayloadSize() >= 1 ? m.Payload()[0] : 0;
    m_lastPtzChannel = ch;
    // The ack byte is 1 only for a channel below 16 whose bit is set in ptzMask; the bound keeps
    // the shift in range. With ptzMask 0x8, channel 3 gives 1 and channel 20 gives 0. An empty
    // payload selects channel 0.
    std::uint8_t ack[4] = {static_cast<std::uint8_t>(ch < 16 && (m_config.ptzMask & (1u << ch)) ? 1 : 0), 0, 0, 0};
    SendTo(s, kPtzChannelAck, ack, sizeof(ack));
    return true;
}

} // namespace emu
