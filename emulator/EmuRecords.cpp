// The records a recorder sends at login and on its own: account rights, live
// permissions, the camera record, language and PTZ lists, daylight-saving
// rules, alarms, recording status and camera presence. Each is built from the
// emulator's state, which tests change before asking for the record.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace emu {

namespace {

// Leaves the bytes after the text as they are. Callers write into a buffer just assigned with
// zeros, and those zeros are the padding.
void PutText(std::uint8_t* p, std::size_t size, const std::string& text)
{
    std::memcpy(p, text.data(), std::min(size, text.size())); // zero-padded, not always terminated
}

// 64 entries of (name slot, baud count).
void PutProtocolMap(std::uint8_t* p, const std::vector<PtzProtocolEntry>& table)
{
    // Writes at most 128 bytes; entries past 64 are dropped and unused pairs stay zero. In the
    // 320-byte kSysEtcInfo record, the camera map at 64 and the keyboard map at 192 end exactly at
    // 320.
    for (std::size_t k = 0; k < table.size() && k < 64; ++k) {
        p[2 * k] = table[k].slot;
        p[2 * k + 1] = table[k].bauds;
    }
}

// 64 names of 16 bytes and 64 baud counts.
void PutProtocolNames(std::uint8_t* names, std::uint8_t* counts, const std::vector<PtzProtocolEntry>& table)
{
    // Names take 1024 bytes and counts take 64. In kSysEtcInfoEx this puts camera names at 1024
    // and their counts at 2048, and keyboard names at 2112 and their counts at 3136, ending at
    // 3200.
    for (std::size_t k = 0; k < table.size() && k < 64; ++k) {
        PutText(names + 16 * k, 16, table[k].name);
        counts[k] = table[k].bauds;
    }
}

} // namespace

// Seeds the records. Account 0 is the configured user, enabled, with all eight rights bits. Every
// account may view all 16 channels, and all 16 titles are CAMERA1 to CAMERA16 whatever the
// configured channel count.
void RecorderEmulator::InitRecorderState()
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_accounts[0] = Account{m_config.user, m_config.password, 0xFF, true};
    for (std::uint16_t& mask : m_livePermission)
        mask = 0xFFFF;
    for (int ch = 0; ch < 16; ++ch) {
        char title[32];
        std::snprintf(title, sizeof title, "CAMERA%d", ch + 1);
        m_titles[ch] = title;
    }
    m_archivePassword = m_config.archivePassword;
    m_setupRecord = SeedSetupRecord(m_config);
}

void RecorderEmulator::TakeRecordState(const std::vector<std::uint8_t>& record)
{
    // Offsets of the configuration record's fields.
    constexpr std::size_t kCovert = 72, kNames = 88, kAudioChannel = 4517, kArchivePassword = 6540;
    // 6572 bytes reach the end of the password field, the last of the four fields, so every read
    // below stays in range.
    if (record.size() < kArchivePassword + 32)
        return; // too short to hold them: the records stay as they are
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_covert = 0;
    for (int ch = 0; ch < 16; ++ch) {
        // The mask is rebuilt from zero, and any nonzero byte among the 16 marks that channel
        // covert. Titles are 32-byte fields starting at offset 88.
        if (record[kCovert + std::size_t(ch)] != 0)
            m_covert = static_cast<std::uint16_t>(m_covert | (1u << ch));
        m_titles[ch] = FieldText(record.data() + kNames + 32 * std::size_t(ch), 32);
    }
    m_audioChannel = record[kAudioChannel];
    m_archivePassword = FieldText(record.data() + kArchivePassword, 32);
}

void RecorderEmulator::SetAccount(int index, const std::string& name, const std::string& password,
                                  std::uint8_t rights, bool enabled)
{
    // Only the eight account slots 0 to 7 exist; any other index is ignored.
    if (index < 0 || index > 7)
        return;
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_accounts[index] = Account{name, password, rights, enabled};
}

void RecorderEmulator::SetCovert(std::uint16_t mask)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_covert = mask;
}

void RecorderEmulator::SetLivePermission(int account, std::uint16_t mask)
{
    if (account < 0 || account > 7)
        return;
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_livePermission[account] = mask;
}

void RecorderEmulator::SetCameraTitle(int channel, const std::string& title)
{
    if (channel < 0 || channel > 15)
        return;
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_titles[channel] = title;
}

void RecorderEmulator::SetAudioChannel(std::uint8_t channel)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_audioChannel = channel;
}

void RecorderEmulator::SetArchivePassword(const std::string& password)
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    m_archivePassword = password;
}

// Builds one record's payload under m_stateLock. An unknown id returns empty, and so does
// kSysEtcInfoEx when the configuration turns it off. kTransOnDone also returns empty, as a record
// with no payload, and SendRecord tells that case apart.
std::vector<std::uint8_t> RecorderEmulator::BuildRecord(int id) const
{
    std::lock_guard<std::mutex> lock(m_stateLock);
    std::vector<std::uint8_t> p;
    switch (id) {
    case kRightChange:
        // 584 bytes. The first 64 form an 8 by 8 table where byte 8*r+a is bit r of account a's
        // rights. Eight enabled flags follow at 64, names at 72 and passwords at 328. For example,
        // rights 0x05 for account 2 set bytes 2 and 18.
        p.assign(584, 0);
        for (int a = 0; a < 8; ++a) {
            const Account& acc = m_accounts[a];
            for (int r = 0; r < 8; ++r)
                p[static_cast<std::size_t>(8 * r + a)] = (acc.rights >> r) & 1;
            p[static_cast<std::size_t>(64 + a)] = acc.enabled ? 1 : 0;
            PutText(p.data() + 72 + 32 * a, 32, acc.name);
            PutText(p.data() + 328 + 32 * a, 32, acc.password);
        }
        break;
    case kNetliveChChange:
        p.assign(128, 0);
        // One byte per channel bit, 16 bytes per account: account 1 with mask 0x0003 sets bytes 16
        // and 17.
        for (int a = 0; a < 8; ++a)
            for (int c = 0; c < 16; ++c)
                p[static_cast<std::size_t>(16 * a + c)] = (m_livePermission[a] >> c) & 1;
        break;
    case kDbChange:
        // 596 bytes: the word 1, covert flags at 4, 32-byte titles from 20 to 531, the audio
        // channel at 540, and the archive password cut to 8 bytes at 541.
        p.assign(596, 0);
        PutBe32(p.data(), 1);
        for (int c = 0; c < 16; ++c) {
            p[static_cast<std::size_t>(4 + c)] = (m_covert >> c) & 1;
            PutText(p.data() + 20 + 32 * c, 32, m_titles[c]);
        }
        p[540] = m_audioChannel;
        PutText(p.data() + 541, 8, m_archivePassword);
        break;
    case kSysEtcInfo:
        p.assign(320, 0);
        for (std::size_t i = 0; i < m_config.languageMap.size() && i < 64; ++i)
            p[i] = m_config.languageMap[i];
        PutProtocolMap(p.data() + 64, m_config.cameraProtocols);
        PutProtocolMap(p.data() + 192, m_config.keyboardProtocols);
        break;
    case kSysEtcInfoEx:
        if (!m_config.etcInfoEx)
            return {};
        p.assign(3200, 0);
        for (std::size_t i = 0; i < m_config.languageNames.size() && i < 64; ++i)
            PutText(p.data() + 16 * i, 16, m_config.languageNames[i]);
        PutProtocolNames(p.data() + 1024, p.data() + 2048, m_config.cameraProtocolNames);
        PutProtocolNames(p.data() + 2112, p.data() + 3136, m_config.keyboardProtocolNames);
        break;
    case kDstInfo: {
        p.assign(1204, 0);
        // At most 100 rules follow the count, each 10 bytes copied into a 12-byte slot, so 4 +
        // 100*12 gives 1204. Every rule must hold at least 10 bytes.
        const std::size_t n = std::min<std::size_t>(m_config.dstRules.size(), 100);
        PutBe32(p.data(), static_cast<std::uint32_t>(n));
        for (std::size_t k = 0; k < n; ++k)
            std::memcpy(p.data() + 4 + 12 * k, m_config.dstRules[k].data(), 10);
        break;
    }
    case kAlarmNotice:
        p.assign(12, 0);
        PutBe32(p.data(), 1);
        PutBe32(p.data() + 4, 1);
        break;
    case kRecStatus:
        p.assign(16, 0);
        PutBe32(p.data() + 4, m_recordingState.load());
        break;
    case kCamInfoChange:
        p.assign(16, 0);
        // One byte is set per configured channel; the rest of the 16 stay zero.
        for (int ch = 0; ch < m_config.channels; ++ch)
            p[static_cast<std::size_t>(ch)] = 1;
        break;
    case kSystemInfoAck:
        p.assign(64, 0);
        PutText(p.data(), 64, "KELM1000 recorder emulator");
        break;
    case kTransOnDone:
        break;
    default:
        return {};
    }
    return p;
}

bool RecorderEmulator::SendRecord(int id)
{
    auto session = Current();
    if (!session)
        return false;
    std::vector<std::uint8_t> payload = BuildRecord(id);
    if (payload.empty() && id != kTransOnDone)
        return false;
    // The system info goes out fragmented and returns true with no result taken from the send.
    // Every other record goes as one message and returns SendTo's result.
    if (id == kSystemInfoAck) {
        SendFragmented(*session, id, payload);
        return true;
    }
    return SendTo(*session, id, payload.data(), payload.size());
}

} // namespace emu
