// Backup transfer from the archive: TRANS_ON_REQ answered with the size of the
// frames the stretch yields, TRANS_DATA_REQ with those frames streamed in
// TRANS_ON_DATA fragments on a thread of the session (a 192-byte record
// header, then the frame: frame header, the channel's test clip, mu-law
// audio) and TRANS_ON_DONE; TRANS_OFF_REQ stops a stream and is acknowledged.
// On demand a stream fails after some frames (TRANS_ON_FAIL, or the
// connection dropped).
//
// The frames of all asked channels go out in time order. The record header's
// segment key is the ten-minute block of the frame's time, so a stretch
// longer than that changes keys on the way; its kind byte is the event kind
// that recorded the frame (alarm 1, motion 2, audio 4, else 0). Fields 32 and
// 44, which the client's writer fills in, carry a marker.
#include "RecorderEmulator.h"

#include "EmuSession.h"
#include "EmuWire.h"
#include "TestVideo.h"

#include <algorithm>
#include <cstring>

namespace emu {

namespace {

constexpr std::size_t kRecordHeaderSize = 192;
constexpr std::size_t kFrameHeaderSize = 40;
constexpr std::size_t kAudioBytes = 2048;
constexpr std::size_t kStandInVideo = 100; // without media: bytes that stand in for a picture
constexpr std::uint32_t kSegmentSeconds = 600;
constexpr std::uint32_t kWriterMarker = 0xA5A5A5A5u;

std::uint8_t KindByteOf(std::uint8_t kinds)
{
    if (kinds & kSpanAlarm)
        return kEventAlarm;
    if (kinds & kSpanMotion)
        return kEventMotion;
    if (kinds & kSpanAudio)
        return kEventAudio;
    return 0;
}

struct BackupRequest {
    std::uint32_t mask = 0;
    std::uint8_t kindBits = 0;
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

BackupRequest ParseRequest(const ReceivedMessage& m)
{
    BackupRequest r;
    if (m.PayloadSize() < 24)
        return r;
    r.mask = GetBe32(m.Payload());
    r.kindBits = m.Payload()[4];
    r.start = GetBe32(m.Payload() + 16);
    r.end = GetBe32(m.Payload() + 20);
    return r;
}

} // namespace

struct RecorderEmulator::BackupFrame {
    int channel = 0;
    std::uint32_t time = 0;
    std::uint16_t millis = 0;
    std::uint8_t kinds = 0;
    int clipIndex = 0; // 0 (a key picture) after every gap in the channel's recording
};

void RecorderEmulator::RegisterBackup()
{
    static const HandlerEntry kTable[] = {
        {kTransOnReq, &RecorderEmulator::OnTransOn},
        {kTransDataReq, &RecorderEmulator::OnTransData},
        {kTransOffReq, &RecorderEmulator::OnTransOff},
    };
    AddHandlers(kTable);
}

std::vector<RecorderEmulator::BackupFrame> RecorderEmulator::PlanBackup(std::uint32_t mask, std::uint8_t kindBits,
                                                                        std::uint32_t start, std::uint32_t end,
                                                                        std::size_t limit) const
{
    std::vector<BackupFrame> frames;
    if (end <= start || limit == 0)
        return frames;
    const int fps = std::max(m_config.backupFps, 1);
    const std::uint32_t stepMs = 1000u / std::uint32_t(fps);
    mask &= (1u << m_config.channels) - 1u;
    for (int ch = 0; ch < m_config.channels; ++ch) {
        if (!((mask >> ch) & 1u))
            continue;
        std::uint64_t lastMs = 0;
        int index = 0;
        for (const ArchiveFrame& a : m_archive->Frames(ch, start, end, fps, limit)) {
            if (kindBits != 0 && !(a.kinds & kindBits))
                continue;
            const std::uint64_t ms = std::uint64_t(a.time) * 1000u + a.millis;
            index = frames.empty() || frames.back().channel != ch || ms - lastMs > stepMs ? 0 : index + 1;
            lastMs = ms;
            frames.push_back({ch, a.time, a.millis, a.kinds, index});
        }
    }
    std::stable_sort(frames.begin(), frames.end(), [](const BackupFrame& a, const BackupFrame& b) {
        return a.time != b.time ? a.time < b.time : a.millis != b.millis ? a.millis < b.millis : a.channel < b.channel;
    });
    if (frames.size() > limit)
        frames.resize(limit);
    return frames;
}

std::vector<std::uint8_t> RecorderEmulator::BuildBackupRecord(const BackupFrame& f, std::uint32_t sequence,
                                                              std::uint32_t* tonePhase)
{
    std::vector<std::uint8_t> video;
    bool key = f.clipIndex == 0;
    std::shared_ptr<const EncodedClip> clip =
        m_config.media ? GetChannelClip(f.channel, m_config.videoWidth, m_config.videoHeight, m_config.fps,
                                        m_config.clipFrames, m_config.texture)
                       : nullptr;
    if (clip && !clip->frames.empty()) {
        const EncodedFrame& ef = clip->frames[std::size_t(f.clipIndex) % clip->frames.size()];
        video = ef.bytes;
        key = ef.key;
    } else {
        video.assign(kStandInVideo, static_cast<std::uint8_t>(sequence));
    }
    const std::vector<std::uint8_t> frame =
        MakeFrame(f.channel, video, key, m_config.audio, f.time, f.millis, &tonePhase[f.channel & 0xF]);

    std::vector<std::uint8_t> record(kRecordHeaderSize + frame.size(), 0);
    std::uint8_t* h = record.data();
    std::memcpy(h, "kelm1040", 8);
    PutLe32(h + 20, 1); // the title is valid
    PutLe32(h + 24, f.time);
    PutLe32(h + 32, kWriterMarker);
    PutLe32(h + 40, f.time / kSegmentSeconds);
    PutLe32(h + 44, kWriterMarker);
    h[48] = static_cast<std::uint8_t>(f.channel);
    h[50] = KindByteOf(f.kinds);
    std::string title;
    {
        std::lock_guard<std::mutex> lock(m_stateLock);
        title = m_titles[f.channel];
    }
    std::memcpy(h + 96, title.data(), std::min<std::size_t>(title.size(), 32));
    std::memcpy(h + kRecordHeaderSize, frame.data(), frame.size());
    return record;
}

std::uint32_t RecorderEmulator::BackupSizeKB(std::uint32_t mask, std::uint8_t kindBits, std::uint32_t start,
                                             std::uint32_t end) const
{
    const std::size_t limit = std::size_t(std::max(m_config.backupFrameLimit, 0));
    std::uint64_t bytes = 0;
    for (const BackupFrame& f : PlanBackup(mask, kindBits, start, end, limit)) {
        std::size_t video = kStandInVideo;
        if (m_config.media) {
            auto clip = GetChannelClip(f.channel, m_config.videoWidth, m_config.videoHeight, m_config.fps,
                                       m_config.clipFrames, m_config.texture);
            if (clip && !clip->frames.empty())
                video = clip->frames[std::size_t(f.clipIndex) % clip->frames.size()].bytes.size();
        }
        bytes += kRecordHeaderSize + kFrameHeaderSize + video + (m_config.audio ? kAudioBytes : 0);
    }
    return static_cast<std::uint32_t>(std::min<std::uint64_t>((bytes + 1023) / 1024, 0xFFFFFFFFu));
}

bool RecorderEmulator::OnTransOn(Session& s, const ReceivedMessage& m)
{
    const BackupRequest r = ParseRequest(m);
    std::uint8_t size[4];
    PutBe32(size, m_config.backupSizeKB ? m_config.backupSizeKB : BackupSizeKB(r.mask, r.kindBits, r.start, r.end));
    SendTo(s, kTransOnAck, size, sizeof size);
    return true;
}

bool RecorderEmulator::OnTransData(Session& s, const ReceivedMessage& m)
{
    EndTransfer(s); // a new request replaces a stream still running
    const BackupRequest r = ParseRequest(m);
    std::size_t limit = std::size_t(std::max(m_config.backupFrameLimit, 0));
    if (m_config.backupFrames > 0)
        limit = std::min(limit, std::size_t(m_config.backupFrames));
    std::vector<BackupFrame> frames = PlanBackup(r.mask, r.kindBits, r.start, r.end, limit);
    {
        std::lock_guard<std::mutex> lock(m_backupLock);
        m_backupSent.clear();
        m_backupReleased = false;
    }
    std::shared_ptr<Session> session = s.shared_from_this();
    s.transferStop = false;
    ++m_transfers;
    s.transfer = std::thread([this, session, frames = std::move(frames)]() mutable {
        StreamBackup(session, std::move(frames));
    });
    return true;
}

void RecorderEmulator::StreamBackup(std::shared_ptr<Session> session, std::vector<BackupFrame> frames)
{
    std::uint32_t sequence = 0;
    std::uint32_t tonePhase[16] = {};
    bool failed = false;
    const auto ended = [&] { return session->transferStop.load() || session->closed.load() || m_stop.load(); };
    const auto hold = [&] {
        if (m_config.backupHoldAfter < 0 || sequence != std::uint32_t(m_config.backupHoldAfter))
            return;
        std::unique_lock<std::mutex> lock(m_backupLock);
        m_backupHeld = true;
        m_backupHoldChanged.notify_all();
        // The release wakes it; the transfer's end is looked for now and then.
        while (!m_backupReleased && !ended())
            m_backupHoldChanged.wait_for(lock, std::chrono::milliseconds(10));
        m_backupHeld = false;
    };
    for (const BackupFrame& f : frames) {
        hold();
        if (ended())
            break;
        if (m_config.backupFailAfter >= 0 && sequence == std::uint32_t(m_config.backupFailAfter)) {
            failed = true;
            if (m_config.backupFailKills) {
                // This client's connection, after the frames already sent, which it still reads.
                session->closed = true;
                std::lock_guard<std::mutex> lock(session->sendLock);
                session->socket.ShutdownBoth();
            } else {
                std::uint8_t reason[4];
                PutBe32(reason, m_config.backupFailReason);
                SendTo(*session, kTransOnFail, reason, sizeof reason);
            }
            break;
        }
        std::vector<std::uint8_t> record = BuildBackupRecord(f, sequence++, tonePhase);
        SendFragmented(*session, kTransOnData, record);
        if (m_config.keepBackupRecords) {
            std::lock_guard<std::mutex> lock(m_backupLock);
            m_backupSent.push_back(std::move(record));
        }
        if (m_config.backupFrameGapMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_config.backupFrameGapMs));
    }
    if (!failed)
        hold();
    // A stream stopped by TRANS_OFF_REQ, or failed, ends without TRANS_ON_DONE.
    if (!session->transferStop.load() && !failed)
        SendTo(*session, kTransOnDone, nullptr, 0);
    --m_transfers;
}

void RecorderEmulator::EndTransfer(Session& s)
{
    s.transferStop = true;
    if (s.transfer.joinable())
        s.transfer.join();
}

bool RecorderEmulator::OnTransOff(Session& s, const ReceivedMessage&)
{
    EndTransfer(s);
    SendTo(s, kTransOffAck, nullptr, 0);
    return true;
}

bool RecorderEmulator::WaitBackupHeld(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_backupLock);
    return m_backupHoldChanged.wait_for(lock, timeout, [&] { return m_backupHeld; });
}

void RecorderEmulator::ReleaseBackupHold()
{
    {
        std::lock_guard<std::mutex> lock(m_backupLock);
        m_backupReleased = true;
    }
    m_backupHoldChanged.notify_all();
}

std::vector<std::vector<std::uint8_t>> RecorderEmulator::BackupRecordsSent() const
{
    std::lock_guard<std::mutex> lock(m_backupLock);
    return m_backupSent;
}

} // namespace emu
