// Remote playback of CNetClient: the recorder's answers to a playback request
// (PLAY_ON_ACK, PLAY_ON_NACK, PLAY_ON_FAIL, PLAY_ON_DONE), its channel
// information and its requests for credit, the complete PLAY_DATA frames, the
// main window's commands and Stop, and what the playback controller reaches
// through the connection: the socket, the clock, the decoders, the audio
// player and the main window.
//
// Threads: the handlers and OnPlayFrame run on the receive thread,
// PlaybackCommand on the UI thread, StopPlayback on either. What touches a
// widget goes through the host, which queues it to the UI thread.
#include "net/NetClient.h"

#include "net/NetRefusal.h"
#include "platform/Message.h"

#include <chrono>
#include <thread>

namespace {

void SleepMs(int ms)
{
    if (ms > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(ms));
    else
        std::this_thread::yield();
}

// The playback buttons a running remote playback enables (Record, 344, is not one).
constexpr int kPlayButtons[] = {IDC_BTN_STEP_BACK, IDC_BTN_REVERSE,   IDC_BTN_FORWARD,
                                IDC_BTN_PAUSE,     IDC_BTN_STOP_PLAY, IDC_BTN_STEP_FORWARD};

} // namespace

void CNetClient::InstallPlaybackHandlers()
{
    SetHandler(PLAY_ON_ACK, &CNetClient::RecvFn_PlayOnAck);
    SetHandler(PLAY_ON_NACK, &CNetClient::RecvFn_PlayOnNack);
    SetHandler(PLAY_ON_FAIL, &CNetClient::RecvFn_PlayOnFail);
    SetHandler(PLAY_ON_DONE, &CNetClient::RecvFn_PlayOnDone);
    SetHandler(PLAY_CHANNEL_INFO, &CNetClient::RecvFn_PlayChannelInfo);
    SetHandler(PLAY_CREDIT_REQ, &CNetClient::RecvFn_PlayCreditReq);
}

// ---------------------------------------------------------------------------
// The recorder's answers

bool CNetClient::RecvFn_PlayOnAck(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    m_bPlayRequested = false;
    if (m_bLive.load() || m_bLiveRequested.load())
        StopLive();

    NetDisplay* display = m_pHost->GetDisplay();
    if (display) {
        display->SetActiveChannels(0, true);
        display->Repaint();
        display->SetDisplayMode(2); // before the decoders, which take their mode from it
    }
    const int channels = m_hello.channel_num;
    SetLayoutForChannels(channels);
    for (int ch = 0; ch < channels && ch < 16; ++ch)
        if (!GetMediaSlot(ch))
            SetMediaSlot(ch, m_pHost->CreateChannelDecoder(ch));

    BeginPlayback();
    m_bRemotePlay = true;
    for (int id : kPlayButtons)
        m_pHost->EnableButton(id, true);
    SetPlayButtons(0, 1, 0);
    PostToOwner(WM_PLAYBACK_STARTED, 0, 0);
    m_pHost->RepaintPlaybackClockArea();
    m_bAudio = false;
    if (display)
        display->ClearDrawnMask();
    return true;
}

bool CNetClient::RecvFn_PlayOnNack(const MsgHeader& h)
{
    m_bPlayRequested = false;
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    if (RefusalNotify(PLAY_ON_NACK, reason) >= 0)
        PostRefusal(PLAY_ON_NACK, reason);
    else
        DebugTrace("RecvFn_PlayOnNack... %d\n", int(reason));
    // A refusal while a playback runs ends that playback.
    if (m_bRemotePlay.load()) {
        StopAudio();
        if (m_bRemotePlay.load())
            StopPlayback();
    }
    std::lock_guard<std::mutex> lock(m_windowLock);
    if (auto* window = dynamic_cast<RemoteSearchWindow*>(GetWindowSlot(SLOT_SEARCH)))
        window->m_bBusy = false;
    return true;
}

bool CNetClient::RecvFn_PlayOnFail(const MsgHeader& h)
{
    std::int32_t reason = 0;
    if (!ReadReason(h, &reason))
        return false;
    const bool wasPlaying = m_bRemotePlay.load();
    StopPlayback();
    const std::intptr_t notice = RefusalNotify(PLAY_ON_FAIL, reason);
    if (wasPlaying && (notice < 0 || notice >> 16 == NOTIFY_REQUEST_REFUSED)) {
        // A playback that ran was ended by the recorder, not refused: said so,
        // with the reason when the recorder gave a known one.
        const int code = notice < 0 ? NOTIFY_NO_REASON : int(notice & 0xFFFF);
        PostNotify(NOTIFY_PLAYBACK_ENDED, code);
    } else if (notice >= 0) {
        PostRefusal(PLAY_ON_FAIL, reason);
    } else {
        DebugTrace("RecvFn_PlayOnFail... %d\n", int(reason));
    }
    StopAudio();
    SleepMs(m_timeouts.nPlayFailPauseMs);
    StartLive();
    return true;
}

bool CNetClient::RecvFn_PlayOnDone(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    if (m_bRemotePlay.load())
        OnArchiveEnd();
    return true;
}

bool CNetClient::RecvFn_PlayChannelInfo(const MsgHeader& h)
{
    std::uint8_t payload[4];
    if (!ReadRecord(h, payload, sizeof payload))
        return false;
    m_buf[0].count = 0;
    m_buf[0].overflow = false;
    return true;
}

bool CNetClient::RecvFn_PlayCreditReq(const MsgHeader& h)
{
    if (!SkipPayload(m_sock.get(), MsgPayloadLength(h)))
        return false;
    if (m_bRemotePlay.load())
        OnCreditRequest();
    return true;
}

void CNetClient::OnPlayFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size)
{
    HandleFrame(h, frame, size);
}

// ---------------------------------------------------------------------------
// The main window's commands

void CNetClient::PlaybackCommand(int command)
{
    if (m_bRemotePlay.load())
        Command(command);
}

void CNetClient::StopPlayback()
{
    if (!m_bRemotePlay.exchange(false))
        return;
    // A bare header, sent at once.
    MsgHeader h = MakeMsgHeader(RPLAY_STOP, 0);
    SendPacket(m_sock.get(), &h, nullptr, 0);

    if (auto player = GetMediaSlot(SLOT_AUDIO))
        WaitDrained(*player);
    StopAudio();
    EndPlayback();
    StopChannelDecoders();

    if (NetDisplay* display = m_pHost->GetDisplay()) {
        display->SetActiveChannels(0, true);
        display->Repaint();
        display->SetDisplayMode(0);
    }
    m_pHost->EndPlaybackWindows();
    SetPlayButtons(0, 0, 0);
    for (int id : kPlayButtons)
        m_pHost->EnableButton(id, false);
    m_pHost->SetLayout(14);
    ShowIdleLayout();
}

void CNetClient::EndSearchResume()
{
    std::lock_guard<std::mutex> lock(m_answerLock);
    if (!m_searchResume.valid)
        return;
    m_searchResume.Clear();
    delete[] m_answerCopies.m_pLastYearRecords;
    m_answerCopies.m_pLastYearRecords = nullptr;
    m_answerCopies.m_nLastYearRecords = 0;
    delete[] m_answerCopies.m_pResumeYearRecords;
    m_answerCopies.m_pResumeYearRecords = nullptr;
    m_answerCopies.m_nResumeYearRecords = 0;
}

// ---------------------------------------------------------------------------
// What the playback controller reaches through the connection

void CNetClient::SendControl(int id, const void* payload, std::size_t size)
{
    SendById(id, payload, static_cast<std::int32_t>(size));
}

std::int64_t CNetClient::PlayTickMs()
{
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    return std::chrono::duration_cast<std::chrono::milliseconds>(now).count();
}

void CNetClient::PlaySleep(int ms) { SleepMs(ms); }

bool CNetClient::PlayWaitEnds() { return m_bStopRecv.load() || !m_bRemotePlay.load(); }

void CNetClient::MutePlayAudio(bool mute)
{
    if (auto player = GetMediaSlot(SLOT_AUDIO))
        player->SetMute(mute);
}

std::uint32_t CNetClient::ShownChannelMask()
{
    NetDisplay* display = m_pHost->GetDisplay();
    return display ? display->GetShownChannelMask() : 0;
}

std::uint32_t CNetClient::GetMainShownMask() { return m_pHost->GetShownMask(); }

void CNetClient::SetMainShownMask(std::uint32_t mask) { m_pHost->SetShownMask(mask); }

void CNetClient::QueuePlayFrame(const FrameInfo& info, const MsgHeader& kept, const std::uint8_t* bytes,
                                std::size_t size)
{
    auto decoder = GetMediaSlot(info.nChannel);
    if (!decoder || decoder->IsDiscarding())
        return;
    auto record = decoder->NewRecord();
    record->info = info;
    record->header = kept;
    record->data.assign(bytes, bytes + size);
    decoder->Feed(std::move(record));
}

void CNetClient::PlayFrameAudio(const FrameInfo& info, const std::uint8_t* audio)
{
    if (m_bAudioOn.load())
        HandleFrameAudio(info, audio, false);
}

void CNetClient::ShowPlayTime(std::uint32_t time) { m_pHost->SetPlaybackClockTime(time); }

void CNetClient::SetPlayButtons(int reverse, int forward, int pause)
{
    m_pHost->SetButtonState(IDC_BTN_REVERSE, reverse);
    m_pHost->SetButtonState(IDC_BTN_FORWARD, forward);
    m_pHost->SetButtonState(IDC_BTN_PAUSE, pause);
}

void CNetClient::RepaintAfterCommand()
{
    if (NetDisplay* display = m_pHost->GetDisplay())
        display->Repaint();
}
