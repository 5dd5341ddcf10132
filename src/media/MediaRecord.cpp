/*
 * Decodes the little-endian 40-byte frame header into fields, turns those fields into the
 * descriptor queued with each frame, and supplies the picture-size, audio-block and bounded-text
 * helpers the consumers use. ParseFrameHeader reads words 2 to 7 through FrameHeader::Word, so
 * host byte order never matters, and ends by mapping the size class and PAL bit to a picture size.
 * BuildFrameInfo then copies only the fields a queued frame needs.
 */
#include "media/MediaRecord.h"

#include <bit>
#include <cstring>

bool RecordHeader::HasExactSignature() const
{
    // Compared as a zero-terminated text: "kelm1040" followed by a zero byte.
    return std::memcmp(bytes, RECORD_SIGNATURE, sizeof(RECORD_SIGNATURE)) == 0;
}

// Size class 5 or 9 with PAL gives 704x288; any class not listed, including 0, falls to 352 wide.
void FrameSizeFromClass(unsigned sizeClass, bool pal, std::uint16_t* width, std::uint16_t* height)
{
    switch (sizeClass) {
    case 1: case 2: case 3: case 4: case 8:
        *width = 704; *height = pal ? 576 : 480; break;
    case 5: case 9:
        *width = 704; *height = pal ? 288 : 240; break;
    default:
        *width = 352; *height = pal ? 288 : 240; break;
    }
}

void ParseFrameHeader(const FrameHeader* header, FrameFields* out)
{
    FrameFields f;
    const std::uint32_t w2 = header->Word(2);
    const std::uint32_t w4 = header->Word(4);
    const std::uint32_t w5 = header->Word(5);
    const std::uint32_t w6 = header->Word(6);
    const std::uint32_t w7 = header->Word(7);

    f.nChannel = static_cast<std::uint8_t>(w2 & 0xF);
    const unsigned audioChannel = (w2 >> 4) & 0xF;
    const unsigned sizeClass = (w2 >> 8) & 0xF;
    // The upper 20 bits; the low 12 hold the channel, audio channel and size class read above.
    f.nFrameLength = w2 >> 12;
    f.nTime = header->Word(3);

    f.bFlag20 = static_cast<std::uint8_t>((w4 >> 20) & 1);
    f.nPicValue = static_cast<std::uint8_t>((w4 >> 21) & 3);
    f.bPal = static_cast<std::uint8_t>((w4 >> 23) & 1);
    f.nByteValue = w4 >> 24;

    f.nVideoBytes = w5 & 0xFFFFF;
    f.nAudioBytes = w5 >> 20;

    const std::uint32_t audioMask = w6 & 0xFFFF;
    f.nMillis = w6 >> 16;

    f.nPicKind = static_cast<std::uint8_t>(w7 & 3);
    f.nValue5 = (w7 >> 2) & 0x1F;
    f.bFlag8 = static_cast<std::uint8_t>((w7 >> 8) & 1);
    f.bFlag9 = static_cast<std::uint8_t>((w7 >> 9) & 1);
    // The bit is stored inverted, so a set bit in the header yields 0 here.
    f.bFlag17 = static_cast<std::uint8_t>(((w7 >> 17) & 1) ^ 1);
    // Multi-channel audio only when the 4-bit field at bits 18 to 21 equals exactly 1; values such
    // as 2 or 3 count as single-channel.
    f.bMultiAudio = static_cast<std::uint8_t>(((w7 >> 18) & 0xF) == 1);

    // A zero mask means no audio whatever the audio channel nibble says; otherwise a multi-channel
    // frame keeps the whole mask and a single-channel frame keeps the 4-bit channel.
    if (audioMask == 0)
        f.nAudioChannel = -1;
    else if (f.bMultiAudio)
        f.nAudioChannel = static_cast<std::int16_t>(audioMask);
    else
        f.nAudioChannel = static_cast<std::int16_t>(audioChannel);

    FrameSizeFromClass(sizeClass, f.bPal != 0, &f.nWidth, &f.nHeight);
    *out = f;
}

void BuildFrameInfo(FrameFields fields, FrameInfo* out)
{
    out->nChannel = fields.nChannel;
    out->nPicKind = fields.nPicKind;
    out->nAudioChannel = fields.nAudioChannel;
    out->nTime = fields.nTime;
    out->nMillis = fields.nMillis;
    out->nWidth = fields.nWidth;
    out->nHeight = fields.nHeight;
    out->nVideoBytes = fields.nVideoBytes;
    out->nAudioBytes = fields.nAudioBytes;
    out->bMultiAudio = fields.bMultiAudio;
    // Audio bytes are left out: with 30000 video bytes the descriptor says 30040.
    out->nFrameBytes = fields.nVideoBytes + static_cast<std::uint32_t>(FRAME_HEADER_SIZE);
}

bool IsValidVideoSize(std::int32_t width, std::int32_t height)
{
    // Widths come in pairs (176/180, 352/360, 704/720), each pair accepting its NTSC and PAL
    // heights, and only the 704/720 pair also accepts the half heights 240 and 288.
    if (width == 176 || width == 180)
        return height == 120 || height == 144;
    if (width == 352 || width == 360)
        return height == 240 || height == 288;
    if (width == 704 || width == 720)
        return height == 240 || height == 288 || height == 480 || height == 576;
    return false;
}

int AudioBlockIndex(std::uint32_t audioMask, int channel)
{
    if (channel < 0 || channel > 15)
        return -1;
    // Counts mask bits below the channel's bit: mask 0b1011 with channel 3 keeps 0b011, giving
    // index 2; channel 0 always gives 0.
    const std::uint32_t below = audioMask & ((1u << channel) - 1u);
    return std::popcount(below);
}

void CopyBoundedText(char* dst, std::size_t dstSize, const void* src, std::size_t n)
{
    // With no room at all nothing is written, not even a terminator.
    if (dstSize == 0)
        return;
    const char* s = static_cast<const char*>(src);
    std::size_t len = 0;
    // At most dstSize-1 bytes, stopping early at a zero byte; copying a full 32-byte title into 32
    // bytes keeps 31 characters and a zero.
    const std::size_t max = n < dstSize - 1 ? n : dstSize - 1;
    while (len < max && s[len] != '\0')
        ++len;
    std::memcpy(dst, s, len);
    // Zero-fills the rest of dst, so bytes after the text never keep old contents.
    std::memset(dst + len, 0, dstSize - len);
}
