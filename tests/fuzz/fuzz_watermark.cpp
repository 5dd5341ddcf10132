// The watermark verifier's entry point on recorded frames as a damaged or
// forged download might hold them, several frames per instance so that what
// lives from call to call (parameter sets, the working picture, a change of
// picture size) is exercised too. The verifier never hands out a picture,
// never reports a negative count, and never passes a frame it had nothing to
// check in.
//
// Input: a setup byte (bits 0-1: slice period less one; bit 2: a key word
// follows in the next four bytes instead of the recorder's; bit 3: every
// second frame is parsed with the check switched off), then frames of
// [length, 16-bit][bytes]; the length 0xFFFF closes the instance and opens
// a new one instead.
#include "FuzzTarget.h"

#include "watermark/watermark.h"

#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr std::int32_t kUntouched = 0x5A5A5A5A;
constexpr std::uint16_t kReopen = 0xFFFF;

// The verifier writes a line per NAL unit to standard output; while a target
// runs it goes nowhere.
class QuietStdout {
public:
    QuietStdout()
    {
        std::fflush(stdout);
        m_saved = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~QuietStdout()
    {
        std::fflush(stdout);
        if (m_saved >= 0) {
            dup2(m_saved, STDOUT_FILENO);
            close(m_saved);
        }
    }
    QuietStdout(const QuietStdout&) = delete;
    QuietStdout& operator=(const QuietStdout&) = delete;

private:
    int m_saved = -1;
};

void* Open()
{
    void* handle = nullptr;
    h264_wk_entry(WK_MODE_OPEN, nullptr, &handle);
    FUZZ_CHECK(handle != nullptr);
    return handle;
}

} // namespace

KELM_FUZZ_TARGET(watermark)
{
    const QuietStdout quiet;
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const std::int32_t period = 1 + (setup & 3);
    const std::uint32_t key = (setup & 4) ? in.U32() : kWkKeyWord;
    const bool alternate = setup & 8;

    void* handle = Open();
    for (int frame = 0; in.Left() > 0 && handle; ++frame) {
        const std::uint16_t length = in.U16();
        if (length == kReopen) {
            h264_wk_entry(WK_MODE_CLOSE, handle, nullptr);
            handle = Open();
            continue;
        }
        const std::vector<std::uint8_t> au = in.Bytes(length);
        // Primed the way the local playback primes it before every frame.
        WatermarkContext ctx{};
        ctx.enabled = alternate && (frame & 1) ? 0 : 1;
        ctx.key_word = key;
        ctx.slice_period = period;
        ctx.intra_option = 1;
        std::int32_t output[4] = {kUntouched, kUntouched, kUntouched, kUntouched};
        WkDecodeParams params{};
        params.size = static_cast<std::int32_t>(au.size());
        params.width = kUntouched;
        params.height = kUntouched;
        params.data = au.empty() ? nullptr : au.data();
        params.output = output;
        params.context = &ctx;
        h264_wk_entry(WK_MODE_DECODE, handle, &params);

        FUZZ_CHECK(params.result == 0 || params.result == -1);
        FUZZ_CHECK(params.width == kUntouched && params.height == kUntouched);
        for (std::int32_t word : output)
            FUZZ_CHECK(word == kUntouched);
        if (ctx.enabled) {
            FUZZ_CHECK(ctx.mismatch_count >= 0);
            FUZZ_CHECK(ctx.result == (ctx.mismatch_count ? -1 : 0));
            if (au.empty())
                FUZZ_CHECK(ctx.mismatch_count > 0);
        }
        free_wk(ctx.mismatch_bitmap);
        free_wk(ctx.hash_group);
        free_wk(ctx.mb_marks);
    }
    if (handle)
        h264_wk_entry(WK_MODE_CLOSE, handle, nullptr);
}
