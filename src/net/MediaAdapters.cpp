/*
 * Adapts the channel decoder and the backup file writer to the MediaConsumer interface. Each
 * adapter owns its object, forwards records and queue counts, and ends the object's thread in
 * StopAndWait, which the destructor also calls. The factories return null when handed no object.
 */
#include "net/MediaAdapters.h"

#include "video/BackupFileWriter.h"
#include "video/ChannelDecoder.h"

#include <chrono>
#include <thread>

namespace {

class ChannelDecoderConsumer : public MediaConsumer {
public:
    explicit ChannelDecoderConsumer(std::unique_ptr<CChannelDecoder> d) : m_decoder(std::move(d)) {}
    ~ChannelDecoderConsumer() override { StopAndWait(); }
    bool Feed(std::unique_ptr<MediaRecord> record) override { return m_decoder->Feed(std::move(record)); }
    // This count comes from the decoder's WorkQueue, so it includes that queue's two fixed
    // entries.
    int GetQueueCount() const override { return m_decoder->m_queue.GetCount(); }
    std::size_t GetQueueLimit() const override { return m_decoder->m_queue.GetLimit(); }
    bool IsDiscarding() const override { return m_decoder->m_bDiscard.load(); }
    void SetDiscard(bool discard) override { m_decoder->m_bDiscard = discard; }
    std::mutex* GetDrawLock() override { return &m_decoder->m_flagLock; }
    void StopAndWait() override
    {
        // The flag makes a second call do nothing, for example the destructor's call after an
        // explicit stop.
        if (m_stopped)
            return;
        m_stopped = true;
        m_decoder->m_bStop = true;
        // The stop flag is set before the wait so the thread can end. The window is destroyed only
        // after the wait returns.
        m_decoder->WaitForThreadEnd();
        m_decoder->DestroyWindow();
    }

private:
    std::unique_ptr<CChannelDecoder> m_decoder;
    bool m_stopped = false;
};

class BackupWriterConsumer : public MediaConsumer {
public:
    explicit BackupWriterConsumer(std::unique_ptr<CBackupFileWriter> w) : m_writer(std::move(w)) {}
    ~BackupWriterConsumer() override { StopAndWait(); }
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        m_writer->AppendRecord(std::move(record));
        return true;
    }
    int GetQueueCount() const override { return m_writer->GetQueueCount(); }
    // The throttle reads the count the writer last recorded, not its live queue count.
    int GetThrottleCount() const override { return m_writer->GetLastQueueCount(); }
    bool IsDiscarding() const override { return false; }
    // The writer never discards, so a request to discard is ignored.
    void SetDiscard(bool) override {}
    void StopAndWait() override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        m_writer->SetStop();
        // The writer closes its set after the frame in hand; bounded, then forced.
        for (int i = 0; i < 1000 && m_writer->IsThreadRunning(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        m_writer->DestroyWindow();
    }

private:
    std::unique_ptr<CBackupFileWriter> m_writer;
    bool m_stopped = false;
};

} // namespace

std::shared_ptr<MediaConsumer> MakeChannelDecoderConsumer(std::unique_ptr<CChannelDecoder> decoder)
{
    if (!decoder)
        return nullptr;
    return std::make_shared<ChannelDecoderConsumer>(std::move(decoder));
}

std::shared_ptr<MediaConsumer> MakeBackupWriterConsumer(std::unique_ptr<CBackupFileWriter> writer)
{
    if (!writer)
        return nullptr;
    return std::make_shared<BackupWriterConsumer>(std::move(writer));
}
