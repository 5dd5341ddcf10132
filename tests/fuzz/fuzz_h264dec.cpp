// The decoder library's three entry points on access units as a recorder (or
// a damaged download) might send them. Whatever the stream declares, a picture
// is written only when it fits the display's buffer, and nothing is written
// beyond the picture the library reports.
//
// Input: a setup byte (bit 0: RGB24 instead of planar YUV; bit 1: announce a
// picture size in the context, taken from the next four bytes; bit 2: call once
// before Init, which must ask for a reset), then access units of
// [length, 16-bit][bytes].
#include "FuzzTarget.h"

#include "h264dec/H264Dec.h"

extern "C" {
#include <libavutil/log.h>
}

#include <memory>

extern "C" {
int PT_H264dec_Init(void* context);
void PT_H264dec_Uninit(void* context);
int PT_H264dec_GetOneFrame(void* context, const unsigned char* data, int length, unsigned char* output);
}

namespace {

constexpr std::uint8_t kUntouched = 0xA5;

std::uint32_t Word(const std::uint32_t* context, int index)
{
    return context[index];
}

// Bytes of the picture the library reports having written.
std::size_t PictureBytes(int width, int height, bool rgb)
{
    const std::size_t pixels = std::size_t(width) * std::size_t(height);
    return rgb ? pixels * 3 : pixels * 3 / 2;
}

bool UntouchedFrom(const std::uint8_t* out, std::size_t from)
{
    static const std::vector<std::uint8_t> untouched(H264DEC_OUTPUT_BYTES, kUntouched);
    return from >= H264DEC_OUTPUT_BYTES
           || std::memcmp(out + from, untouched.data(), H264DEC_OUTPUT_BYTES - from) == 0;
}

} // namespace

KELM_FUZZ_TARGET(h264dec)
{
    // The display's buffer, exactly as large as the library may write.
    static const std::unique_ptr<std::uint8_t[]> output(new std::uint8_t[H264DEC_OUTPUT_BYTES]);
    // The decoder's complaints about broken streams are expected here.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const bool rgb = setup & 1;

    std::uint32_t context[H264DEC_CONTEXT_WORDS] = {};
    context[H264DEC_WORD_SETTING] = 1;
    context[H264DEC_WORD_FORMAT] = rgb ? H264DEC_FORMAT_RGB24 : H264DEC_FORMAT_YUV420;
    if (setup & 2) {
        context[H264DEC_WORD_EXPECT_WIDTH] = in.U16();
        context[H264DEC_WORD_EXPECT_HEIGHT] = in.U16();
    }
    const std::uint32_t expectW = context[H264DEC_WORD_EXPECT_WIDTH];
    const std::uint32_t expectH = context[H264DEC_WORD_EXPECT_HEIGHT];

    if (setup & 4) {
        const unsigned char byte = 0;
        FUZZ_CHECK(PT_H264dec_GetOneFrame(context, &byte, 1, output.get()) == H264DEC_RESET);
    }
    FUZZ_CHECK(PT_H264dec_Init(context) == 0);
    FUZZ_CHECK(Word(context, H264DEC_WORD_IN_USE) != 0);

    while (in.Left() > 0) {
        const std::vector<std::uint8_t> unit = in.Bytes(in.U16());
        std::memset(output.get(), kUntouched, H264DEC_OUTPUT_BYTES);
        const int result = PT_H264dec_GetOneFrame(context, unit.data(), int(unit.size()), output.get());
        switch (result) {
        case H264DEC_PICTURE: {
            const int w = int(Word(context, H264DEC_WORD_LAST_WIDTH));
            const int h = int(Word(context, H264DEC_WORD_LAST_HEIGHT));
            FUZZ_CHECK(w > 0 && h > 0 && w <= H264DEC_MAX_WIDTH && h <= H264DEC_MAX_HEIGHT);
            FUZZ_CHECK(w % 2 == 0 && h % 2 == 0);
            FUZZ_CHECK(expectW == 0 || std::uint32_t(w) == expectW);
            FUZZ_CHECK(expectH == 0 || std::uint32_t(h) == expectH);
            if (w > 0 && h > 0 && w <= H264DEC_MAX_WIDTH && h <= H264DEC_MAX_HEIGHT)
                FUZZ_CHECK(UntouchedFrom(output.get(), PictureBytes(w, h, rgb)));
            break;
        }
        case H264DEC_NO_PICTURE:
        case H264DEC_REFUSED:
        case H264DEC_DECODE_ERROR:
        case H264DEC_BAD_CALL: // an empty unit
            FUZZ_CHECK(result != H264DEC_BAD_CALL || unit.empty());
            FUZZ_CHECK(UntouchedFrom(output.get(), 0));
            break;
        default:
            fuzz::Fail(__FILE__, __LINE__, "a result the library does not give");
        }
    }
    PT_H264dec_Uninit(context);
    FUZZ_CHECK(Word(context, H264DEC_WORD_IN_USE) == 0);
}
