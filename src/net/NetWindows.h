#pragma once
// What the connection reaches of the windows that its replies feed: the remote
// search window (slot 19) and the remote setup window (slot 20). The windows
// are built on top of the connection; each implements its interface here
// besides being a platform::MessageTarget, and is put into its slot with
// CNetClient::SetWindowSlot. The connection finds the interface of a slot's
// window with dynamic_cast, so a window that does not implement it is simply
// not fed. The firmware window (slot 18) needs no interface: it only receives
// posted messages (WM_FW_*), and the main window runs it as a platform::Dialog.
//
// Threads. The receive thread calls everything here, always while it holds
// the connection's window lock: CNetClient::SetWindowSlot takes the same lock,
// so the UI thread that empties a slot before deleting its window waits until
// the receive thread has let go of the window. Implementations must therefore
// be quick, must never touch a widget (post to the UI thread instead), and must
// never wait for the UI thread or call back into the connection's slot methods.
#include "net/LogRecord.h"
#include "net/SearchRecords.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace platform { class MessageTarget; }

// Ready messages posted to the remote search window when an answer is complete.
constexpr unsigned WM_PLAY_MONTH_READY = 0x5234;
constexpr unsigned WM_EVENT_LIST_READY = 0x5235;
constexpr unsigned WM_TRANS_MONTH_READY = 0x5236;
constexpr unsigned WM_PLAY_DAY_READY = 0x5237;
constexpr unsigned WM_TRANS_DAY_READY = 0x5238;
constexpr unsigned WM_LOG_READY = 0x523A;
constexpr unsigned WM_SYSTEM_INFO_READY = 0x523B;
constexpr unsigned WM_STATUS_INFO_READY = 0x523C;
// w: 0 search and backup rights, 1 backup only, 2 search only.
constexpr unsigned WM_RIGHTS_CHANGED = 0x5255;

// The remote search window as the connection feeds it. The window owns the
// answer buffer and the record arrays; this base holds them so the connection
// and the window agree on one layout.
//
// One request at a time, and the answer buffer has one owner at a time. The
// window holds it while no request is outstanding: it reads the last answer
// from it and empties it. BeginRequest (before the request is sent) empties it
// and hands it to the connection, whose receive thread appends the answer's
// fragments and, on the last one (or a refusal), hands it back before it posts
// the ready message (or the refusal notice). An answer that arrives while the
// window holds the buffer was asked for by nobody: it is read and dropped. The
// hand-overs, and the connection's writes, happen under the buffer's lock; the
// record arrays, which the receive thread replaces, are guarded by
// m_answerLock. m_bBusy (which keeps a second request from starting) is the
// window's and its pages' affair.
class RemoteSearchWindow {
public:
    RemoteSearchWindow() : m_pRecvBuffer(std::make_unique<std::uint8_t[]>(kSearchAnswerBufferSize)) {}
    virtual ~RemoteSearchWindow() { ReleaseRecords(); }
    RemoteSearchWindow(const RemoteSearchWindow&) = delete;
    RemoteSearchWindow& operator=(const RemoteSearchWindow&) = delete;

    // Where the connection posts the ready messages, WM_RIGHTS_CHANGED and
    // WM_CLOSE: the window itself.
    virtual platform::MessageTarget* SearchTarget() = 0;
    // Hands a backup size (kilobytes, TRANS_ON_ACK) to the first open backup
    // page, in the order date and time, event, range time, time bar. False when
    // no backup page is open.
    virtual bool ShowBackupSize(std::uint32_t sizeKB) { (void)sizeKB; return false; }
    // Posts WM_CLOSE to the password prompt the window holds open, if any.
    virtual void ClosePasswordPrompt() {}

    // Replace the record arrays (receive thread) and read them (UI thread).
    void SetYearRecords(std::vector<MonthInfoRecord> records);
    void SetSpanRecords(std::vector<DaySpanRecord> records);
    std::vector<MonthInfoRecord> YearRecords() const;
    std::vector<DaySpanRecord> SpanRecords() const;
    void ReleaseRecords();

    // ---- the answer buffer, window side (UI thread) ----
    // Before a request whose answer lands in the buffer: zeroes it and hands it
    // to the connection until the answer (or a refusal) comes.
    void BeginRequest();
    // The answer has been read, or no request goes after all: the buffer is
    // zeroed. Does nothing while the connection holds it.
    void ClearAnswer();
    // Calls read(data, length) with the finished answer, under the buffer's
    // lock; the length is 0 while the connection holds the buffer.
    template <class Read>
    decltype(auto) ReadAnswer(Read&& read) const
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        return read(static_cast<const std::uint8_t*>(m_pRecvBuffer.get()), m_bAnswerAwaited ? 0 : m_nRecvLength);
    }

    // ---- the answer buffer, connection side (receive thread) ----
    // The connection holds the buffer: an answer is awaited.
    bool IsAnswerAwaited() const;
    // Appends a fragment behind the bytes in the buffer. False when the
    // connection does not hold the buffer, or when the fragment does not fit
    // (the answer is then too long to be kept).
    bool AppendAnswer(const std::uint8_t* data, std::size_t n);
    // The same for a log answer, which may be longer than the buffer: the
    // buffer keeps its newest records (LogAnswerTail). False when the
    // connection does not hold the buffer, or once the answer is cut.
    bool AppendLogAnswer(const std::uint8_t* data, std::size_t n);
    // Hands the buffer back to the window, with the answer in it (keep) or
    // emptied. A request the recorder refused ends here too.
    void EndAnswer(bool keep);
    // Calls read(data, length) with the answer the connection still holds,
    // then hands the buffer back emptied (the records were taken out of it).
    template <class Read>
    decltype(auto) TakeAnswer(Read&& read)
    {
        std::lock_guard<std::mutex> lock(m_bufferLock);
        struct HandBack {
            RemoteSearchWindow& w;
            ~HandBack() { w.m_nRecvLength = 0; w.m_bAnswerAwaited = false; }
        } handBack{*this};
        return read(static_cast<const std::uint8_t*>(m_pRecvBuffer.get()), m_bAnswerAwaited ? m_nRecvLength : 0);
    }

    // What was dropped of the last log answer to keep its newest records
    // (window side, like ReadAnswer).
    LogAnswerTail LogTail() const;

    // A request is outstanding.
    std::atomic<bool> m_bBusy{false};
    // Free megabytes of the download drive minus the backup being prepared
    // (the disk-space notice shows it).
    std::atomic<int> m_nSpareMB{0};

    mutable std::mutex m_answerLock;
    // The records of the last month answer and of the last day or event answer.
    MonthInfoRecord* m_pYearRecords = nullptr;
    int m_nYearRecords = 0;
    DaySpanRecord* m_pSpanRecords = nullptr;
    int m_nSpanRecords = 0;

private:
    // The answer buffer (kSearchAnswerBufferSize bytes) and the bytes it
    // holds, under m_bufferLock.
    mutable std::mutex m_bufferLock;
    const std::unique_ptr<std::uint8_t[]> m_pRecvBuffer;
    std::size_t m_nRecvLength = 0;
    std::size_t m_nWritten = 0; // bytes from the start that may not be zero
    LogAnswerTail m_logTail;    // of a log answer longer than the buffer
    // Zeroes the buffer and its length.
    void Zero();
    // The connection holds the buffer.
    bool m_bAnswerAwaited = false;
};

// The remote setup window as the connection reaches it: the daylight-saving
// page that takes the recorder's clock (WM_DVR_TIME), when that page is open.
// The window itself (its slot) receives WM_CLOSE.
class RemoteSetupWindow {
public:
    virtual ~RemoteSetupWindow() = default;
    // The open daylight-saving page, or null.
    virtual platform::MessageTarget* GetDstPage() = 0;
};
