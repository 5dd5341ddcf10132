// The local playback engine: its start and stop, its commands and speed
// states, and the audio player it owns. The worker loop is LocalPlayWorker.cpp.
#include "local/LocalPlayThread.h"

#include "local/DownloadSet.h"

#include <chrono>

namespace {

class SteadyClock : public LocalPlayClock {
public:
    // Milliseconds since the steady clock's own epoch, so only differences between two ticks mean
    // anything.
    std::uint64_t TickMs() override
    {
        return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                              std::chrono::steady_clock::now().time_since_epoch())
                                              .count());
    }
    void Sleep(unsigned ms) override
    {
        if (ms == 0)
            std::this_thread::yield();
        else
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    }
};

// Ids start at 1. DestroyWindow and Stop poll m_nThreadID until it reads 0 again, so 0 must never
// be handed out as a running worker's id.
std::atomic<std::uint32_t> g_nextThreadId{1};

std::uint32_t NewThreadId()
{
    std::uint32_t id = g_nextThreadId.fetch_add(1);
    // After wrap-around the counter reads 0. Example: the call that returns 0xFFFFFFFF leaves 0
    // behind; the next call gets 0 and takes one more, giving 1.
    if (id == 0) // 0 means "not running"
        id = g_nextThreadId.fetch_add(1);
    return id;
}

// Playback buttons the engine enables while it runs.
constexpr int kPlaybackButtons[] = {
    CLocalPlayThread::IDC_STEP_BACK, CLocalPlayThread::IDC_REVERSE, CLocalPlayThread::IDC_FORWARD,
    CLocalPlayThread::IDC_PAUSE,     CLocalPlayThread::IDC_STOP,    CLocalPlayThread::IDC_STEP_FORWARD,
};

} // namespace

LocalPlayClock& RealLocalPlayClock()
{
    // Constructed once, on first use, and shared by every engine built with a null clock.
    static SteadyClock clock;
    return clock;
}

// The frame buffer is allocated once and kept for the engine's whole life.
CLocalPlayThread::CLocalPlayThread(LocalPlayHost* owner, LocalPlayClock* clock)
    : m_pOwner(owner), m_pClock(clock ? clock : &RealLocalPlayClock()),
      m_frameBuf(new std::uint8_t[kLocalFrameBufferBytes])
{
}

CLocalPlayThread::~CLocalPlayThread()
{
    // Only stops the worker and the audio player. Decoders, display and buttons are torn down by
    // Stop.
    DestroyWindow();
}

void CLocalPlayThread::Prepare()
{
    LocalPlayDisplay* display = m_pOwner->GetLocalDisplay();
    if (display)
        display->SetDisplayMode(3);
    m_nMode = LOCAL_CMD_FORWARD;
    m_nSpeed = 0;
    m_pOwner->SetShownMask(0);
    // Slots that already hold a decoder are kept. A null result from CreateLocalDecoder leaves the
    // slot empty, and a later Prepare tries that channel again.
    for (int ch = 0; ch < 16; ++ch)
        if (!m_pDecoders[ch])
            m_pDecoders[ch] = m_pOwner->CreateLocalDecoder(ch);
    for (int id : kPlaybackButtons)
        m_pOwner->EnableButton(id, true);
    m_pOwner->CreatePlaybackClock();
    m_bClockCreated = true;
    // Cleared here, before the worker exists: a stop requested at once is
    // then seen by the worker rather than undone by it.
    m_bStop = 0;
    m_pOwner->ShowSlider(true);
}

bool CLocalPlayThread::Start()
{
    Prepare();
    // The id is set before the thread exists, so a Stop that comes at once still waits for and
    // joins this worker.
    m_nThreadID = NewThreadId();
    m_hThread = std::thread([this] { Run(); });
    return true;
}

void CLocalPlayThread::SleepUnlessStopped(unsigned ms)
{
    // Once a stop is requested, the settling pause is skipped so the command returns without
    // delay.
    if (!m_bStop.load())
        m_pClock->Sleep(ms);
}

int CLocalPlayThread::PlaybackCommand(int code)
{
    const auto pressed = [this](int reverse, int forward, int pause) {
        m_pOwner->SetButtonState(IDC_REVERSE, reverse);
        m_pOwner->SetButtonState(IDC_FORWARD, forward);
        m_pOwner->SetButtonState(IDC_PAUSE, pause);
    };
    switch (code) {
    case LOCAL_CMD_STEP_BACK:
    case LOCAL_CMD_STEP_FORWARD:
        // Stepping only changes the mode and drops the audio; the button states are left as they
        // were.
        m_nMode = code;
        StopAudio();
        break;
    case LOCAL_CMD_REVERSE: {
        m_bReanchor = 1;
        m_nMode = LOCAL_CMD_REVERSE;
        const int s = m_nSpeed.load();
        // Each reverse press goes one step faster. Example: -2 gives -3, and -6 starts over at -2.
        // Any non-reverse speed, such as 3, starts at -2.
        m_nSpeed = (s >= -5 && s <= -1) ? s - 1 : -2; // -2 -> -3 -> ... -> -6 -> -2
        StopAudio();
        pressed(1, 0, 0);
        m_pOwner->SetBookmarkButtons(0, 0);
        break;
    }
    case LOCAL_CMD_FORWARD: {
        m_nMode = LOCAL_CMD_FORWARD;
        const int s = m_nSpeed.load();
        // Only 1..5 step up. Any other speed (0, 6, 7, negative, half) starts over at 1, and on
        // that path the audio player is not stopped.
        if (s >= 1 && s <= 5) {
            m_nSpeed = s + 1;
            m_bResync = 1;
            StopAudio();
        } else {
            m_nSpeed = 1;
            m_bResync = 1;
        }
        pressed(0, 1, 0);
        m_pOwner->SetBookmarkButtons(0, 0);
        break;
    }
    case LOCAL_CMD_PAUSE: {
        m_bReanchor = 1;
        const int mode = m_nMode.load();
        // Reverse pauses at speed 0. Forward pauses at kSpeedPausedForward, and asks for a resync
        // only when it was fast (2..6).
        if (mode == LOCAL_CMD_REVERSE || mode == LOCAL_CMD_HALF_REVERSE) {
            m_nSpeed = 0;
            m_bResync = 1;
        } else if (mode == LOCAL_CMD_FORWARD || mode == LOCAL_CMD_HALF_FORWARD) {
            const int s = m_nSpeed.load();
            if (s >= 2 && s <= 6)
                m_bResync = 1;
            m_nSpeed = kSpeedPausedForward;
        }
        m_nMode = LOCAL_CMD_PAUSE;
        StopAudio();
        pressed(0, 0, 1);
        m_pOwner->SetBookmarkButtons(0, 0);
        break;
    }
    case LOCAL_CMD_HALF_REVERSE:
    case LOCAL_CMD_HALF_FORWARD: {
        const bool reverse = code == LOCAL_CMD_HALF_REVERSE;
        if (reverse)
            m_bReanchor = 1;
        else
            m_bResync = 1;
        m_nMode = code;
        // Half modes store their code, 10 or 11, as the speed too; GetSpeedState returns that
        // code.
        m_nSpeed = code;
        StopAudio();
        pressed(0, 0, 0);
        m_pOwner->SetBookmarkButtons(reverse ? 1 : 0, reverse ? 0 : 1);
        break;
    }
    default:
        break;
    }
    // The mode is read after the switch. An unknown code settles and repaints unless the current
    // mode is forward or reverse play.
    const int mode = m_nMode.load();
    if (mode != LOCAL_CMD_REVERSE && mode != LOCAL_CMD_FORWARD) {
        // Let the worker reach the command's picture before the tiles repaint.
        SleepUnlessStopped(kCommandSettleMs);
        if (LocalPlayDisplay* display = m_pOwner->GetLocalDisplay())
            display->RepaintAll(false);
    }
    return 0;
}

int CLocalPlayThread::GetSpeedState() const
{
    const int mode = m_nMode.load();
    if (mode == LOCAL_CMD_HALF_REVERSE || mode == LOCAL_CMD_HALF_FORWARD)
        return mode;
    const int s = m_nSpeed.load();
    // Reverse speeds shift by one: -2 gives -1 and -6 gives -5. A speed of 0 or
    // kSpeedPausedForward (7) gives 0.
    if (s >= 1 && s <= 6)
        return s;
    if (s < 0)
        return s + 1;
    return 0;
}

void CLocalPlayThread::StartAudio()
{
    // Stops any current player first, then creates a new one, and only when the host has an audio
    // device. StopAudio takes m_csAudio itself, so it must be called before the lock here.
    StopAudio();
    if (!m_pOwner->HasAudioDevice())
        return;
    std::lock_guard<std::mutex> lock(m_csAudio);
    if (!m_pAudio)
        m_pAudio = m_pOwner->CreateLocalAudioPlayer(m_pOwner->GetLocalAudioBuf());
}

void CLocalPlayThread::StopAudio()
{
    std::lock_guard<std::mutex> lock(m_csAudio);
    if (!m_pAudio)
        return;
    // The old player is stopped under the lock, so no other thread can create a player while it
    // shuts down.
    m_pAudio->StopAndWait();
    m_pAudio.reset();
}

bool CLocalPlayThread::HasAudioPlayer()
{
    std::lock_guard<std::mutex> lock(m_csAudio);
    return m_pAudio != nullptr;
}

std::shared_ptr<MediaConsumer> CLocalPlayThread::GetDecoder(int channel) const
{
    if (channel < 0 || channel >= 16)
        return nullptr;
    return m_pDecoders[channel];
}

void CLocalPlayThread::DestroyWindow()
{
    // Polls every 100 ms on the engine's clock until the worker clears its id, then joins it.
    m_bStop = 1;
    while (m_nThreadID.load() != 0)
        m_pClock->Sleep(100);
    if (m_hThread.joinable())
        m_hThread.join();
    StopAudio();
}

void CLocalPlayThread::Stop()
{
    m_nResyncCount = 0;
    m_nSpeed = 0;
    m_bStop = 1;
    while (m_nThreadID.load() != 0)
        m_pClock->Sleep(10);
    if (m_hThread.joinable())
        m_hThread.join();

    // Each decoder is stopped, waited for and released, so the next Prepare creates fresh ones.
    for (auto& decoder : m_pDecoders) {
        if (decoder)
            decoder->StopAndWait();
        decoder.reset();
    }
    StopAudio();

    if (LocalPlayDisplay* display = m_pOwner->GetLocalDisplay()) {
        display->SetActiveChannels(0, true);
        display->ShowIdleExcept(0);
        display->SetDisplayMode(0);
    }
    m_pOwner->CloseBookmarkBar();
    // The playback clock is destroyed only if Prepare created it, and only once.
    if (m_bClockCreated) {
        m_pOwner->DestroyPlaybackClock();
        m_bClockCreated = false;
    }
    m_pOwner->SetButtonState(IDC_REVERSE, 0);
    m_pOwner->SetButtonState(IDC_FORWARD, 0);
    m_pOwner->SetButtonState(IDC_PAUSE, 0);
    m_pOwner->SetAudioSuspended(false);
    for (int id : kPlaybackButtons)
        m_pOwner->EnableButton(id, false);
    // Layout 14 restores the main window after playback.
    m_pOwner->SetLayout(14);
    m_pOwner->ShowSlider(false);
}
