/*
 * Connects a network client to a recorder, collects the frames of all its channels, turns them
 * into download-set frames with a check value and writes them through the set generator. It can
 * then flip one byte in one stored frame. RecordLiveToSet fills in the client's connection fields,
 * connects, and waits until the client is logged in and live. It then waits until the shared
 * Capture holds enough frames, destroys the client, and only then takes the frames. Frames must
 * pass through one Marker in arrival order, since it remembers each channel's last key picture
 * between calls. Tamper finds a frame by its position counted across all written sets.
 */
#include "LiveRecorder.h"

#include "net/NetClient.h"
#include "platform/Message.h"
#include "watermark/wk_key.h"
#include "wk_embed.h"

#include <chrono>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace localtools {

namespace {

struct Captured {
    FrameInfo info;
    // The video part starts FRAME_HEADER_SIZE bytes into this buffer.
    std::vector<std::uint8_t> data; // frame header and video
};

// Every channel's "decoder": keeps the frames in the order they arrive.
class Capture : public MediaConsumer {
public:
    // Runs on the client's side while the waiting thread polls Count, so both take the same mutex;
    // every record is accepted.
    bool Feed(std::unique_ptr<MediaRecord> record) override
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_frames.push_back({record->info, std::move(record->data)});
        return true;
    }
    int GetQueueCount() const override { return WorkQueue::kFixedEntries; }
    bool IsDiscarding() const override { return false; }
    void SetDiscard(bool) override {}
    void StopAndWait() override {}
    std::size_t Count() const
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return m_frames.size();
    }
    // Called once, after the client has been reset, so no Feed can race with the hand-over.
    std::vector<Captured> Take()
    {
        std::lock_guard<std::mutex> lock(m_lock);
        return std::move(m_frames);
    }

private:
    mutable std::mutex m_lock;
    std::vector<Captured> m_frames;
};

class CaptureHost : public NetClientHost {
public:
    // Every channel number gets the same Capture, so frames of all channels share one list in
    // arrival order.
    std::shared_ptr<MediaConsumer> CreateChannelDecoder(int) override { return capture; }
    std::shared_ptr<Capture> capture = std::make_shared<Capture>();
};

class NullOwner : public platform::MessageTarget {
public:
    void PostMessage(unsigned, platform::WPARAM, platform::LPARAM) override {}
    platform::LRESULT SendMessage(unsigned, platform::WPARAM, platform::LPARAM) override { return 0; }
};

// Polls every 5 ms and returns false once the deadline has passed with the condition still false.
// A 30000 ms timeout makes at most about 6000 polls.
template <class F>
bool WaitFor(F condition, int timeoutMs)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > end)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

// Marks a frame's video with the watermark. A picture other than a key
// picture is marked with its channel's last key picture in front (for the
// parameter sets); before the first key picture it stays as it is (nothing
// checks a channel before its first key picture).
class Marker {
public:
    // The embedder returns one picture per input picture. A key picture is marked alone and stored
    // as the channel's latest; any other picture is marked behind that stored key picture and
    // taken from index 1. Failures accumulate in m_stats over all calls.
    std::vector<std::uint8_t> Mark(int channel, bool key, const std::vector<std::uint8_t>& video)
    {
        if (key) {
            m_key[channel] = video;
            return wktest::embed_watermark({video}, kWkKeyWord, &m_stats)[0];
        }
        auto it = m_key.find(channel);
        if (it == m_key.end())
            return video;
        return wktest::embed_watermark({it->second, video}, kWkKeyWord, &m_stats)[1];
    }
    int Failures() const { return m_stats.failures; }

private:
    std::map<int, std::vector<std::uint8_t>> m_key;
    wktest::EmbedStats m_stats;
};

// The index counts frames over all sets in order. If the first set holds 10 records and index is
// 13, the search moves on with index 3 in the next set. Returns false when the index lies past
// every set or the frame's video length is zero or runs past the file.
bool Tamper(const std::vector<dlgen::SetFiles>& sets, int index, RecordResult& result)
{
    for (const dlgen::SetFiles& set : sets) {
        dlgen::RawFile vih(set.vih), vid(set.vid);
        const int records = vih.Size() >= 128 ? static_cast<int>((vih.Size() - 128) / RECORD_HEADER_SIZE) : 0;
        if (index >= records) {
            index -= records;
            continue;
        }
        const std::size_t rec = 64 + RECORD_HEADER_SIZE * static_cast<std::size_t>(index);
        const std::size_t frame = vih.Le32(rec + RecordHeader::kVidOffset);
        // The masked word is the video length used by the bound check below.
        const std::uint32_t videoBytes = vid.Le32(frame + 20) & 0xFFFFF;
        if (videoBytes == 0 || frame + FRAME_HEADER_SIZE + videoBytes > vid.Size())
            return false;
        // Flips the middle video byte after the check was written, so the stored check no longer
        // matches. With videoBytes 1000, byte 500 past the header changes.
        const std::size_t at = frame + FRAME_HEADER_SIZE + videoBytes / 2;
        vid.PutByte(at, static_cast<std::uint8_t>(vid.Bytes()[at] ^ 0x55));
        result.tamperedChannel = static_cast<int>(vid.Le32(frame + 8) & 0xF);
        result.tamperedTime = vih.Le32(rec + RecordHeader::kTime);
        return vid.Save();
    }
    return false;
}

} // namespace

RecordResult RecordLiveToSet(const RecordOptions& o)
{
    RecordResult result;
    NullOwner owner;
    CaptureHost host;
    auto client = std::make_unique<CNetClient>(&owner, &host);
    std::snprintf(client->m_szHost, sizeof client->m_szHost, "%s", o.host.c_str());
    client->m_nPort = o.port;
    std::snprintf(client->m_szUser, sizeof client->m_szUser, "%s", o.user.c_str());
    std::snprintf(client->m_szPassword, sizeof client->m_szPassword, "%s", o.password.c_str());
    // Both waits finish and the client is destroyed before either result is examined, so every
    // error return happens with the connection gone; the frame wait runs only when live.
    client->Connect();
    const bool live = WaitFor([&] { return client->m_bLoggedIn.load() && client->m_bLive.load(); }, o.timeoutMs);
    const bool enough = live && WaitFor([&] { return host.capture->Count() >= std::size_t(o.frames); }, o.timeoutMs);
    client->DestroyWindow();
    client.reset();
    if (!live) {
        result.error = "no live view from the recorder";
        return result;
    }
    if (!enough) {
        result.error = "the recorder sent too few frames";
        return result;
    }

    std::vector<Captured> captured = host.capture->Take();
    // The frame wait succeeded, so this only trims the list to exactly o.frames.
    captured.resize(static_cast<std::size_t>(o.frames));
    Marker marker;
    std::vector<dlgen::Frame> frames;
    for (const Captured& c : captured) {
        // Short frames are dropped and not counted, so result.frames can end below o.frames.
        if (c.data.size() < FRAME_HEADER_SIZE + c.info.nVideoBytes)
            continue;
        dlgen::Frame f;
        f.time = c.info.nTime;
        f.millis = static_cast<std::uint16_t>(c.info.nMillis);
        f.channel = c.info.nChannel;
        f.key = c.info.nPicKind == 1;
        f.d1 = c.info.nWidth >= 704;
        f.kind = o.kind;
        f.check = static_cast<std::uint8_t>(o.check);
        f.video.assign(c.data.begin() + FRAME_HEADER_SIZE, c.data.begin() + FRAME_HEADER_SIZE + c.info.nVideoBytes);
        if (o.check == 2)
            f.video = marker.Mark(f.channel, f.key, f.video);
        // firstTime comes from the first kept frame. With segmentSeconds 60, times firstTime+0 and
        // firstTime+125 get segment keys 0 and 2.
        if (result.frames == 0)
            result.firstTime = f.time;
        result.lastTime = f.time;
        if (o.segmentSeconds > 0)
            f.segmentKey = (f.time - result.firstTime) / static_cast<std::uint32_t>(o.segmentSeconds);
        frames.push_back(std::move(f));
        ++result.frames;
    }
    // A single embedding failure rejects the whole run before any set is written.
    if (marker.Failures() != 0) {
        result.error = "the watermark could not be embedded in every picture";
        return result;
    }
    dlgen::Options go;
    go.location = o.location;
    go.baseName = o.baseName;
    go.setSizeLimit = o.setSizeLimit;
    result.sets = dlgen::GenerateSets(go, frames);
    if (result.sets.empty()) {
        result.error = "no set was written";
        return result;
    }
    // Tampering follows writing, so the check in the set still describes the unchanged video.
    if (o.tamperFrame >= 0 && !Tamper(result.sets, o.tamperFrame, result)) {
        result.error = "the frame to change is not in the set";
        return result;
    }
    result.ok = true;
    return result;
}

} // namespace localtools
