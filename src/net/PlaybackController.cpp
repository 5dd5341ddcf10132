/*
 * Paces and steers remote playback of recorded video. HandleFrame checks each frame from the
 * recorder, counts it against the frame credit granted to the recorder, and follows the speed code
 * in its message header. It then drops the frame while paused, compares it with a target time
 * while positioning, or else queues it and waits until its media time falls due. Command turns the
 * play, reverse, step and pause buttons into control messages (halt, direction, position, credit,
 * channels) and sets the mode, turn and stepping flags that the frame path reads. BeginPlayback
 * resets this shared state before a playback's first frame.
 */
#include "net/PlaybackController.h"

#include "net/NetSocket.h"
#include "net/Protocol.h"

#include <cstdio>
#include <cstring>

namespace {

// The pacing shifts of the speeds 2..6: 2, 4, 16, 64 and 256 times as fast.
int SpeedShift(int speed)
{
    // A negative speed uses its magnitude, so -4 gives shift 4 just as 4 does. Speeds outside 2..6
    // either way give 0.
    static constexpr int kShift[7] = {0, 0, 1, 2, 4, 6, 8};
    const int s = speed < 0 ? -speed : speed;
    return s >= 2 && s <= 6 ? kShift[s] : 0;
}

std::int64_t FrameMs(const FrameInfo& info)
{
    // Folds seconds and milliseconds into one 64-bit millisecond count: nTime 100 with nMillis 250
    // gives 100250.
    return std::int64_t(info.nTime) * 1000 + std::int64_t(info.nMillis);
}

// The header kept with a frame carries the frame's channel in word 1.
MsgHeader KeepChannel(const MsgHeader& h, int channel)
{
    MsgHeader kept = h;
    // Clears only the channel field of nLength and writes the channel's low bits there; all other
    // bits of the word stay as received.
    kept.nLength = (kept.nLength & ~(MSG_CHANNEL_MASK << MSG_CHANNEL_SHIFT))
                 | ((static_cast<std::uint32_t>(channel) & MSG_CHANNEL_MASK) << MSG_CHANNEL_SHIFT);
    return kept;
}

constexpr int kSpeedCodeNormal = 11;
constexpr int kSpeedCodeDouble = 12;

} // namespace

// Codes 11..16 map to speeds 1..6 and codes 4..9 to -6..-1. For example, 12 gives 2 and 7 gives
// -3. Code 10 and every other code give 0.
int PlaySpeedOfCode(int code)
{
    if (code >= 4 && code <= 9)
        return code - 10;
    if (code >= 11 && code <= 16)
        return code - 10;
    return 0;
}

// Lays out the position payload: the channel mask big-endian at bytes 0..3, byte 5 set for a
// version 11 recorder, the time big-endian at bytes 16..19, and zeros elsewhere.
void BuildPlayPosition(std::uint8_t out[kPlayPositionSize], std::uint32_t mask, bool ver11, std::uint32_t time)
{
    std::memset(out, 0, kPlayPositionSize);
    WriteBe32(out, mask);
    out[5] = ver11 ? 1 : 0;
    WriteBe32(out + 16, time);
}

PlaybackController::PlaybackController(PlaybackTimings timings) : m_timings(timings) {}

int PlaybackController::GetPlaySpeedShown() const
{
    if (m_bStepping.load())
        return 0;
    const int speed = m_nPlaySpeed.load();
    // A version 12 recorder's reverse speeds are shown one step nearer zero: -1 shows 0 and -3
    // shows -2. For older recorders only forward 1 or 2 show as such, and reverse shows -1.
    if (PlayVer12()) {
        if (speed > 0)
            return speed;
        return speed < 0 ? speed + 1 : 0;
    }
    switch (m_nPlayState.load()) {
    case RPLAY_CMD_FORWARD: return speed == 1 || speed == 2 ? speed : 0;
    case RPLAY_CMD_REVERSE: return -1;
    default: return 0;
    }
}

// ---------------------------------------------------------------------------
// Start, end and the recorder's own messages

void PlaybackController::BeginPlayback()
{
    // All pacing and positioning state starts fresh. m_bResyncClock makes the first streamed frame
    // set the clock, m_bShownChanged makes it reread the shown channels, and the opening credit
    // lets the recorder start sending.
    for (auto& seq : m_nChannelSeq)
        seq = 0;
    SetMainShownMask(0);
    m_lastFrame = FrameInfo();
    m_nTurn = RPLAY_TURN_NONE;
    m_bStepping = false;
    m_nStartTick = m_nBaseTime = m_nDueOffset = 0;
    m_nPrevSpeedCode = -1;
    m_nClockTime = 0;
    m_bShownChanged = true;
    m_bResyncClock = true;
    m_nFrameCount = 0;
    m_nPlayState = RPLAY_CMD_FORWARD;
    m_nPlayMode = RPLAY_STREAMING;
    GrantCredit(kPlayCreditStart);
}

void PlaybackController::EndPlayback()
{
    for (auto& seq : m_nChannelSeq)
        seq = 0;
}

// Pauses exactly as the pause button does, then replaces the paused mode that Command set with
// streaming.
void PlaybackController::OnArchiveEnd()
{
    Command(RPLAY_CMD_PAUSE);
    m_nPlayMode = RPLAY_STREAMING;
}

void PlaybackController::OnCreditRequest()
{
    // Only while positioning is credit handed out one frame per request; streaming renews it in
    // batches in CountCredit.
    if (m_nPlayMode.load() == RPLAY_POSITIONING)
        GrantCredit(1);
}

// ---------------------------------------------------------------------------
// A complete frame

void PlaybackController::HandleFrame(const MsgHeader& h, const std::uint8_t* frame, std::size_t size)
{
    // Every length below comes from the recorder: a frame that does not hold
    // what its headers declare is dropped before it counts for anything.
    if (!frame || size < 4) {
        DebugTrace("RecvFn_PlayData... short frame %u\n", unsigned(size));
        return;
    }
    std::size_t at = 0;
    RecordHeader record;
    bool hasRecord = false;
    // A frame that does not start with FRAME_SIGNATURE must start with a whole record header
    // bearing its exact signature, and the frame header then follows it.
    if (ReadLe32(frame) != FRAME_SIGNATURE) {
        if (size >= RECORD_HEADER_SIZE)
            std::memcpy(record.bytes, frame, RECORD_HEADER_SIZE);
        if (size < RECORD_HEADER_SIZE || !record.HasExactSignature()) {
            DebugTrace("%04x\n", ReadLe32(frame));
            return;
        }
        hasRecord = true;
        at = RECORD_HEADER_SIZE;
    }
    if (size - at < FRAME_HEADER_SIZE) {
        DebugTrace("RecvFn_PlayData... no frame header behind the record header\n");
        return;
    }
    FrameHeader header;
    std::memcpy(header.bytes, frame + at, FRAME_HEADER_SIZE);
    FrameFields fields;
    ParseFrameHeader(&header, &fields);
    // The sum is formed in 64 bits, so two large declared lengths cannot wrap around and pass the
    // check.
    if (FRAME_HEADER_SIZE + std::uint64_t(fields.nVideoBytes) + fields.nAudioBytes > size - at) {
        DebugTrace("RecvFn_PlayData... video %u and audio %u do not fit %u bytes\n", unsigned(fields.nVideoBytes),
                   unsigned(fields.nAudioBytes), unsigned(size - at));
        return;
    }

    FrameInfo info;
    BuildFrameInfo(fields, &info);
    // The record's title is used only where the record marks it valid. Otherwise the title is CH
    // plus the 1-based channel: channel 2 gives CH3.
    if (hasRecord && record.Word(RecordHeader::kTitleValid) != 0)
        CopyBoundedText(info.szTitle, sizeof info.szTitle, record.bytes + RecordHeader::kTitle,
                        RecordHeader::kTitleSize);
    else
        std::snprintf(info.szTitle, sizeof info.szTitle, "CH%d", int(info.nChannel) + 1);
    const MsgHeader kept = KeepChannel(h, info.nChannel);

    // Every frame that got this far counts toward the credit, including audio-only frames and
    // frames dropped while paused.
    CountCredit();
    if (info.nVideoBytes > 0) {
        TakeSpeedCode(MsgSpeedCode(h));
        switch (m_nPlayMode.load()) {
        case RPLAY_PAUSED:
            PlaySleep(0); // not shown
            break;
        case RPLAY_POSITIONING:
            Position(info);
            break;
        default:
            Stream(info, kept, frame + at);
            break;
        }
    }
    if (info.nAudioBytes > 0)
        PlayFrameAudio(info, frame + at + FRAME_HEADER_SIZE + info.nVideoBytes);
}

void PlaybackController::CountCredit()
{
    if (m_bStepping.load())
        return;
    // The count restarts at 0 and then counts the current frame, so the same batch is granted
    // again every kPlayCreditRenewal frames. Frames that arrive while stepping do not count.
    if (m_nFrameCount.load() == kPlayCreditRenewal) {
        m_nFrameCount = 0;
        GrantCredit(kPlayCreditRenewal);
    }
    ++m_nFrameCount;
}

void PlaybackController::TakeSpeedCode(int code)
{
    // Acts only when the code changes. A change to normal speed bumps every channel's sequence, as
    // Stream does for channels that were hidden.
    if (code == m_nPrevSpeedCode.load())
        return;
    if (code == kSpeedCodeNormal)
        for (auto& seq : m_nChannelSeq)
            ++seq;
    if (PlayVer12()) {
        ApplySpeed(PlaySpeedOfCode(code));
    } else if (m_nPlayState.load() == RPLAY_CMD_FORWARD) {
        // An older recorder reports only normal and double speed forward.
        if (code == kSpeedCodeNormal)
            ApplySpeed(1);
        else if (code == kSpeedCodeDouble)
            ApplySpeed(2);
        else
            m_nPlaySpeed = 0;
    }
    // With an older recorder, a code that arrives while not playing forward changes no speed but
    // is still recorded as the previous code.
    m_nPrevSpeedCode = code;
}

void PlaybackController::ApplySpeed(int speed)
{
    m_nPlaySpeed = speed;
    // Sound only at normal speed.
    MutePlayAudio(speed != 1);
}

void PlaybackController::Stream(const FrameInfo& frameInfo, const MsgHeader& kept, const std::uint8_t* bytes)
{
    // A resync sets the base 100 ms before this frame's media time. At normal speed this frame is
    // then due 100 ms after m_nStartTick: a frame at 100250 ms gives base 100150 and due offset
    // 100.
    if (m_bResyncClock.exchange(false)) {
        m_nBaseTime = FrameMs(frameInfo) - 100;
        m_nStartTick = PlayTickMs();
    }
    if (m_bShownChanged.exchange(false)) {
        // Channels that were hidden show stale pictures: they start again from a key picture.
        const std::uint32_t before = GetMainShownMask();
        for (int ch = 0; ch < 16; ++ch)
            if (!(before & (1u << ch)))
                ++m_nChannelSeq[ch];
        SetMainShownMask(ShownChannelMask());
    }
    FrameInfo info = frameInfo;
    // The channel is masked to 0..15 to stay inside m_nChannelSeq, and the frame carries that
    // channel's current sequence.
    info.nSequence = m_nChannelSeq[info.nChannel & 0xF].load();
    m_lastFrame = info;
    m_nClockTime = info.nTime;
    ShowPlayTime(info.nTime);
    QueuePlayFrame(info, kept, bytes, info.nFrameBytes);
    if (m_bShownChanged.load()) {
        PlaySleep(0); // the operator changed the shown channels meanwhile: no wait
        return;
    }
    Pace(info);
}

// The due offset is the media time since m_nBaseTime, shifted down by the speed's shift. At speed
// 3 (shift 2), a frame 2000 ms past the base is due 500 ms after m_nStartTick. The wait is made in
// 1 ms sleeps and ends early when PlayWaitEnds, the speed changes or stepping starts.
void PlaybackController::Pace(const FrameInfo& info)
{
    const int speed = m_nPlaySpeed.load();
    const std::int64_t current = FrameMs(info);
    const std::int64_t t0 = PlayTickMs();
    if (speed == 1)
        m_nDueOffset = current - m_nBaseTime;
    else if (speed >= 2 && speed <= 6)
        m_nDueOffset = (current - m_nBaseTime) >> SpeedShift(speed);
    else if (speed <= -2 && speed >= -6)
        m_nDueOffset = (m_nBaseTime - current) >> SpeedShift(speed); // reverse: media times fall
    // Speeds 0 and -1 keep the previous frame's due offset.

    for (;;) {
        if (PlayWaitEnds() || m_nPlaySpeed.load() != speed || m_bStepping.load())
            return;
        const std::int64_t now = PlayTickMs();
        if (now - m_nStartTick >= m_nDueOffset)
            return;
        PlaySleep(1);
        // The check follows a sleep, so a frame that is already due never rebases the clock.
        if (now - t0 > m_timings.nRebaseMs) {
            // Rather than wait any longer, the clock starts again from this frame.
            m_nBaseTime = current;
            m_nStartTick = now;
            return;
        }
    }
}

// While positioning, the target is the last streamed frame's time. Frames are dropped until one
// reaches the target from the side that m_nTurn and the play state give, and then streaming
// resumes. Each frame uses one credit; while stepping, a spent credit asks for one frame per
// playing channel again.
void PlaybackController::Position(const FrameInfo& info)
{
    const std::int64_t current = FrameMs(info);
    const std::int64_t target = FrameMs(m_lastFrame);
    const int credit = --m_nCredit;
    const int state = m_nPlayState.load();
    const int channels = PlayChannelCount();
    auto askMore = [&] {
        GrantCredit(std::uint32_t(channels));
        m_nCredit = channels;
    };
    auto reached = [&](bool renew) {
        if (renew)
            m_bShownChanged = true;
        m_nPlayMode = RPLAY_STREAMING;
    };

    // Without a turn, forward waits for the first frame at or past the target and refreshes the
    // shown channels only if it overshot. Backward waits for a frame at or before the target.
    switch (m_nTurn.load()) {
    case RPLAY_TURN_NONE:
        if (state == RPLAY_CMD_FORWARD || state == RPLAY_CMD_STEP_FORWARD) {
            if (current < target)
                return;
            reached(current > target);
            if (state == RPLAY_CMD_STEP_FORWARD)
                ShowStepPicture(PLAY_STEP_FORWARD, false);
        } else if (current > target) {
            if (state == RPLAY_CMD_STEP_BACK && credit <= 0)
                askMore();
        } else {
            reached(false);
            if (state == RPLAY_CMD_STEP_BACK)
                ShowStepPicture(PLAY_STEP_BACK, false);
        }
        return;
    // After a change of direction, reaching the target always sets m_bShownChanged, so the next
    // streamed frame bumps hidden channels' sequences and rereads the shown mask.
    case RPLAY_TURN_TO_FORWARD:
        if (current >= target) {
            reached(true);
            if (state == RPLAY_CMD_STEP_FORWARD)
                ShowStepPicture(PLAY_STEP_FORWARD, false);
        } else if (state == RPLAY_CMD_STEP_FORWARD && credit <= 0) {
            askMore();
        }
        return;
    case RPLAY_TURN_TO_BACKWARD:
        if (current <= target) {
            reached(true);
            if (state == RPLAY_CMD_STEP_BACK)
                ShowStepPicture(PLAY_STEP_BACK, false);
        } else if (state == RPLAY_CMD_STEP_BACK && credit <= 0) {
            askMore();
        }
        return;
    default:
        return;
    }
}

// ---------------------------------------------------------------------------
// Commands

void PlaybackController::Command(int command)
{
    // Every command makes the next streamed frame rebase the pacing clock. m_nClockTime, the last
    // streamed frame's second, is where a paused playback resumes.
    m_bResyncClock = true;
    const bool paused = m_nPlayMode.load() == RPLAY_PAUSED;
    const int before = m_nPlayState.load();
    const bool wasForward = before == RPLAY_CMD_FORWARD || before == RPLAY_CMD_STEP_FORWARD;
    const bool wasBackward = before == RPLAY_CMD_STEP_BACK || before == RPLAY_CMD_REVERSE;
    const std::uint32_t clock = m_nClockTime.load();

    switch (command) {
    case RPLAY_CMD_STEP_BACK:
    case RPLAY_CMD_REVERSE:
        // Turning away from forward makes Position wait for frames at or before the clock time.
        m_nTurn = wasForward ? RPLAY_TURN_TO_BACKWARD : RPLAY_TURN_NONE;
        m_bShownChanged = true;
        MutePlayAudio(true);
        m_nPlayState = command;
        m_bStepping = command == RPLAY_CMD_STEP_BACK;
        // From pause, reverse is positioned one second past the clock time. A step back also gets
        // one credit per playing channel to search with.
        if (paused) {
            SendPosition(PLAY_REVERSE, clock + 1);
            m_nPlayMode = RPLAY_POSITIONING;
            if (command == RPLAY_CMD_STEP_BACK) {
                const int channels = PlayChannelCount();
                GrantCredit(std::uint32_t(channels));
                m_nCredit = channels;
            }
        } else if (command == RPLAY_CMD_STEP_BACK) {
            m_nPlaySpeed = 0;
            ShowStepPicture(PLAY_STEP_BACK, true);
        } else {
            SendControl(PLAY_REVERSE, nullptr, 0);
            m_nPlayMode = RPLAY_STREAMING;
        }
        if (command == RPLAY_CMD_REVERSE) {
            GrantCredit(kPlayCreditStart);
            SetPlayButtons(1, 0, 0);
        }
        break;
    case RPLAY_CMD_FORWARD:
    case RPLAY_CMD_STEP_FORWARD:
        m_nTurn = wasBackward ? RPLAY_TURN_TO_FORWARD : RPLAY_TURN_NONE;
        if (wasBackward)
            m_bShownChanged = true;
        // From pause, forward halts and then positions at the clock time. Otherwise the recorder
        // simply plays forward.
        if (command == RPLAY_CMD_FORWARD) {
            m_nPlayState = command;
            m_bStepping = false;
            if (paused) {
                SendControl(PLAY_HALT, nullptr, 0);
                SendPosition(PLAY_FORWARD, clock);
                m_nPlayMode = RPLAY_POSITIONING;
            } else {
                SendControl(PLAY_FORWARD, nullptr, 0);
                m_nPlayMode = RPLAY_STREAMING;
            }
            GrantCredit(kPlayCreditStart);
            SetPlayButtons(0, 1, 0);
        } else {
            MutePlayAudio(true);
            m_bStepping = true;
            m_nPlayState = command;
            m_nPlaySpeed = 0;
            if (paused) {
                SendPosition(PLAY_FORWARD, clock);
                m_nPlayMode = RPLAY_POSITIONING;
                GrantCredit(1);
            } else {
                ShowStepPicture(PLAY_STEP_FORWARD, true);
            }
        }
        break;
    // Setting m_nPrevSpeedCode to -1 makes the next speed code count as a change. Stepping set to
    // true stops both credit counting and Pace's wait.
    case RPLAY_CMD_PAUSE:
        m_nPlayMode = RPLAY_PAUSED;
        MutePlayAudio(true);
        m_bStepping = true;
        m_nPlaySpeed = 0;
        m_nPrevSpeedCode = -1;
        SendControl(PLAY_HALT, nullptr, 0);
        SetPlayButtons(0, 0, 1);
        break;
    default:
        break;
    }

    // Play and reverse settle for nCommandFastMs before the repaint, and every other command for
    // nCommandSlowMs.
    const int state = m_nPlayState.load();
    PlaySleep(state == RPLAY_CMD_REVERSE || state == RPLAY_CMD_FORWARD ? m_timings.nCommandFastMs
                                                                         : m_timings.nCommandSlowMs);
    RepaintAfterCommand();
}

// Halts, asks for one step, sends the channel mask again and grants one frame of credit. With
// recordShown, the shown mask is recorded as the main one first.
void PlaybackController::ShowStepPicture(int step, bool recordShown)
{
    SendControl(PLAY_HALT, nullptr, 0);
    SendControl(step, nullptr, 0);
    if (recordShown)
        SetMainShownMask(ShownChannelMask());
    SendChannels();
    GrantCredit(1);
}

// The frame count goes big-endian as the 4-byte PLAY_CREDIT payload.
void PlaybackController::GrantCredit(std::uint32_t frames)
{
    std::uint8_t payload[4];
    WriteBe32(payload, frames);
    SendControl(PLAY_CREDIT, payload, sizeof payload);
}

void PlaybackController::SendPosition(int id, std::uint32_t time)
{
    std::uint8_t payload[kPlayPositionSize];
    // Only channels that are both playing and shown are requested, both here and in SendChannels.
    BuildPlayPosition(payload, PlayChannelMask() & ShownChannelMask(), PlayVer11(), time);
    SendControl(id, payload, sizeof payload);
}

void PlaybackController::SendChannels()
{
    std::uint8_t payload[4];
    WriteBe32(payload, PlayChannelMask() & ShownChannelMask());
    SendControl(PLAY_CHANNELS, payload, sizeof payload);
}
