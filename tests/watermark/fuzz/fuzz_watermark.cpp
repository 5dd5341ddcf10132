// libFuzzer target: the verifier's entry point on arbitrary bytes. The first
// byte chooses how many access units the input is split into, so state that
// lives across calls (parameter sets, the working picture, size changes) is
// exercised too.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include "watermark/watermark.h"

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The verifier prints a line per NAL unit.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const int parts = 1 + data[0] % 4;
    ++data;
    --size;
    void* handle = nullptr;
    h264_wk_entry(WK_MODE_OPEN, nullptr, &handle);
    if (!handle)
        return 0;
    const size_t step = size / static_cast<size_t>(parts) + 1;
    for (size_t at = 0; at < size; at += step) {
        const size_t n = at + step > size ? size - at : step;
        WatermarkContext ctx{};
        ctx.enabled = 1;
        ctx.key_word = kWkKeyWord;
        ctx.slice_period = 1;
        ctx.intra_option = 1;
        WkDecodeParams params{};
        params.size = static_cast<int32_t>(n);
        params.data = data + at;
        params.context = &ctx;
        h264_wk_entry(WK_MODE_DECODE, handle, &params);
        free_wk(ctx.mismatch_bitmap);
        free_wk(ctx.hash_group);
        free_wk(ctx.mb_marks);
    }
    h264_wk_entry(WK_MODE_CLOSE, handle, nullptr);
    return 0;
}
