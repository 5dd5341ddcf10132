// The decoder library's three entry points on access units as a recorder (or
// a damaged download) might send them. Whatever the stream declares, a picture
// is written only when it fits the display's buffer, and nothing is written
// beyond the picture the library reports.
//
// The decoder is opened once for the run, as a channel's decoder stays open
// for a whole live view (opening one costs far more than most inputs): an input
// goes on from whatever the inputs before it left in the decoder, with its own
// output format and announced size.
//
// Input: a setup byte (bit 0: RGB24 instead of planar YUV; bit 1: announce a
// picture size in the context, taken from the next four bytes; bit 2: a call
// on a context that was never opened, which must ask for a reset), then access
// units of [length, 16-bit][bytes].
#include "FuzzTarget.h"

#include "h264dec/H264Dec.h"

extern "C" {
#include <libavutil/log.h>
}

#include <algorithm>
#include <memory>
#include <vector>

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

// Whether n bytes are all the untouched pattern. Run over most of the buffer
// after every picture, so a plain word loop: not traced for coverage, whose
// call at every step cost more than the reading, nor checked by the sanitizer
// (it reads only inside the buffer it is given).
#if defined(__clang__)
#define KELM_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined", "coverage")))
#else
#define KELM_PLAIN_LOOP __attribute__((no_sanitize("address", "undefined")))
#endif
KELM_PLAIN_LOOP bool AllUntouched(const std::uint8_t* p, std::size_t n)
{
    constexpr std::uint64_t kWord = 0x0101010101010101ull * kUntouched;
    std::uint64_t diff = 0;
    std::size_t i = 0;
    for (; i + 8 <= n; i += 8) {
        std::uint64_t w;
        std::memcpy(&w, p + i, 8);
        diff |= w ^ kWord;
    }
    for (; i < n; ++i)
        diff |= p[i] ^ kUntouched;
    return diff == 0;
}

// The display's buffer, exactly as large as the library may write. Only what
// a picture wrote is put back to the untouched pattern before the next call,
// and the rest of the buffer is compared after every picture and at the end
// of each input: a write where none belongs is still found, without going
// over the whole buffer at every call.
class Output {
public:
    Output() : m_bytes(new std::uint8_t[H264DEC_OUTPUT_BYTES]) { std::memset(m_bytes.get(), kUntouched, H264DEC_OUTPUT_BYTES); }
    std::uint8_t* Get() { return m_bytes.get(); }
    // Before a call: the last picture is wiped.
    void Clean()
    {
        std::memset(m_bytes.get(), kUntouched, m_dirty);
        m_dirty = 0;
    }
    // After a picture of `written` bytes, or (0) at the end of an input: the
    // rest is untouched.
    bool UntouchedFrom(std::size_t written)
    {
        const std::size_t from = std::max(written, m_dirty);
        m_dirty = std::max(m_dirty, std::min(written, std::size_t(H264DEC_OUTPUT_BYTES)));
        return from >= H264DEC_OUTPUT_BYTES || AllUntouched(m_bytes.get() + from, H264DEC_OUTPUT_BYTES - from);
    }

private:
    const std::unique_ptr<std::uint8_t[]> m_bytes;
    std::size_t m_dirty = 0; // bytes from the start a picture wrote since the last Clean
};

// The run's decoder.
std::uint32_t* Decoder()
{
    static std::uint32_t context[H264DEC_CONTEXT_WORDS] = {};
    static const bool opened = [] {
        context[H264DEC_WORD_SETTING] = 1;
        FUZZ_CHECK(PT_H264dec_Init(context) == 0);
        FUZZ_CHECK(Word(context, H264DEC_WORD_IN_USE) != 0);
        // Closed and opened again once, as a size change does.
        PT_H264dec_Uninit(context);
        FUZZ_CHECK(Word(context, H264DEC_WORD_IN_USE) == 0);
        return PT_H264dec_Init(context) == 0;
    }();
    FUZZ_CHECK(opened);
    return context;
}

} // namespace

KELM_FUZZ_TARGET(h264dec)
{
    static Output output;
    // The decoder's complaints about broken streams are expected here.
    static const bool quiet = (av_log_set_level(AV_LOG_QUIET), true);
    (void)quiet;
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const bool rgb = setup & 1;

    std::uint32_t* context = Decoder();
    context[H264DEC_WORD_FORMAT] = rgb ? H264DEC_FORMAT_RGB24 : H264DEC_FORMAT_YUV420;
    context[H264DEC_WORD_EXPECT_WIDTH] = 0;
    context[H264DEC_WORD_EXPECT_HEIGHT] = 0;
    if (setup & 2) {
        context[H264DEC_WORD_EXPECT_WIDTH] = in.U16();
        context[H264DEC_WORD_EXPECT_HEIGHT] = in.U16();
    }
    const std::uint32_t expectW = context[H264DEC_WORD_EXPECT_WIDTH];
    const std::uint32_t expectH = context[H264DEC_WORD_EXPECT_HEIGHT];

    if (setup & 4) {
        std::uint32_t unopened[H264DEC_CONTEXT_WORDS] = {};
        unopened[H264DEC_WORD_SETTING] = 1;
        const unsigned char byte = 0;
        FUZZ_CHECK(PT_H264dec_GetOneFrame(unopened, &byte, 1, output.Get()) == H264DEC_RESET);
    }

    while (in.Left() > 0) {
        const std::vector<std::uint8_t> unit = in.Bytes(in.U16());
        output.Clean();
        const int result = PT_H264dec_GetOneFrame(context, unit.data(), int(unit.size()), output.Get());
        switch (result) {
        case H264DEC_PICTURE: {
            const int w = int(Word(context, H264DEC_WORD_LAST_WIDTH));
            const int h = int(Word(context, H264DEC_WORD_LAST_HEIGHT));
            FUZZ_CHECK(w > 0 && h > 0 && w <= H264DEC_MAX_WIDTH && h <= H264DEC_MAX_HEIGHT);
            FUZZ_CHECK(w % 2 == 0 && h % 2 == 0);
            FUZZ_CHECK(expectW == 0 || std::uint32_t(w) == expectW);
            FUZZ_CHECK(expectH == 0 || std::uint32_t(h) == expectH);
            if (w > 0 && h > 0 && w <= H264DEC_MAX_WIDTH && h <= H264DEC_MAX_HEIGHT)
                FUZZ_CHECK(output.UntouchedFrom(PictureBytes(w, h, rgb)));
            else
                FUZZ_CHECK(output.UntouchedFrom(H264DEC_OUTPUT_BYTES)); // the whole buffer counts as written
            break;
        }
        case H264DEC_NO_PICTURE:
        case H264DEC_REFUSED:
        case H264DEC_DECODE_ERROR:
        case H264DEC_BAD_CALL: // an empty unit
            // Nothing written: checked with the rest of the buffer after the
            // next picture or at the end of the input.
            FUZZ_CHECK(result != H264DEC_BAD_CALL || unit.empty());
            break;
        default:
            fuzz::Fail(__FILE__, __LINE__, "a result the library does not give");
        }
    }
    FUZZ_CHECK(output.UntouchedFrom(0));
}
