// The two headers every media frame travels under: the 16-byte message header
// (big-endian) and the 40-byte frame header (little-endian), with the 192-byte
// record header of backup frames. The input is read as all three at once.
#include "FuzzTarget.h"

#include "media/MediaRecord.h"
#include "net/Protocol.h"

#include <algorithm>

KELM_FUZZ_TARGET(media_headers)
{
    std::uint8_t bytes[RECORD_HEADER_SIZE] = {};
    if (size > 0)
        std::memcpy(bytes, data, std::min(size, sizeof bytes));

    const MsgHeader h = DecodeMsgHeader(bytes);
    std::uint8_t again[MSG_HEADER_SIZE];
    EncodeMsgHeader(h, again);
    FUZZ_CHECK(std::memcmp(again, bytes, MSG_HEADER_SIZE) == 0);
    FUZZ_CHECK(MsgId(h) >= 0 && MsgId(h) < MSG_ID_COUNT);
    FUZZ_CHECK(MsgPayloadLength(h) <= 0xFFFF);
    FUZZ_CHECK(MsgSpeedCode(h) >= 0 && MsgSpeedCode(h) <= 0x3F);

    FrameHeader frame;
    std::memcpy(frame.bytes, bytes, FRAME_HEADER_SIZE);
    FrameFields f;
    ParseFrameHeader(&frame, &f);
    FUZZ_CHECK(f.nChannel <= 15);
    FUZZ_CHECK(f.nPicKind <= 3);
    FUZZ_CHECK(f.nVideoBytes <= 0xFFFFF && f.nAudioBytes <= 0xFFF && f.nFrameLength <= 0xFFFFF);
    FUZZ_CHECK(IsValidVideoSize(f.nWidth, f.nHeight));
    FUZZ_CHECK(f.nWidth <= 720 && f.nHeight <= 576);
    // The audio word: -1 without audio, the channel mask of a multi-channel
    // frame (read back as 16 bits), else the channel.
    const std::uint32_t audioMask = frame.Word(6) & 0xFFFF;
    if (audioMask == 0)
        FUZZ_CHECK(f.nAudioChannel == -1);
    else if (f.bMultiAudio)
        FUZZ_CHECK(static_cast<std::uint16_t>(f.nAudioChannel) == audioMask);
    else
        FUZZ_CHECK(f.nAudioChannel >= 0 && f.nAudioChannel <= 15);

    FrameInfo info;
    BuildFrameInfo(f, &info);
    FUZZ_CHECK(info.nFrameBytes == f.nVideoBytes + FRAME_HEADER_SIZE);
    FUZZ_CHECK(info.nChannel == f.nChannel && info.nWidth == f.nWidth && info.nHeight == f.nHeight);
    FUZZ_CHECK(info.szTitle[0] == '\0' && info.nSequence == 0);

    // The block of every channel of a multi-channel frame lies among its four blocks.
    const std::uint32_t mask = static_cast<std::uint16_t>(f.nAudioChannel);
    for (int ch = -1; ch <= 16; ++ch) {
        const int block = AudioBlockIndex(mask, ch);
        FUZZ_CHECK(block >= -1 && block <= 15);
        FUZZ_CHECK((block == -1) == (ch < 0 || ch > 15));
    }

    RecordHeader record;
    std::memcpy(record.bytes, bytes, RECORD_HEADER_SIZE);
    if (record.HasExactSignature())
        FUZZ_CHECK(std::memcmp(record.bytes, "kelm1040", 9) == 0);
    char title[RecordHeader::kTitleSize];
    CopyBoundedText(title, sizeof title, record.bytes + RecordHeader::kTitle, RecordHeader::kTitleSize);
    FUZZ_CHECK(strnlen(title, sizeof title) < sizeof title);
}
