/*
 * Tests how recorded frame headers are decoded: MakeHeader packs the words bit by bit, and
 * ParseFrameHeader must read each field back. The tests also cover the audio block choice in a
 * multi-channel mask, the table of accepted video sizes, and the record header's signature and
 * title copy. Each test builds its input in memory, so no file is read.
 */
#include "media/MediaRecord.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>

namespace {

// Builds a frame header field by field, the way the recorder packs it.
FrameHeader MakeHeader(unsigned channel, unsigned audioCh, unsigned sizeClass, std::uint32_t frameLen,
                       bool pal, std::uint32_t video, std::uint32_t audio, std::uint32_t mask,
                       std::uint32_t millis, unsigned picKind, bool multi)
{
    FrameHeader h;
    h.SetWord(0, FRAME_SIGNATURE);
    // Word 2 packs the channel in bits 0-3, the audio channel in bits 4-7, the size class in bits
    // 8-11 and the frame length from bit 12 up.
    h.SetWord(2, channel | (audioCh << 4) | (sizeClass << 8) | (frameLen << 12));
    h.SetWord(3, 1700000000u);
    h.SetWord(4, (pal ? 1u : 0u) << 23 | (1u << 20) | (2u << 21) | (0xABu << 24));
    // Word 5 keeps the video byte count below bit 20 and the audio byte count above it; word 6
    // keeps the audio mask below bit 16 and the milliseconds above it.
    h.SetWord(5, video | (audio << 20));
    h.SetWord(6, mask | (millis << 16));
    h.SetWord(7, picKind | (7u << 2) | (1u << 9) | ((multi ? 1u : 0u) << 18));
    return h;
}

} // namespace

TEST(FrameHeader, RoundTripEverySizeClassAndStandard)
{
    struct Case { unsigned cls; bool pal; int w; int h; };
    // The size class and the standard together give the picture size: class 0 is 352 x 240 when
    // not PAL and 352 x 288 when PAL, and class 15 still decodes.
    const Case cases[] = {
        {0, false, 352, 240}, {0, true, 352, 288}, {1, false, 704, 480}, {2, true, 704, 576},
        {3, false, 704, 480}, {4, true, 704, 576}, {5, false, 704, 240}, {5, true, 704, 288},
        {6, false, 352, 240}, {7, true, 352, 288}, {8, false, 704, 480}, {9, true, 704, 288},
        {10, false, 352, 240}, {15, true, 352, 288},
    };
    for (const Case& c : cases) {
        // The frame length is 40 + 1000 + 2048 = 3088, which the 12-bit-shifted field must return
        // whole.
        FrameHeader h = MakeHeader(7, 3, c.cls, 40 + 1000 + 2048, c.pal, 1000, 2048, 0x0080, 999, 1, false);
        FrameFields f;
        ParseFrameHeader(&h, &f);
        EXPECT_EQ(f.nWidth, c.w) << c.cls;
        EXPECT_EQ(f.nHeight, c.h) << c.cls;
        EXPECT_EQ(f.bPal, c.pal ? 1 : 0);
        EXPECT_EQ(f.nChannel, 7);
        EXPECT_EQ(f.nAudioChannel, 3);
        EXPECT_EQ(f.nFrameLength, 3088u);
        EXPECT_EQ(f.nVideoBytes, 1000u);
        EXPECT_EQ(f.nAudioBytes, 2048u);
        EXPECT_EQ(f.nMillis, 999u);
        EXPECT_EQ(f.nTime, 1700000000u);
        EXPECT_EQ(f.nPicKind, 1);
        EXPECT_EQ(f.nPicValue, 2);
        EXPECT_EQ(f.bFlag20, 1);
        EXPECT_EQ(f.nByteValue, 0xABu);
        EXPECT_EQ(f.nValue5, 7u);
        EXPECT_EQ(f.bFlag8, 0);
        EXPECT_EQ(f.bFlag9, 1);
        EXPECT_EQ(f.bFlag17, 1); // stored inverted: bit clear reads as 1
        EXPECT_EQ(f.bMultiAudio, 0);
    }
}

TEST(FrameHeader, AudioChannelWord)
{
    FrameFields f;
    FrameHeader none = MakeHeader(0, 5, 0, 40, false, 0, 0, 0, 0, 0, false);
    ParseFrameHeader(&none, &f);
    // With no audio bytes and no multi-audio flag, the 5 packed into the channel word reads back
    // as -1.
    EXPECT_EQ(f.nAudioChannel, -1);

    FrameHeader multi = MakeHeader(0, 5, 0, 40, false, 0, 2048, 0x000A, 0, 0, true);
    ParseFrameHeader(&multi, &f);
    // When multi-audio is set, the audio channel reports the mask (0x000A) instead of a channel
    // number.
    EXPECT_EQ(f.nAudioChannel, 0x000A);
    EXPECT_EQ(f.bMultiAudio, 1);

    FrameInfo info;
    BuildFrameInfo(f, &info);
    EXPECT_EQ(info.nAudioChannel, 0x000A);
    EXPECT_EQ(info.bMultiAudio, 1);
    EXPECT_EQ(info.nFrameBytes, 40u);
    EXPECT_EQ(info.nSequence, 0);
    EXPECT_EQ(info.szTitle[0], '\0');
}

TEST(FrameHeader, AudioBlockChoice)
{
    // Mask 0x000A holds channels 1 and 3 (0-based); channel 3's block is the second.
    EXPECT_EQ(AudioBlockIndex(0x000A, 3), 1);
    // Block 1 lies at offset 1024 and block 0 at 1536, so the offsets fall as the index rises.
    EXPECT_EQ(AudioBlockOffset(AudioBlockIndex(0x000A, 3)), 1024u);
    EXPECT_EQ(AudioBlockIndex(0x000A, 1), 0);
    EXPECT_EQ(AudioBlockOffset(0), 1536u);
    EXPECT_EQ(AudioBlockIndex(0xFFFF, 15), 15);
    // A 16-bit mask has no channel 16, so the index is -1.
    EXPECT_EQ(AudioBlockIndex(0xFFFF, 16), -1);
}

TEST(VideoSize, Table)
{
    struct Case { int w, h; bool ok; };
    // Only the pairs 176/180 x 120/144, 352/360 x 240/288, and 704/720 x 240/288 or 480/576 are
    // accepted; mixed pairs, zero and negative sizes are rejected.
    const Case cases[] = {
        {176, 120, true}, {180, 144, true}, {176, 240, false}, {352, 240, true}, {360, 288, true},
        {352, 480, false}, {704, 240, true}, {720, 288, true}, {704, 480, true}, {720, 576, true},
        {704, 120, false}, {640, 480, false}, {0, 0, false}, {-352, 240, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(IsValidVideoSize(c.w, c.h), c.ok) << c.w << "x" << c.h;
}

TEST(RecordHeaderTest, SignatureAndBoundedTitle)
{
    RecordHeader r;
    std::memcpy(r.bytes, "kelm1040", 9);
    EXPECT_TRUE(r.HasExactSignature());
    // The signature is compared with its terminating byte included, so changing byte 8 breaks the
    // match.
    r.bytes[8] = 'x';
    EXPECT_FALSE(r.HasExactSignature());

    std::memset(r.bytes + RecordHeader::kTitle, 'A', RecordHeader::kTitleSize); // unterminated
    char title[32];
    CopyBoundedText(title, sizeof(title), r.bytes + RecordHeader::kTitle, RecordHeader::kTitleSize);
    // The unterminated 'A' title is cut to the buffer size minus one and terminated.
    EXPECT_EQ(std::strlen(title), 31u);
}
