#pragma once
// Download sets for tests: GenerateSets drives the program's own backup file
// writer with chosen frames (time, milliseconds, segment key, kind, check type,
// channel, picture kind, video and audio), so the files are exactly what a
// backup writes; RawFile patches or cuts any file afterwards, for malformed
// sets the writer never makes.
#include "media/MediaRecord.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace dlgen {

struct Frame {
    std::uint32_t time = 0;
    std::uint16_t millis = 0;
    std::uint32_t segmentKey = 0;   // a change starts a new segment
    std::uint8_t kind = 1;          // record byte 50
    std::uint8_t check = 0;         // record byte 51: 2 watermark, 3 frame sum, else none
    int channel = 0;
    bool key = true;                // picture kind 1, else 0
    bool d1 = false;                // 704 x 480 instead of 352 x 240
    std::vector<std::uint8_t> video; // empty: 64 bytes that name channel and time
    bool noVideo = false;           // an audio-only frame
    // Audio: 4 blocks of 512 bytes. Single-channel audio names the channel in
    // the header; multi-channel audio carries a mask of the channels with audio.
    bool audio = false;
    bool multiAudio = false;
    std::uint16_t audioMask = 0;
    bool wrongSum = false;          // store a frame sum that does not match
    std::string title;              // camera title (record bytes 96..127); empty: none
};

// Frames of one or more channels every `stepMs` from t0 to t1 (inclusive, in
// whole seconds) in segment `key`; a key picture at the start of every second.
std::vector<Frame> Frames(std::uint32_t t0, std::uint32_t t1, const std::vector<int>& channels = {0}, int stepMs = 500,
                          std::uint32_t key = 0);
// `a` followed by `b`.
std::vector<Frame> Join(std::vector<Frame> a, const std::vector<Frame>& b);

// The frame bytes (frame header, video, audio) as a recorder sends them.
std::vector<std::uint8_t> BuildFrame(const Frame& f);
// The record header the recorder puts in front of the frame.
RecordHeader BuildRecordHeader(const Frame& f, const std::vector<std::uint8_t>& frame);
// The default video bytes of a frame.
std::vector<std::uint8_t> DefaultVideo(const Frame& f);
// The frame as the receive thread hands it to the backup file writer.
std::unique_ptr<MediaRecord> BuildRecord(const Frame& f);

struct Options {
    std::string location;    // the save location; sets land in location/Download/
    std::string baseName = "set";
    std::uint64_t setSizeLimit = 0; // 0: the writer's own limit
    // Seconds since 1970 the writer reads (set times of continuation sets,
    // names of sets without a base name). Unset: a counter from 0x50000000.
    std::function<std::uint32_t()> clock;
};

struct SetFiles {
    std::string idx, vih, vid;
};

// Writes the frames through the backup file writer and returns the sets it
// wrote, in writing order (more than one when the size limit was passed).
std::vector<SetFiles> GenerateSets(const Options& options, const std::vector<Frame>& frames);

// A file read whole, changed in place and written back.
class RawFile {
public:
    explicit RawFile(std::string path);
    std::vector<std::uint8_t>& Bytes() { return m_bytes; }
    std::size_t Size() const { return m_bytes.size(); }
    std::uint32_t Le32(std::size_t off) const;
    void PutLe32(std::size_t off, std::uint32_t v);
    void PutByte(std::size_t off, std::uint8_t v);
    void Truncate(std::size_t size);
    bool Save() const;

private:
    std::string m_path;
    std::vector<std::uint8_t> m_bytes;
};

// Writes bytes as a file (creating its folder).
bool WriteFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

} // namespace dlgen
