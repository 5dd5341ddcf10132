#pragma once
// Media frames as they travel from the recorder to the consumers: the 40-byte
// frame header, its decoded fields, the descriptor that goes with every queued
// frame, the 192-byte record header of backup streams and the queued record.
// Plain data and pure functions: any thread.
//
// Frame and record headers are little-endian on the wire and in the download
// files; they are kept as raw bytes so they can be stored exactly as received
// and read through the accessors whatever the host's byte order.
#include "media/ByteOrder.h"
#include "media/MsgHeader.h"

#include <cstddef>
#include <cstdint>
#include <vector>

constexpr std::uint32_t FRAME_SIGNATURE = 0x000001FF;
constexpr std::size_t FRAME_HEADER_SIZE = 40;
constexpr std::size_t RECORD_HEADER_SIZE = 192;
constexpr std::size_t AUDIO_BLOCK_SIZE = 512;   // one G.711 mu-law block
constexpr int AUDIO_BLOCKS_PER_FRAME = 4;
constexpr std::size_t REASSEMBLY_BUFFER_SIZE = 1244160;
constexpr char RECORD_SIGNATURE[] = "kelm1040";

// The 40-byte header in front of every frame (video, then audio, follow it).
struct FrameHeader {
    std::uint8_t bytes[FRAME_HEADER_SIZE] = {};

    std::uint32_t Word(int index) const { return ReadLe32(bytes + 4 * index); }
    void SetWord(int index, std::uint32_t v) { WriteLe32(bytes + 4 * index, v); }
};
static_assert(sizeof(FrameHeader) == FRAME_HEADER_SIZE);

// The header fields, decoded by ParseFrameHeader. All zero before decoding.
struct FrameFields {
    std::uint8_t nPicValue = 0;      // offset 16 bits 21-22
    std::uint8_t bPal = 0;           // offset 16 bit 23
    std::uint8_t nChannel = 0;       // offset 8 bits 0-3
    std::uint8_t nPicKind = 0;       // offset 28 bits 0-1 (1 = key picture)
    std::uint8_t bFlag20 = 0;        // offset 16 bit 20
    std::uint8_t bFlag17 = 0;        // offset 28 bit 17, stored inverted
    std::int16_t nAudioChannel = 0;  // -1 no audio; the mask for multi-channel audio; else the channel
    std::uint32_t nFrameLength = 0;  // header + video + audio
    std::uint32_t nVideoBytes = 0;
    std::uint32_t nAudioBytes = 0;
    std::uint16_t nWidth = 0;
    std::uint16_t nHeight = 0;
    std::uint32_t nByteValue = 0;    // offset 16 bits 24-31
    std::uint32_t nTime = 0;         // seconds since 1970, recorder's wall clock
    std::uint32_t nMillis = 0;
    std::uint32_t nValue5 = 0;       // offset 28 bits 2-6
    std::uint8_t bFlag8 = 0;         // offset 28 bit 8
    std::uint8_t bFlag9 = 0;         // offset 28 bit 9
    std::uint8_t bMultiAudio = 0;    // offset 28 bits 18-21 == 1
};

// The descriptor that travels with every queued frame. All zero before use.
struct FrameInfo {
    std::uint8_t nChannel = 0;
    std::uint8_t nPicKind = 0;
    std::int16_t nAudioChannel = 0;
    std::uint32_t nTime = 0;
    std::uint32_t nMillis = 0;
    std::uint32_t nFrameBytes = 0;   // bytes handed on: video bytes + 40
    std::uint16_t nWidth = 0;
    std::uint16_t nHeight = 0;
    std::int32_t nSequence = 0;      // live-view counter or playback channel sequence
    std::uint32_t nVideoBytes = 0;
    std::uint32_t nAudioBytes = 0;
    char szTitle[32] = {};           // remote playback only
    std::uint8_t bMultiAudio = 0;
};

// The 192-byte header in front of every backup frame, kept as received.
struct RecordHeader {
    std::uint8_t bytes[RECORD_HEADER_SIZE] = {};

    std::uint32_t Word(std::size_t offset) const { return ReadLe32(bytes + offset); }
    void SetWord(std::size_t offset, std::uint32_t v) { WriteLe32(bytes + offset, v); }

    // Offsets of the fields the program reads or writes.
    static constexpr std::size_t kTitleValid = 20;
    static constexpr std::size_t kTime = 24;
    static constexpr std::size_t kPrevRecord = 32;   // written by the backup writer
    static constexpr std::size_t kSegmentKey = 40;
    static constexpr std::size_t kVidOffset = 44;    // written by the backup writer
    static constexpr std::size_t kByte48 = 48;
    static constexpr std::size_t kByte49 = 49;
    static constexpr std::size_t kKind = 50;
    static constexpr std::size_t kCheckKind = 51;
    static constexpr std::size_t kCheckValue = 92;   // uint16
    static constexpr std::size_t kTitle = 96;        // char[32], maybe unterminated
    static constexpr std::size_t kTitleSize = 32;

    // True when the signature, read as a zero-terminated text, is "kelm1040".
    bool HasExactSignature() const;
};
static_assert(sizeof(RecordHeader) == RECORD_HEADER_SIZE);

// One queued unit. For a decoder `data` holds the frame header and the video
// bytes; for the backup writer the record header and the whole frame; for the
// audio player just one 512-byte audio block (info and header then unused).
struct MediaRecord {
    FrameInfo info;
    MsgHeader header;               // host order, channel in word 1 bits 22..25
    std::vector<std::uint8_t> data;
    std::uint64_t arrival = 0;      // set by the video decoder it is fed to (its display's count)
    bool backlog = false;           // live: more of the stream waited to be read when it came
};

// Decodes a frame header (which must hold FRAME_HEADER_SIZE bytes).
void ParseFrameHeader(const FrameHeader* header, FrameFields* out);
// Fills a descriptor from decoded fields; sequence and title are left to the caller.
void BuildFrameInfo(FrameFields fields, FrameInfo* out);
// The picture sizes a recorder produces.
bool IsValidVideoSize(std::int32_t width, std::int32_t height);

// Picture size of a size class (offset 8 bits 8..11) for NTSC or PAL.
void FrameSizeFromClass(unsigned sizeClass, bool pal, std::uint16_t* width, std::uint16_t* height);

// Offset of audio block k (0..3) inside the audio part of a frame.
constexpr std::size_t AudioBlockOffset(int k) { return static_cast<std::size_t>(3 - k) * AUDIO_BLOCK_SIZE; }
// Index of a channel's block in a multi-channel frame: the set bits of the
// mask below that channel's bit.
int AudioBlockIndex(std::uint32_t audioMask, int channel);

// Writes up to n bytes of a possibly unterminated text into dst and always
// terminates it (dst holds dstSize bytes).
void CopyBoundedText(char* dst, std::size_t dstSize, const void* src, std::size_t n);
