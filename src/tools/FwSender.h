#pragma once
// The firmware sender: streams one image file to the recorder as FW_DATA
// messages of at most 8000 bytes, bit 30 of word 1 on the last, each message
// one block under the connection's send lock. It runs on a thread of its own
// and touches no widget: what the firmware dialog shows of it (start,
// progress, end) it posts to the dialog.
//
// The file is opened when sending starts, not when the folder was scanned, so
// the image that goes out is the one on disk now. A file that ends before the
// size it had when sending began stops the image: nothing more goes out, and
// no closing chunk is sent for data that was not read.
#include "net/NetSocket.h"
#include "platform/Message.h"

#include <atomic>
#include <cstdint>
#include <string>
#include <thread>

// Posted to the dialog; w: the row.
constexpr unsigned WM_FW_SEND_BEGIN = platform::WM_APP + 0x110;    // the file is open, data follows
constexpr unsigned WM_FW_SEND_PROGRESS = platform::WM_APP + 0x111; // l: percent sent
constexpr unsigned WM_FW_SEND_END = platform::WM_APP + 0x112;      // l: FwSendOutcome

enum FwSendOutcome : int {
    FW_SEND_SENT = 0,       // the whole image went out
    FW_SEND_NOT_OPENED = 1, // the file could not be opened: nothing went out
    FW_SEND_STOPPED = 2,    // a stop request ended it early
    FW_SEND_FAILED = 3,     // the file ended early, or the connection took no more
};

class FwImageSender {
public:
    explicit FwImageSender(platform::MessageTarget* target) : m_pTarget(target) {}
    ~FwImageSender() { Stop(); }
    FwImageSender(const FwImageSender&) = delete;
    FwImageSender& operator=(const FwImageSender&) = delete;

    // Starts sending `path` for `row`. False while a sender thread exists.
    bool Start(const std::string& path, NetSocketPtr socket, int row);
    // Asks the thread to end after the message it is sending.
    void RequestStop() { m_bStop = true; }
    // Asks it to end and waits until it has.
    void Stop();
    // Waits for a thread that ends by itself (after its WM_FW_SEND_END).
    void Join();
    // A thread was started and not joined yet.
    bool HasThread() const { return m_thread.joinable(); }
    // The thread still runs (its last store clears this).
    bool IsRunning() const { return m_bRunning.load(); }
    // The share of the image that went out whole, in percent (truncated) of
    // the size it had when sending began; 0 before any.
    int SentPercent() const;

private:
    void Thread_FwUpgrade(std::string path, NetSocketPtr socket, int row);
    void Post(unsigned msg, int row, std::intptr_t l = 0);

    platform::MessageTarget* m_pTarget;
    std::thread m_thread;
    std::atomic<bool> m_bStop{true};
    std::atomic<bool> m_bRunning{false};
    std::atomic<std::uint64_t> m_nSize{0};
    std::atomic<std::uint64_t> m_nSent{0};
};
