/*
 * Wraps the decoder, audio player and backup writer workers in the MediaConsumer interface the
 * connection feeds records to. It also exposes the display window through the connection's view
 * and local playback's view. Each consumer owns its worker and stops it once: through StopAndWait
 * or in its destructor, whichever comes first. The stop raises the worker's stop flag, waits for
 * its thread to end, and then destroys the worker's window. The factories return null when given
 * no worker. The display views hold the window by reference and mostly forward each call
 * unchanged.
 */
#include "core/MediaAdapters.h"

#include "video/AudioPlayThread.h"
#include "video/AudioPlayer.h"
#include "video/BackupFileWriter.h"
#include "video/ChannelDecoder.h"
#include "video/DisplayDlg.h"

#include <algorithm>
#include <chrono>
#include <thread>

namespace {

// A consumer whose thread takes records from its own queue and ends by its
// stop flag: StopAndWait sets it, waits for the thread and destroys the worker.
template <class Worker>
class ThreadConsumer : public MediaConsumer {
public:
    explicit ThreadConsumer(std::unique_ptr<Worker> w) : m_worker(std::move(w)) {}
    ~ThreadConsumer() override { StopAndWait(); }
    bool Feed(std::unique_ptr<MediaRecord> record) override { return m_worker->Feed(std::move(record)); }
    int GetQueueCount() const override { return m_worker->GetQueueCount(); }
    std::size_t GetQueueLimit() const override { return m_worker->GetQueueLimit(); }
    // The call does nothing after the first time, so an explicit stop followed by the destructor
    // stops the worker only once.
    void StopAndWait() override
    {
        if (m_stopped)
            return;
        m_stopped = true;
        // The stop flag is raised before the wait so the thread can see it and end. The window is
        // destroyed only after the thread has ended, so the thread never uses a destroyed window.
        m_worker->SetStop();
        m_worker->WaitForThreadEnd();
        m_worker->DestroyWindow();
    }

protected:
    std::unique_ptr<Worker> m_worker;
    bool m_stopped = false;
};

class ChannelDecoderConsumer : public ThreadConsumer<CChannelDecoder> {
public:
    using ThreadConsumer::ThreadConsumer;
    std::unique_ptr<MediaRecord> NewRecord() override { return m_worker->NewRecord(); }
    bool IsDiscarding() const override { return m_worker->IsDiscarding(); }
    void SetDiscard(bool discard) override { m_worker->SetDiscard(discard); }
    // The draw lock handed out is the decoder's own flag lock, so holders of it and the decoder
    // work under the same mutex.
    std::mutex* GetDrawLock() override { return &m_worker->GetFlagLock(); }
};

// The player has no discard state: the connection stops it instead.
class AudioPlayerConsumer : public ThreadConsumer<CAudioPlayThread> {
public:
    using ThreadConsumer::ThreadConsumer;
    // Inside the base destructor a virtual call reaches only the base StopAndWait, so this
    // destructor calls its own version first to take m_muteLock while the mutex still exists.
    ~AudioPlayerConsumer() override { StopAndWait(); }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    // A command on the UI thread may mute the player while the receive thread stops it.
    void SetMute(bool mute) override
    {
        std::lock_guard<std::mutex> lock(m_muteLock);
        // Once stopped, the worker's window is gone, so a mute that arrives late changes nothing.
        if (m_stopped)
            return;
        m_worker->m_bMute = mute;
        if (!mute)
            return;
        // Muting resets the chunk count and clears the player's buffered sound, so playback starts
        // fresh after unmute.
        m_worker->m_nChunkCount = 0;
        if (CAudioPlayer* player = m_worker->GetPlayer())
            player->Clear();
    }
    void StopAndWait() override
    {
        // Holding the same lock as SetMute means a mute and a stop never run at once on the
        // worker.
        std::lock_guard<std::mutex> lock(m_muteLock);
        ThreadConsumer::StopAndWait();
    }

private:
    std::mutex m_muteLock;
};

class BackupWriterConsumer : public MediaConsumer {
public:
    explicit BackupWriterConsumer(std::unique_ptr<CBackupFileWriter> w) : m_writer(std::move(w)) {}
    ~BackupWriterConsumer() override { StopAndWait(); }
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        // Every record is accepted; there is no refusal path back to the connection.
        m_writer->AppendRecord(std::move(record));
        return true;
    }
    int GetQueueCount() const override { return m_writer->GetQueueCount(); }
    // The throttle figure is the writer's last queue count rather than its current one.
    int GetThrottleCount() const override { return m_writer->GetLastQueueCount(); }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void SetStreamEnd(StreamEnd end) override { m_writer->SetStreamEnd(end); }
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

std::shared_ptr<MediaConsumer> MakeAudioPlayerConsumer(std::unique_ptr<CAudioPlayThread> player)
{
    if (!player)
        return nullptr;
    return std::make_shared<AudioPlayerConsumer>(std::move(player));
}

std::shared_ptr<MediaConsumer> MakeBackupWriterConsumer(std::unique_ptr<CBackupFileWriter> writer)
{
    if (!writer)
        return nullptr;
    return std::make_shared<BackupWriterConsumer>(std::move(writer));
}

// ---- the display window as the connection sees it

bool CDisplayNetView::SetActiveChannels(std::uint32_t mask, bool reset)
{
    // Only the low 16 bits reach the display: 0x10003 becomes 0x0003.
    return m_display.SetActiveChannels(std::uint16_t(mask & 0xFFFF), reset);
}

std::uint32_t CDisplayNetView::GetActiveMask() const
{
    std::uint16_t mask = 0;
    // The mask starts at 0, so if the display writes nothing the result is no channels.
    m_display.GetActiveMask(&mask);
    return mask;
}

void CDisplayNetView::SelectLayout(int mode) { m_display.SelectLayout(mode); }

// A null row is ignored. Otherwise kLayoutModes counts are copied into the display's row, with any
// remaining places left at zero.
void CDisplayNetView::SetPageCounts(const int counts[15])
{
    if (!counts)
        return;
    PageCountRow row{};
    std::copy(counts, counts + kLayoutModes, row.begin());
    m_display.SetPageCounts(row);
}

void CDisplayNetView::SetDisplayMode(int mode) { m_display.SetDisplayMode(mode); }
void CDisplayNetView::ClearDrawnMask() { m_display.ClearDrawnMask(); }
void CDisplayNetView::Repaint() { m_display.RequestRepaintAll(); }
bool CDisplayNetView::IsChannelHidden(int channel) const { return m_display.IsChannelHidden(channel); }
void CDisplayNetView::SetChannelHidden(int channel, bool hidden) { m_display.SetChannelHidden(channel, hidden); }
int CDisplayNetView::GetPositionChannel(int pos) const { return m_display.GetChannelAt(pos); }
std::uint32_t CDisplayNetView::GetShownChannelMask() const { return m_display.GetShownChannelMask(); }

int CDisplayNetView::GetSingleViewChannel(std::uint32_t mask, int* block)
{
    return m_display.GetSingleViewChannel(mask, block);
}

bool CDisplayNetView::IsSingleViewChannel(int channel, std::uint32_t mask)
{
    return m_display.IsSingleViewChannel(channel, mask);
}

void CDisplayNetView::ResetChannelState() { m_display.ResetChannelState(); }

namespace {

// The view holds the window by reference, so the window must outlive the view.
class CDisplayLocalView : public LocalPlayDisplay {
public:
    explicit CDisplayLocalView(CDisplayDlg& display) : m_display(display) {}
    void SetDisplayMode(int mode) override { m_display.SetDisplayMode(mode); }
    int GetDisplayMode() override { return m_display.GetDisplayMode(); }
    void SelectLayout(int mode) override { m_display.SelectLayout(mode); }
    void SetPageCounts(const int counts[15]) override
    {
        PageCountRow row{};
        std::copy(counts, counts + kLayoutModes, row.begin());
        m_display.SetPageCounts(row);
    }
    bool SetActiveChannels(std::uint16_t mask, bool reset) override { return m_display.SetActiveChannels(mask, reset); }
    void ShowIdleExcept(std::uint16_t mask) override { m_display.ShowIdleExcept(mask); }
    void ClearDrawnMask() override { m_display.ClearDrawnMask(); }
    std::uint16_t GetShownChannelMask() override { return m_display.GetShownChannelMask(); }
    int GetSingleViewChannel(std::uint32_t mask, int* index) override
    {
        return m_display.GetSingleViewChannel(mask, index);
    }
    bool IsSingleViewChannel(int channel, std::uint32_t mask) override
    {
        return m_display.IsSingleViewChannel(channel, mask);
    }
    void SetWatermarkStatus(int channel, int status) override { m_display.SetWatermarkStatus(channel, status); }
    // The window always repaints whole tiles over their background.
    void RepaintAll(bool) override { m_display.RequestRepaintAll(); }

private:
    CDisplayDlg& m_display;
};

} // namespace

// The caller owns the returned view, and the view refers to `display` without owning it.
std::unique_ptr<LocalPlayDisplay> MakeDisplayLocalView(CDisplayDlg& display)
{
    return std::make_unique<CDisplayLocalView>(display);
}
