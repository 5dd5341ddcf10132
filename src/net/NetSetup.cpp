// The recorder's configuration record on CNetClient: the request, the answer
// checked against its CRC-32 and handed to the main window, the update sent
// back with the edited record, and the recorder's answers to both.
//
// The answer is collected in the third reassembly buffer, which keeps the
// whole record (tail included) for the update. Only an answer that was asked
// for is taken, so a stray DB_INFO_ACK never overwrites a record that the
// remote setup window is editing.
#include "net/NetClient.h"

#include "net/NetRefusal.h"

#include <algorithm>
#include <cstring>

void CNetClient::RequestSetupDb()
{
    if (m_bDbBusy.exchange(true))
        return;
    m_buf[2].count = 0;
    m_buf[2].overflow = false;
    m_bDbRequested = true;
    DebugTrace("Send... DB_INFO_REQ\n");
    MsgHeader h = MakeMsgHeader(DB_INFO_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
}

bool CNetClient::RecvFn_DbInfoAck(const MsgHeader& h)
{
    const std::uint32_t len = MsgPayloadLength(h);
    if (!m_bDbRequested.load()) {
        DebugTrace("DB_INFO_ACK... not asked for, dropped\n");
        return SkipPayload(m_sock.get(), len);
    }
    Reassembly& buf = m_buf[2];
    if (buf.overflow || buf.count + len > REASSEMBLY_BUFFER_SIZE) {
        buf.overflow = true;
        if (!SkipPayload(m_sock.get(), len))
            return false;
    } else {
        if (len > 0 && !LoopReceive(m_sock.get(), buf.Data() + buf.count, len))
            return false;
        buf.count += len;
    }
    if (!MsgIsLastFragment(h))
        return true;

    m_bDbRequested = false;
    const std::size_t total = buf.count;
    buf.count = 0;
    if (buf.overflow) {
        buf.overflow = false;
        DebugTrace("DB_INFO_ACK... longer than %u bytes, dropped\n", unsigned(REASSEMBLY_BUFFER_SIZE));
        m_bDbBusy = false;
        PostNotify(NOTIFY_REQUEST_REFUSED, 0);
        return true;
    }
    // Shorter than its CRC, the record cannot be checked: as a bad CRC.
    SetupDbRecord record;
    if (!ReadSetupDbAnswer(buf.Data(), total, record)) {
        DebugTrace("DB_INFO_ACK... CRC error\n");
        m_bDbBusy = false;
        PostNotify(NOTIFY_SETUP_CRC_ERROR, 0);
        return true;
    }
    m_nDbLength = total;
    m_pHost->StoreSetupDb(record.Data(), std::min<std::size_t>(total - 4, SetupDbRecord::kSize));
    record.Wipe(); // the record holds account passwords
    PostToOwner(WM_SETUP_DB_READY, 0, 0);
    return true; // still busy while the remote setup window is open
}

void CNetClient::SendSetupDb()
{
    const std::size_t length = m_nDbLength;
    if (length < 4) {
        DebugTrace("SendSetupDb... no record received\n");
        m_bDbBusy = false;
        return;
    }
    // A payload the 16-bit length field cannot state would cost the stream its framing.
    if (length > MSG_LENGTH_MASK) {
        DebugTrace("SendSetupDb... record of %u bytes too long for one message\n", unsigned(length));
        m_bDbBusy = false;
        PostNotify(NOTIFY_REQUEST_REFUSED, 0);
        return;
    }
    std::uint8_t edited[SetupDbRecord::kSize];
    m_pHost->ReadSetupDb(edited, sizeof edited);
    SetupDbRecord record;
    record.Assign(edited, sizeof edited);
    explicit_bzero(edited, sizeof edited); // the record holds account passwords
    std::vector<std::uint8_t> payload = BuildSetupDbUpdate(record, m_buf[2].Data(), length);
    record.Wipe();
    if (payload.empty())
        return;
    m_bDbBusy = true;
    m_bDbUpdateSent = true; // before it goes: its answer may come at once
    DebugTrace("Send... DB_UPDATE_REQ\n");
    MsgHeader h = MakeMsgHeader(DB_UPDATE_REQ, static_cast<std::uint32_t>(payload.size()));
    SendPacket(m_sock.get(), &h, payload.data(), static_cast<std::int32_t>(payload.size()));
    explicit_bzero(payload.data(), payload.size());
}

bool CNetClient::RecvFn_Db48InfoNack(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    m_bDbRequested = false;
    m_bDbBusy = false;
    PostRefusal(DB48_INFO_NACK, reason);
    return true;
}

bool CNetClient::RecvFn_DbUpdateAck(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    m_pHost->WipeSetupDb();
    m_bDbUpdateSent = false;
    m_bDbBusy = false;
    PostNotify(NOTIFY_SETUP_SAVED, 0);
    return true;
}

bool CNetClient::RecvFn_DbUpdateNack(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    m_bDbUpdateSent = false;
    m_bDbBusy = false; // for every reason
    PostRefusal(DB_UPDATE_NACK, reason);
    return true;
}
