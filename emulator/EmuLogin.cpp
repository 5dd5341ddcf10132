// Login, farewell and keep-alive: HELLO answered with HELLO48_ACK (or a BYE48
// reason), the records a recorder sends right after a login, BYE48 and ALIVE_REQ.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"
#include "net/HelloInfo.h"

#include <algorithm>
#include <cstring>

namespace emu {

// Binds the login, bye and alive message ids to their handlers.
void RecorderEmulator::RegisterLogin()
{
    // The table is static, so it is built once and shared by every emulator instance.
    static const HandlerEntry kTable[] = {
        {kHello, &RecorderEmulator::OnHello},
        {kBye48, &RecorderEmulator::OnBye},
        {kAlive, &RecorderEmulator::OnAlive},
    };
    AddHandlers(kTable);
}

// Fills the handshake answer from the configuration with a fixed MAC, listing at most 20 firmware
// components. Names are copied up to one byte short of their field, and the result is encoded into
// HELLO_INFO_SIZE bytes.
std::vector<std::uint8_t> RecorderEmulator::BuildHello() const
{
    HelloInfo h;
    h.protocol_major_ver = 1;
    h.protocol_minor_ver = 0;
    h.product_number = m_config.product;
    h.product_major_ver = m_config.versionMajor;
    h.product_minor_ver = m_config.versionMinor;
    h.front_ver = 1;
    h.channel_num = static_cast<std::uint8_t>(m_config.channels);
    h.account = 0;
    const std::uint8_t mac[6] = {0x00, 0x1B, 0x4C, 0x10, 0x20, 0x30};
    std::memcpy(h.mac, mac, sizeof mac);
    h.sub_product_num_major = m_config.subMajor;
    h.sub_product_num_minor = m_config.subMinor;
    h.feature_a = m_config.featureA;
    h.feature_b = m_config.featureB;
    const std::vector<FirmwareComponent> firmware = FirmwareComponents();
    for (std::size_t i = 0; i < firmware.size() && i < 20; ++i) {
        std::strncpy(h.FirmName[i], firmware[i].name.c_str(), sizeof h.FirmName[i] - 1);
        h.FirmVer[i] = firmware[i].version;
    }
    std::vector<std::uint8_t> p(HELLO_INFO_SIZE);
    EncodeHelloInfo(h, p.data());
    return p;
}

void RecorderEmulator::SendLoginRecords(Session& s)
{
    // Eight records go out in this fixed order; only kSysEtcInfoEx is skipped when empty, and the
    // others are sent even with no payload.
    for (int id : {kRightChange, kNetliveChChange, kDbChange, kSysEtcInfo, kSysEtcInfoEx, kDstInfo, kRecStatus,
                   kCamInfoChange}) {
        const std::vector<std::uint8_t> record = BuildRecord(id);
        if (id == kSysEtcInfoEx && record.empty())
            continue; // a recorder without its own names sends none
        SendTo(s, id, record.data(), record.size());
    }
}

// False is returned on paths that refuse or cut off the login, as OnBye always does; true keeps
// the session, even when nothing was answered.
bool RecorderEmulator::OnHello(Session& s, const ReceivedMessage& m)
{
    switch (m_config.misbehaviour) {
    case Misbehaviour::Stall:
        return true;
    case Misbehaviour::CloseMidMessage: {
        std::vector<std::uint8_t> hello = BuildHello();
        std::vector<std::uint8_t> block(16 + hello.size());
        // The header announces the whole hello, but only half of it is written before the false
        // return.
        PutBe32(block.data(), kHelloAck << 7);
        PutBe32(block.data() + 4, static_cast<std::uint32_t>(hello.size()));
        std::memcpy(block.data() + 16, hello.data(), hello.size());
        std::lock_guard<std::mutex> lock(s.sendLock);
        // The socket is written directly, so sendLock is held to keep other senders on this
        // session from interleaving.
        s.socket.SendAll(block.data(), 16 + hello.size() / 2, 5000);
        return false;
    }
    case Misbehaviour::ShortPayload: {
        std::vector<std::uint8_t> hello = BuildHello();
        std::vector<std::uint8_t> block(16 + 100);
        PutBe32(block.data(), kHelloAck << 7);
        // 768 bytes are promised but only 100 follow.
        PutBe32(block.data() + 4, 768);
        std::memcpy(block.data() + 16, hello.data(), 100);
        std::lock_guard<std::mutex> lock(s.sendLock);
        s.socket.SendAll(block.data(), block.size(), 5000);
        return true; // and then silence
    }
    default:
        break;
    }
    if (!m_config.answerHello)
        return true;
    // A configured refusal is sent before the credentials are even read.
    if (m_config.byeReasonForHello != 0) {
        std::uint8_t reason[4];
        PutBe32(reason, static_cast<std::uint32_t>(m_config.byeReasonForHello));
        SendTo(s, kBye48, reason, sizeof(reason));
        return false;
    }
    // User and password are two 16-byte fields; a payload under 32 bytes gives empty strings, and
    // these are compared against the lower-cased configured values.
    const std::string user = m.PayloadSize() >= 32 ? FieldText(m.Payload(), 16) : std::string();
    const std::string pass = m.PayloadSize() >= 32 ? FieldText(m.Payload() + 16, 16) : std::string();
    if (user != LowerLoginField(m_config.user) || pass != LowerLoginField(m_config.password)) {
        std::uint8_t reason[4];
        PutBe32(reason, static_cast<std::uint32_t>(m_config.badLoginReason));
        SendTo(s, kBye48, reason, sizeof(reason));
        return false;
    }
    std::vector<std::uint8_t> hello = BuildHello();
    // The encoded hello is zero-padded or cut to helloLength, clamped to 0 through 65535.
    hello.resize(static_cast<std::size_t>(std::clamp(m_config.helloLength, 0, 65535)), 0);
    SendTo(s, kHelloAck, hello.data(), hello.size());
    // The session counts as logged in only after the acknowledgement, and before the follow-up
    // records.
    s.loggedIn = true;
    if (m_config.sendLoginRecords)
        SendLoginRecords(s);
    // An oversized status record (60000 bytes, with 5 at offset 4) is followed by a normal one
    // from SendRecStatus.
    if (m_config.misbehaviour == Misbehaviour::OversizeRecord) {
        std::vector<std::uint8_t> big(60000, 0);
        PutBe32(big.data() + 4, 5);
        SendTo(s, kRecStatus, big.data(), big.size());
        SendRecStatus(s);
    }
    return true;
}

bool RecorderEmulator::OnBye(Session&, const ReceivedMessage&) { return false; }

// Answers each keep-alive with an empty kAlive message.
bool RecorderEmulator::OnAlive(Session& s, const ReceivedMessage&)
{
    SendTo(s, kAlive, nullptr, 0);
    return true;
}

} // namespace emu
