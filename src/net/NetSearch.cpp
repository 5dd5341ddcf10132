// The answers CNetClient delivers to the remote search window (month, day and
// event records, the log, system and status answers) with their refusals, and
// the backup transfer's size answer, refusal, end and StopTransfer.
//
// Every fragment is read whole into the connection's scratch buffer first and
// then appended to the window's answer buffer under the window lock, so a
// window that closes meanwhile is never written after its slot was emptied.
// Only the answer the window handed its buffer over for is appended; one
// nobody asked for, and one longer than the window's buffer, are read to
// their end and dropped; but of a log longer than the buffer the window
// keeps the newest records (its All page tells the operator what it lists).
#include "net/NetClient.h"

#include "net/NetRefusal.h"
#include "platform/Message.h"
#include "video/BackupFileWriter.h" // WM_TRANSFER_END

#include <chrono>
#include <thread>
#include <utility>

namespace {

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
}

unsigned ReadyMessage(int id)
{
    switch (id) {
    case PLAY_INFO_MONTH_ACK: return WM_PLAY_MONTH_READY;
    case PLAY_INFO_DAY_ACK: return WM_PLAY_DAY_READY;
    case EVENT_INFO_ACK: return WM_EVENT_LIST_READY;
    case TRANS_INFO_MONTH_ACK: return WM_TRANS_MONTH_READY;
    case TRANS_INFO_DAY_ACK: return WM_TRANS_DAY_READY;
    case LOG_INFO_DATA: return WM_LOG_READY;
    case SYSTEM_INFO_ACK: return WM_SYSTEM_INFO_READY;
    default: return WM_STATUS_INFO_READY;
    }
}

bool IsMonthAnswer(int id) { return id == PLAY_INFO_MONTH_ACK || id == TRANS_INFO_MONTH_ACK; }
bool IsSpanAnswer(int id) { return id == PLAY_INFO_DAY_ACK || id == EVENT_INFO_ACK || id == TRANS_INFO_DAY_ACK; }

} // namespace

bool CNetClient::RecvFn_SearchAnswer(const MsgHeader& h)
{
    const std::uint32_t len = MsgPayloadLength(h);
    if (len > 0 && !LoopReceive(m_sock.get(), m_pScratch.get(), len))
        return false;
    const bool last = MsgIsLastFragment(h);
    const bool first = !m_bSearchMidAnswer;
    m_bSearchMidAnswer = !last;

    std::lock_guard<std::mutex> lock(m_windowLock);
    auto* window = dynamic_cast<RemoteSearchWindow*>(GetWindowSlot(SLOT_SEARCH));
    // Whether an answer was asked for is settled at its first fragment, so the
    // rest of one nobody asked for never lands in a request made meanwhile.
    if (first) {
        m_bSearchOverflow = false;
        m_bSearchUnasked = !window || !window->IsAnswerAwaited();
    }
    if (!window)
        m_bSearchUnasked = true; // the window went while its answer came
    if (m_bSearchUnasked) {
        if (last)
            DebugTrace("Search answer 0x%x... not asked for, dropped\n", h.nCode);
        return true;
    }
    const bool log = MsgId(h) == LOG_INFO_DATA;
    if (!m_bSearchOverflow
        && !(log ? window->AppendLogAnswer(m_pScratch.get(), len) : window->AppendAnswer(m_pScratch.get(), len))) {
        DebugTrace("Search answer 0x%x... longer than the answer buffer, %s\n", h.nCode, log ? "cut" : "dropped");
        m_bSearchOverflow = true;
    }
    if (!last)
        return true;
    const bool overflow = std::exchange(m_bSearchOverflow, false);
    if (overflow && !log) {
        // Nothing was refused: the answer came, and is too long to be kept.
        window->EndAnswer(false);
        window->m_bBusy = false;
        PostNotify(NOTIFY_SEARCH_ANSWER, SEARCH_ANSWER_TOO_LONG);
        return true;
    }
    // A log cut at the buffer's end is still handed over: the page says it cannot be read.
    FinishSearchAnswer(MsgId(h), window);
    return true;
}

void CNetClient::FinishSearchAnswer(int id, RemoteSearchWindow* window)
{
    platform::MessageTarget* target = window->SearchTarget();
    if (IsMonthAnswer(id)) {
        std::vector<MonthInfoRecord> records = window->TakeAnswer(MonthRecordsFromAnswer);
        if (records.empty()) {
            FinishEmptyAnswer(id, window);
            return;
        }
        if (id == PLAY_INFO_MONTH_ACK) {
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_answerCopies.ReplaceLastYearRecords(records.data(), int(records.size()));
        }
        window->SetYearRecords(std::move(records));
    } else if (IsSpanAnswer(id)) {
        std::vector<DaySpanRecord> records = window->TakeAnswer(SpanRecordsFromAnswer);
        if (records.empty()) {
            FinishEmptyAnswer(id, window);
            return;
        }
        if (id != TRANS_INFO_DAY_ACK) {
            std::lock_guard<std::mutex> lock(m_answerLock);
            m_answerCopies.ReplaceLastSpanRecords(records.data(), int(records.size()));
        }
        window->SetSpanRecords(std::move(records));
    } else {
        // Log, system and status answers stay in the buffer for the window to parse.
        window->EndAnswer(true);
    }
    if (target)
        target->PostMessage(ReadyMessage(id));
}

void CNetClient::FinishEmptyAnswer(int id, RemoteSearchWindow* window)
{
    // An answer without one whole record still ends the request: the page
    // opens on the records the window holds (an event list on none, as after
    // a refusal), and the window is no longer busy. The buffer is the
    // window's again, empty.
    if (id == EVENT_INFO_ACK)
        window->SetSpanRecords({});
    window->m_bBusy = false;
    if (id == TRANS_INFO_DAY_ACK) {
        // A backup day without one whole span has nothing to back up: said so
        // as for the recorder's refusal of that day, and no time bar opens.
        PostNotify(NOTIFY_NO_DATA, 0);
        return;
    }
    if (platform::MessageTarget* target = window->SearchTarget())
        target->PostMessage(ReadyMessage(id));
}

bool CNetClient::RecvFn_SearchNack(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    std::lock_guard<std::mutex> lock(m_windowLock);
    OnSearchRefused(MsgId(h), reason, dynamic_cast<RemoteSearchWindow*>(GetWindowSlot(SLOT_SEARCH)));
    return true;
}

void CNetClient::OnSearchRefused(int id, std::int32_t reason, RemoteSearchWindow* window)
{
    platform::MessageTarget* target = window ? window->SearchTarget() : nullptr;
    if (window) {
        window->EndAnswer(false); // the request is over: the buffer is the window's again
        window->m_bBusy = false;
    }
    switch (id) {
    case PLAY_INFO_MONTH_NACK:
    case TRANS_INFO_MONTH_NACK:
        // Nothing found: the calendar opens empty, without a notice.
        if (reason == REASON_NO_DATA) {
            if (window)
                window->SetYearRecords({});
            if (target)
                target->PostMessage(id == PLAY_INFO_MONTH_NACK ? WM_PLAY_MONTH_READY : WM_TRANS_MONTH_READY);
            return;
        }
        break;
    case EVENT_INFO_NACK:
        if (window)
            window->SetSpanRecords({});
        if (target)
            target->PostMessage(WM_EVENT_LIST_READY);
        break;
    case LOG_INFO_NACK:
    case SYSTEM_INFO_NACK:
    case STATUS_INFO_NACK:
        // The window ends on its own thread; the main window releases it.
        if (target)
            target->PostMessage(platform::WM_CLOSE);
        break;
    default:
        break;
    }
    PostRefusal(id, reason);
}

// ---- backup transfer ----

bool CNetClient::RecvFn_TransOnAck(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof payload))
        return false;
    const std::uint32_t sizeKB = ReadBe32(payload);
    std::lock_guard<std::mutex> lock(m_windowLock);
    if (auto* window = dynamic_cast<RemoteSearchWindow*>(GetWindowSlot(SLOT_SEARCH))) {
        window->m_bBusy = false;
        window->ShowBackupSize(sizeKB);
    }
    return true;
}

bool CNetClient::RecvFn_TransOnNack(const MsgHeader& h)
{
    std::uint8_t extra[8] = {};
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason, extra))
        return false;
    // The sizes are in place before the notice that shows them is posted.
    if (reason == REASON_NO_SPACE && MsgPayloadLength(h) == 12) {
        m_dwNeededSize = ReadBe32(extra);
        m_dwAvailableSize = ReadBe32(extra + 4);
    }
    {
        std::lock_guard<std::mutex> lock(m_windowLock);
        if (auto* window = dynamic_cast<RemoteSearchWindow*>(GetWindowSlot(SLOT_SEARCH)))
            window->m_bBusy = false;
    }
    PostRefusal(TRANS_ON_NACK, reason);
    return true;
}

bool CNetClient::RecvFn_TransOnDone(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    StopTransfer(StreamEnd::Whole);
    return true;
}

bool CNetClient::RecvFn_TransOnFail(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    // Before any frame this is a refusal and says so; later the backup was
    // broken off, and the writer's report tells how far it got.
    const bool framesArrived = m_nTransferFrames.load() > 0;
    StopTransfer(StreamEnd::RecorderFailed);
    if (!framesArrived)
        PostRefusal(TRANS_ON_FAIL, reason);
    return true;
}

void CNetClient::StopTransfer(StreamEnd end)
{
    // Sent with the id of TRANS_ON_NACK, as the recorder expects.
    MsgHeader h = MakeMsgHeader(TRANS_OFF_REQ, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);
    // Taken out of its slot first, so no further frame is queued to it and a
    // second StopTransfer (the Stop button while TRANS_ON_DONE arrives) finds
    // nothing left to stop.
    std::shared_ptr<MediaConsumer> writer;
    {
        std::lock_guard<std::mutex> lock(m_slotLock);
        writer = std::move(m_mediaSlots[SLOT_BACKUP]);
    }
    if (writer) {
        WaitDrained(*writer);
        writer->SetStreamEnd(end);
        writer->StopAndWait();
    }
    m_bTransfer = false;
    m_nTransferFrames = 0;
    PostToOwner(WM_TRANSFER_END, 0, 0);
    SleepMs(m_timeouts.nTransferEndPauseMs);
}
