/*
 * Sends one firmware image on a worker thread and reports to the dialog by posted messages. Start
 * resets the shared counters and launches Thread_FwUpgrade, which opens the file, posts BEGIN,
 * sends header-prefixed chunks and posts END with an FwSendOutcome. Stop sets the stop flag and
 * joins. SentPercent reads the atomics from any thread.
 */
#include "tools/FwSender.h"

#include <algorithm>
#include <cstdio>
#include <memory>
#include <sys/stat.h>
#include <vector>

namespace {

constexpr std::size_t kChunk = 8000;

struct FileCloser {
    void operator()(std::FILE* f) const { std::fclose(f); }
};

} // namespace

bool FwImageSender::Start(const std::string& path, NetSocketPtr socket, int row)
{
    // A thread that has finished but was not joined still blocks a new start: the caller must Join
    // first.
    if (m_thread.joinable())
        return false;
    m_bStop = false;
    m_bRunning = true;
    m_nSize = 0;
    m_nSent = 0;
    // The lambda holds its own path and socket, so the connection stays alive for as long as the
    // thread runs.
    m_thread = std::thread([this, path, socket = std::move(socket), row] { Thread_FwUpgrade(path, socket, row); });
    return true;
}

void FwImageSender::Stop()
{
    m_bStop = true;
    Join();
}

void FwImageSender::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

int FwImageSender::SentPercent() const
{
    const std::uint64_t size = m_nSize.load();
    // Sent is clamped to size. For example, 8000 sent of 20000 gives 40.
    return size == 0 ? 0 : int(std::min<std::uint64_t>(m_nSent.load(), size) * 100 / size);
}

void FwImageSender::Post(unsigned msg, int row, std::intptr_t l)
{
    if (m_pTarget)
        m_pTarget->PostMessage(msg, platform::WPARAM(row), l);
}

void FwImageSender::Thread_FwUpgrade(std::string path, NetSocketPtr socket, int row)
{
    std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.c_str(), "rb"));
    struct stat st{};
    // S_ISREG turns away directories and devices even when fopen succeeded.
    if (!file || fstat(fileno(file.get()), &st) != 0 || !S_ISREG(st.st_mode)) {
        Post(WM_FW_SEND_END, row, FW_SEND_NOT_OPENED);
        m_bRunning = false;
        return;
    }
    Post(WM_FW_SEND_BEGIN, row);

    const std::uint64_t size = std::uint64_t(st.st_size);
    m_nSize = size;
    std::uint64_t remaining = size;
    // An image that is empty now would leave the recorder waiting for data that never comes.
    FwSendOutcome outcome = size == 0 ? FW_SEND_FAILED : FW_SEND_SENT;
    // One buffer is reused for every chunk, with the header encoded in front of the data each
    // round.
    std::vector<std::uint8_t> block(MSG_HEADER_SIZE + kChunk);
    while (remaining > 0) {
        if (m_bStop.load()) {
            outcome = FW_SEND_STOPPED;
            break;
        }
        const std::size_t want = remaining < kChunk ? std::size_t(remaining) : kChunk;
        const std::size_t got = std::fread(block.data() + MSG_HEADER_SIZE, 1, want, file.get());
        if (got != want) {
            outcome = FW_SEND_FAILED; // the file is shorter than it was: stop here
            break;
        }
        // A 20000-byte file goes as 8000, 8000 and 4000, flagged last on the third; for 16000 the
        // second is last because 8000 <= kChunk.
        const bool last = remaining <= kChunk;
        MsgHeader h = MakeMsgHeader(FW_DATA, std::uint32_t(got));
        if (last)
            h.nLength |= MSG_LAST_FRAGMENT;
        EncodeMsgHeader(h, block.data());
        if (!SendAll(socket.get(), block.data(), std::int32_t(MSG_HEADER_SIZE + got))) {
            outcome = FW_SEND_FAILED;
            break;
        }
        remaining -= got;
        // Only chunks that SendAll accepted whole are counted.
        m_nSent = size - remaining;
        // The last chunk reports 100 directly; otherwise, for example, 16000 of 20000 reports 80.
        Post(WM_FW_SEND_PROGRESS, row, last ? 100 : std::intptr_t((size - remaining) * 100 / size));
        std::this_thread::yield();
    }
    file.reset();
    Post(WM_FW_SEND_END, row, outcome);
    // IsRunning clears only after END is posted and the file is closed.
    m_bStop = true;
    m_bRunning = false;
}
