// The configuration record (DB_INFO_REQ answered with CRC-32 and record in
// fragments; DB_UPDATE_REQ checked and stored, and the change announced to
// every logged-in client) and the recorder's small requests: re-initialise,
// reboot, power off, test mail, clock, listening.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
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

void PutBe16(std::uint8_t* p, std::uint16_t v)
{
    p[0] = static_cast<std::uint8_t>(v >> 8);
    p[1] = static_cast<std::uint8_t>(v);
}

void PutText(std::uint8_t* p, std::size_t size, const std::string& text)
{
    std::memcpy(p, text.data(), std::min(size - 1, text.size())); // always terminated
}

// The record's first 8176 bytes, by field (offsets as the client lays them out).
void SeedSettings(std::uint8_t* r, const EmulatorConfig& c)
{
    const int channels = std::clamp(c.channels, 1, 16);
    r[0] = c.setupFirmwareMajor;
    r[1] = c.setupFirmwareMinor;
    r[2] = 0; // NTSC
    r[3] = 1; // recorder id
    PutBe32(r + 4, c.dvrTime != 0 ? c.dvrTime : 1704067200u); // 2024-01-01 00:00
    std::memset(r + 8, 50, 64);                              // hue, saturation, contrast, brightness
    for (int ch = 0; ch < 16; ++ch) {
        char name[32];
        std::snprintf(name, sizeof name, "CAMERA%d", ch + 1);
        PutText(r + 88 + 32 * ch, 32, name);
        r[604 + ch] = 5;                   // spot dwell, seconds
        r[656 + ch] = 7;                   // record mode 0 rate: 16 CIF channels x 7 within the NTSC budget
        r[688 + ch] = 7;                   // mode 1
        r[720 + ch] = 7;                   // mode 2
        r[752 + ch] = 1;                   // motion sensitivity
        r[2352 + ch] = 7;                  // mode 3
        r[2552 + ch] = 7;                  // mode 4
        r[2616 + ch] = 1;                  // mode 5 records
        for (int mode = 0; mode < 6; ++mode)
            r[4044 + 16 * mode + ch] = 2;  // CIF
        r[3108 + ch] = static_cast<std::uint8_t>(ch + 1); // PTZ camera ids
        r[3140 + ch] = 2;                  // PTZ baud-rate index
        r[6776 + ch] = ch < channels ? 1 : 0; // camera present
        for (int row = 0; row < 9; ++row)
            std::memset(r + 768 + 99 * ch + 11 * row, 1, 11); // every motion cell
    }
    r[636] = 1;
    r[644] = 2; // CIF
    r[647] = 7;
    PutBe16(r + 648, 5);  // pre-event seconds
    PutBe16(r + 650, 30); // post-event seconds
    std::memset(r + 2384, 1, 7 * 24); // every hour of the week
    r[2648] = 30;                     // days
    const std::uint8_t slots[5] = {0, 1, 2, 6, 6};
    std::memcpy(r + 2652, slots, sizeof slots);
    r[3104] = 0; // automatic deletion off
    r[3156] = 1;
    r[3188] = 2;
    PutText(r + 3512, 128, "operator@example.com"); // recipients 1 to 3, then the mail server
    PutText(r + 3512 + 128, 128, "security@example.com");
    PutText(r + 3512 + 384, 128, "smtp.example.com");
    r[4024] = 0;
    PutText(r + 4148, 32, "time.example.com");
    PutText(r + 4224, 32, "mailer");
    PutText(r + 4256, 32, "mailpass"); // a secret the client must never show or log
    for (int ch = 0; ch < 16; ++ch) {
        PutBe16(r + 4320 + 2 * ch, 10);
        PutBe16(r + 4352 + 2 * ch, 60);
        PutBe16(r + 4384 + 2 * ch, 10);
        PutBe16(r + 4416 + 2 * ch, 60);
    }
    PutBe32(r + 4456, 1);
    PutBe32(r + 4460, 10);
    PutBe32(r + 4464, 10);
    for (int i = 0; i < 512; ++i)
        PutBe16(r + 4600 + 2 * i, static_cast<std::uint16_t>(i * 257 + 1));
    // Account 0 is the login account, with every right.
    std::uint8_t* accounts = r + 5624;
    for (int right = 0; right < 8; ++right)
        accounts[8 * right + 0] = 1;
    accounts[64] = 1;
    PutText(accounts + 72, 32, c.user);
    PutText(accounts + 328, 32, c.password);
    PutText(r + 6540, 32, c.archivePassword);
    std::memset(r + 6616, 1, 128); // every channel live for every account
    for (int i = 0; i < 4; ++i)
        r[6988 + i] = static_cast<std::uint8_t>(i); // audio inputs on channels 1 to 4
    for (int i = 6992; i < 8176; ++i)
        r[i] = static_cast<std::uint8_t>(i * 11 + 5); // reserved, carried through
}

} // namespace

std::vector<std::uint8_t> RecorderEmulator::SeedSetupRecord(const EmulatorConfig& config)
{
    const std::size_t length = static_cast<std::size_t>(std::clamp(config.setupRecordLength, 0, 1244160 - 4));
    std::vector<std::uint8_t> record(std::max<std::size_t>(length, 8176));
    SeedSettings(record.data(), config);
    for (std::size_t i = 8176; i < record.size(); ++i)
        record[i] = static_cast<std::uint8_t>((i * 7 + 3) & 0xFF); // the tail the client carries back
    record.resize(length);
    return record;
}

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
    std::vector<std::uint8_t> record(m.Payload() + 4, m.Payload() + n);
    TakeRecordState(record);
    SetSetupRecord(std::move(record));
    SendTo(s, kDbUpdateAck, nullptr, 0);
    AnnounceSetupChange(s);
    return true;
}

void RecorderEmulator::AnnounceSetupChange(Session& requester)
{
    // What the clients show of the setup (covert channels, camera titles,
    // audio channel, archive password; the cameras present) reaches every
    // one of them, the one that made the change first.
    Announce(kDbChange, &requester);
    Announce(kCamInfoChange, &requester);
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
        // Factory settings: the record the recorder started with.
        std::vector<std::uint8_t> record = SeedSetupRecord(m_config);
        TakeRecordState(record);
        SetSetupRecord(std::move(record));
        SendTo(s, kDbInitAck, nullptr, 0);
        AnnounceSetupChange(s);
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
