// The configuration record (DB_INFO_REQ answered with CRC-32 and record in
// fragments; DB_UPDATE_REQ checked and stored) and the recorder's small
// requests: re-initialise, reboot, power off, test mail, clock, listening.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <ctime>

namespace emu {

namespace {

// CRC-32 as zlib computes it; the emulator keeps its own so a fault in the
// client's shows up.
std::uint32_t Crc32(const std::uint8_t* data, std::size_t n)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (std::size_t i = 0; i < n; ++i) {
        crc ^= data[i];
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

} // namespace

void RecorderEmulator::RegisterSetup()
{
    static const HandlerEntry kTable[] = {
        {kDbInfoReq, &RecorderEmulator::OnDbInfo},
        {kDbUpdateReq, &RecorderEmulator::OnDbUpdate},
        {kDvrTimeReq, &RecorderEmulator::OnDvrTime},
        {kDbInitReq, &RecorderEmulator::OnSimpleRequest},
        {kRebootReq, &RecorderEmulator::OnSimpleRequest},
        {kPowerOffReq, &RecorderEmulator::OnSimpleRequest},
        {kSendTestMailReq, &RecorderEmulator::OnSimpleRequest},
        {kAListenReq, &RecorderEmulator::OnSimpleRequest},
    };
    AddHandlers(kTable);
}

void RecorderEmulator::SetSetupRecord(std::vector<std::uint8_t> record)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_setupRecord = std::move(record);
}

std::vector<std::uint8_t> RecorderEmulator::SetupRecord() const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    return m_setupRecord;
}

bool RecorderEmulator::OnDbInfo(Session& s, const ReceivedMessage&)
{
    std::vector<std::uint8_t> payload(4);
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        payload.insert(payload.end(), m_setupRecord.begin(), m_setupRecord.end());
    }
    std::uint32_t crc = Crc32(payload.data() + 4, payload.size() - 4);
    if (m_corruptSetupCrc.exchange(false))
        crc ^= 1;
    PutBe32(payload.data(), crc);
    SendFragmented(s, kDbInfoAck, payload);
    return true;
}

bool RecorderEmulator::OnDbUpdate(Session& s, const ReceivedMessage& m)
{
    const std::size_t n = m.PayloadSize();
    if (n < 4 || Crc32(m.Payload() + 4, n - 4) != GetBe32(m.Payload())) {
        std::uint8_t reason[4];
        PutBe32(reason, 1);
        SendTo(s, kDbUpdateNack, reason, sizeof reason);
        return true;
    }
    SetSetupRecord(std::vector<std::uint8_t>(m.Payload() + 4, m.Payload() + n));
    SendTo(s, kDbUpdateAck, nullptr, 0);
    return true;
}

bool RecorderEmulator::OnDvrTime(Session& s, const ReceivedMessage&)
{
    std::uint8_t time[4];
    PutBe32(time, m_config.dvrTime != 0 ? m_config.dvrTime : static_cast<std::uint32_t>(std::time(nullptr)));
    SendTo(s, kDvrTimeAck, time, sizeof time);
    return true;
}

bool RecorderEmulator::OnSimpleRequest(Session& s, const ReceivedMessage& m)
{
    // Each is acknowledged; the emulator neither reboots nor powers off.
    switch (m.Id()) {
    case kDbInitReq: {
        {
            std::lock_guard<std::mutex> lock(m_stateLock);
            for (std::size_t i = 0; i < m_setupRecord.size(); ++i)
                m_setupRecord[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF);
        }
        SendTo(s, kDbInitAck, nullptr, 0);
        break;
    }
    case kRebootReq: SendTo(s, kRebootAck, nullptr, 0); break;
    case kPowerOffReq: SendTo(s, kPowerOffAck, nullptr, 0); break;
    case kSendTestMailReq: SendTo(s, kSendTestMailAck, nullptr, 0); break;
    case kAListenReq: SendTo(s, kAListenAck, nullptr, 0); break;
    default: break;
    }
    return true;
}

} // namespace emu
