// Shared helpers of the watermark tests.
#pragma once

#include <cstdint>
#include <vector>

#include "watermark/watermark.h"
#include "watermark/wk_internal.h"

namespace wktest {

// One verifier instance driven the way the local playback drives it.
class Verifier {
public:
    // Opens a handle through the entry point. handle_ stays null if the open fails, which open()
    // reports.
    Verifier() { h264_wk_entry(WK_MODE_OPEN, nullptr, &handle_); }
    // Closes only a handle that was opened.
    ~Verifier()
    {
        if (handle_)
            h264_wk_entry(WK_MODE_CLOSE, handle_, nullptr);
    }
    // Copying is disabled so that one handle is never closed twice.
    Verifier(const Verifier&) = delete;
    Verifier& operator=(const Verifier&) = delete;

    bool open() const { return handle_ != nullptr; }

    // Checks one access unit; returns the mismatch count.
    int check(const std::vector<uint8_t>& au, uint32_t key = kWkKeyWord)
    {
        // Every check resets the context and clears the output pointers, so only buffers allocated
        // by this decode call are seen and freed.
        ctx_.enabled = 1;
        ctx_.key_word = key;
        ctx_.slice_period = 1;
        ctx_.intra_option = 1;
        ctx_.frame_ready = 0;
        ctx_.mismatch_bitmap = nullptr;
        ctx_.hash_group = nullptr;
        ctx_.mb_marks = nullptr;
        params_ = WkDecodeParams{};
        params_.size = static_cast<int32_t>(au.size());
        params_.data = au.empty() ? nullptr : au.data();
        params_.context = &ctx_;
        h264_wk_entry(WK_MODE_DECODE, handle_, &params_);
        marks_.clear();
        // The marks are copied, mb_num entries from the parser context, before the buffer is
        // freed.
        if (ctx_.mb_marks)
            marks_.assign(ctx_.mb_marks, ctx_.mb_marks + wk_parser_context(handle_)->mb_num);
        // Frees the buffers the decode call set and nulls the pointers, so the next check starts
        // clean.
        free_wk(ctx_.mismatch_bitmap);
        free_wk(ctx_.hash_group);
        free_wk(ctx_.mb_marks);
        ctx_.mismatch_bitmap = nullptr;
        ctx_.hash_group = nullptr;
        ctx_.mb_marks = nullptr;
        return ctx_.mismatch_count;
    }

    const WatermarkContext& context() const { return ctx_; }
    // Per-macroblock marks of the last check (1: mismatch), raster order.
    const std::vector<uint8_t>& marks() const { return marks_; }
    const WkDecodeParams& params() const { return params_; }
    void* handle() const { return handle_; }

private:
    void* handle_ = nullptr;
    WatermarkContext ctx_{};
    WkDecodeParams params_{};
    std::vector<uint8_t> marks_;
};

}  // namespace wktest
