/*
 * Builds test download sets two ways: byte by byte, and through the program's own backup writer.
 * Frames and Join produce frame descriptions. BuildFrame packs one description into header, video
 * and audio bytes, and BuildRecordHeader puts the record header with its check value in front.
 * BuildRecord then parses the header back to fill the record's info. GenerateSets deletes earlier
 * sets of the same name, feeds every record to a CBackupFileWriter, drains and stops its thread,
 * then lists the files found on disk. RawFile and WriteFile let a test alter those files
 * afterwards.
 */
#include "DownloadSetGen.h"

#include "media/FrameCheckSum.h"
#include "media/WorkQueue.h"
#include "video/BackupFileWriter.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <thread>

namespace dlgen {

std::vector<Frame> Frames(std::uint32_t t0, std::uint32_t t1, const std::vector<int>& channels, int stepMs,
                          std::uint32_t key)
{
    std::vector<Frame> out;
    // Order is time, then millisecond step, then channel, so all channels of one instant sit
    // together; Frames(10, 11, {0, 1}, 500) gives 8 frames: 10.000 ch0, 10.000 ch1, 10.500 ch0,
    // and so on up to 11.500 ch1.
    for (std::uint32_t t = t0; t <= t1; ++t)
        for (int ms = 0; ms < 1000; ms += stepMs)
            for (int ch : channels) {
                Frame f;
                f.time = t;
                f.millis = static_cast<std::uint16_t>(ms);
                // Only the first step of each second is a key picture.
                f.key = ms == 0;
                f.channel = ch;
                f.segmentKey = key;
                out.push_back(f);
            }
    return out;
}

std::vector<Frame> Join(std::vector<Frame> a, const std::vector<Frame>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

std::vector<std::uint8_t> DefaultVideo(const Frame& f)
{
    std::vector<std::uint8_t> v(64);
    for (std::size_t i = 0; i < v.size(); ++i)
        v[i] = static_cast<std::uint8_t>(f.channel * 31 + f.time * 7 + f.millis + i);
    return v;
}

std::vector<std::uint8_t> BuildFrame(const Frame& f)
{
    // noVideo wins over any given video; an empty video takes the default 64 bytes.
    const std::vector<std::uint8_t> video = f.noVideo ? std::vector<std::uint8_t>() : f.video.empty() ? DefaultVideo(f) : f.video;
    const std::size_t audioBytes = f.audio ? AUDIO_BLOCKS_PER_FRAME * AUDIO_BLOCK_SIZE : 0;
    std::vector<std::uint8_t> out(FRAME_HEADER_SIZE + video.size() + audioBytes, 0);
    FrameHeader h;
    // Only the low 4 bits are kept, so channel 17 is written as channel 1.
    const std::uint32_t ch = static_cast<std::uint32_t>(f.channel) & 0xF;
    const std::uint32_t sizeClass = f.d1 ? 1 : 0;
    h.SetWord(0, FRAME_SIGNATURE);
    // Word 2 holds the channel twice (bits 0-3 and 4-7), the size class at bit 8, and from bit 12
    // the whole frame size, header included.
    h.SetWord(2, ch | (ch << 4) | (sizeClass << 8) | (static_cast<std::uint32_t>(out.size()) << 12));
    h.SetWord(3, f.time);
    // The low 20 bits give the video size, which BuildRecordHeader reads back; the audio byte
    // count starts at bit 20.
    h.SetWord(5, static_cast<std::uint32_t>(video.size()) | (static_cast<std::uint32_t>(audioBytes) << 20));
    std::uint32_t mask = 0;
    if (f.audio)
        mask = f.multiAudio ? f.audioMask : (1u << ch);
    h.SetWord(6, mask | (static_cast<std::uint32_t>(f.millis) << 16));
    // Bit 0 marks a key picture and bit 18 multi-channel audio; bit 17 is set on every frame.
    h.SetWord(7, (f.key ? 1u : 0u) | (1u << 17) | (f.multiAudio ? (1u << 18) : 0u));
    std::memcpy(out.data(), h.bytes, FRAME_HEADER_SIZE);
    std::memcpy(out.data() + FRAME_HEADER_SIZE, video.data(), video.size());
    // Audio blocks: block k holds the byte 0x10 * k + channel, so a test can
    // tell which block was played.
    for (int k = 0; k < AUDIO_BLOCKS_PER_FRAME && f.audio; ++k)
        std::memset(out.data() + FRAME_HEADER_SIZE + video.size() + AudioBlockOffset(k),
                    0x10 * k + static_cast<int>(ch), AUDIO_BLOCK_SIZE);
    return out;
}

RecordHeader BuildRecordHeader(const Frame& f, const std::vector<std::uint8_t>& frame)
{
    RecordHeader r;
    // The signature is copied without its terminating zero.
    std::memcpy(r.bytes, RECORD_SIGNATURE, sizeof RECORD_SIGNATURE - 1);
    if (!f.title.empty()) {
        r.SetWord(RecordHeader::kTitleValid, 1);
        // Titles longer than 32 bytes are cut to 32.
        std::memcpy(r.bytes + RecordHeader::kTitle, f.title.data(), std::min<std::size_t>(f.title.size(), 32));
    }
    r.SetWord(RecordHeader::kTime, f.time);
    r.SetWord(RecordHeader::kSegmentKey, f.segmentKey);
    r.bytes[RecordHeader::kKind] = f.kind;
    r.bytes[RecordHeader::kCheckKind] = f.check;
    FrameHeader h;
    std::memcpy(h.bytes, frame.data(), FRAME_HEADER_SIZE);
    const std::uint32_t videoBytes = h.Word(5) & 0xFFFFF;
    // The sum covers only the video bytes, not the frame header or the audio.
    std::uint16_t sum = CalcFrameCheckSum16(frame.data() + FRAME_HEADER_SIZE, videoBytes);
    if (f.wrongSum)
        sum = static_cast<std::uint16_t>(sum + 1);
    r.bytes[RecordHeader::kCheckValue] = static_cast<std::uint8_t>(sum);
    // The sum is stored low byte first.
    r.bytes[RecordHeader::kCheckValue + 1] = static_cast<std::uint8_t>(sum >> 8);
    return r;
}

std::unique_ptr<MediaRecord> BuildRecord(const Frame& f)
{
    const std::vector<std::uint8_t> frame = BuildFrame(f);
    const RecordHeader rh = BuildRecordHeader(f, frame);
    auto rec = std::make_unique<MediaRecord>();
    FrameHeader h;
    std::memcpy(h.bytes, frame.data(), FRAME_HEADER_SIZE);
    FrameFields fields;
    // The info comes from the built header through the same parser the program uses, so it agrees
    // with the bytes in data.
    ParseFrameHeader(&h, &fields);
    BuildFrameInfo(fields, &rec->info);
    // data is the record header followed directly by the frame bytes.
    rec->data.assign(rh.bytes, rh.bytes + RECORD_HEADER_SIZE);
    rec->data.insert(rec->data.end(), frame.begin(), frame.end());
    return rec;
}

namespace {

// Set n (the first 0) of the backup under the base name, in the save
// location's Download folder, without its extension.
std::string SetStem(const Options& options, int n)
{
    char suffix[16] = "";
    // SetStem(o, 0) ends in the base name, SetStem(o, 2) in the base name plus "_002".
    if (n > 0)
        std::snprintf(suffix, sizeof suffix, "_%03d", n);
    std::string folder = options.location;
    if (!folder.empty() && folder.back() != '/')
        folder += '/';
    return folder + "Download/" + CBackupFileWriter::SafeBaseName(options.baseName) + suffix;
}

} // namespace

std::vector<SetFiles> GenerateSets(const Options& options, const std::vector<Frame>& frames)
{
    // Written anew, as after the program's Yes to its Replace question (the
    // writer never opens a set over a file that is there): the sets an
    // earlier call left under this name go first.
    for (int n = 0; !options.baseName.empty(); ++n) {
        // Set 0 is always tried even when absent; the scan stops at the first later set with none
        // of its three files, and an empty base name skips the scan.
        bool any = false;
        for (const char* ext : {".idx", ".vih", ".vid"})
            any = std::filesystem::remove(SetStem(options, n) + ext) || any;
        if (!any && n > 0)
            break;
    }
    CBackupFileWriter::Options wo;
    if (options.setSizeLimit)
        wo.setSizeLimit = options.setSizeLimit;
    // The counter is held by shared pointer inside the clock, so it lives as long as the clock
    // does; each read returns the next second.
    auto counter = std::make_shared<std::atomic<std::uint32_t>>(0x50000000u);
    wo.clock = options.clock ? options.clock : [counter] { return counter->fetch_add(1); };

    CBackupFileWriter writer(nullptr, 0, options.baseName, options.location, wo);
    for (const Frame& f : frames)
        writer.AppendRecord(BuildRecord(f));
    // Every queued frame is written before the set is closed.
    while (writer.GetQueueCount() > WorkQueue::kFixedEntries && writer.IsThreadRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // The stream end is set only after the queue has drained to its fixed entries or the thread
    // has ended, and before the stop request.
    writer.SetStreamEnd(StreamEnd::Whole);
    writer.SetStop();
    while (writer.IsThreadRunning())
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    // Reached only after the writer thread has ended.
    writer.DestroyWindow();

    std::vector<SetFiles> sets;
    // Sets are found by probing set 0, 1, 2 and so on until an index file is missing, which yields
    // them in writing order.
    for (int n = 0;; ++n) {
        const std::string base = SetStem(options, n);
        if (!std::filesystem::exists(base + ".idx"))
            break;
        sets.push_back({base + ".idx", base + ".vih", base + ".vid"});
    }
    return sets;
}

RawFile::RawFile(std::string path) : m_path(std::move(path))
{
    std::ifstream f(m_path, std::ios::binary);
    // A file that cannot be opened leaves the bytes empty.
    m_bytes.assign(std::istreambuf_iterator<char>(f), {});
}

std::uint32_t RawFile::Le32(std::size_t off) const
{
    // Reads past the end give 0 rather than failing.
    if (off + 4 > m_bytes.size())
        return 0;
    return ReadLe32(m_bytes.data() + off);
}

void RawFile::PutLe32(std::size_t off, std::uint32_t v)
{
    // Writing past the end first grows the bytes with zeros.
    if (off + 4 > m_bytes.size())
        m_bytes.resize(off + 4, 0);
    WriteLe32(m_bytes.data() + off, v);
}

void RawFile::PutByte(std::size_t off, std::uint8_t v)
{
    if (off + 1 > m_bytes.size())
        m_bytes.resize(off + 1, 0);
    m_bytes[off] = v;
}

void RawFile::Truncate(std::size_t size)
{
    // Only shortens; a larger size leaves the bytes unchanged.
    if (size < m_bytes.size())
        m_bytes.resize(size);
}

bool RawFile::Save() const
{
    return WriteFile(m_path, m_bytes);
}

bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes)
{
    std::error_code ec;
    // A failure to create the folder is ignored here and shows as a failed open below.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // True only when both the open and the write succeeded.
    return static_cast<bool>(f);
}

} // namespace dlgen
