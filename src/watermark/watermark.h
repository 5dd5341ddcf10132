// The watermark verifier: parses the H.264 access units of recorded frames
// (CAVLC only, nothing reconstructed) and counts the macroblocks whose carrier
// coefficient parity disagrees with the key word.
//
// Use (one instance per channel, all calls from one thread):
//   void* handle = nullptr;
//   h264_wk_entry(0, nullptr, &handle);            // open; handle stays null on failure
//   ... per frame: prime WatermarkContext and WkDecodeParams, then
//   h264_wk_entry(1, handle, &params);             // check one access unit
//   read ctx.mismatch_count (0: verified, otherwise tampered), then release
//   ctx.mismatch_bitmap, ctx.hash_group and ctx.mb_marks with free_wk().
//   h264_wk_entry(2, handle, nullptr);             // close
#pragma once

#include <cstddef>
#include <cstdint>

#include "watermark/wk_key.h"

struct WatermarkContext {
    int32_t enabled;
    int32_t result;
    uint32_t key_word;
    int32_t intra_option;
    int32_t key_word_count;
    int32_t key_index;
    int32_t bit_index;
    int32_t expected_bit;
    int32_t slice_period;
    int32_t slice_count;
    int32_t slice_selected;
    uint32_t hash_register;
    int32_t carrier_block;
    int32_t coef_selector;
    int32_t coef_column;
    int32_t coef_row;
    int32_t bitmap_words;
    int32_t bitmap_word_index;
    int32_t bitmap_bit_index;
    int32_t carrier_seen;
    uint32_t* mismatch_bitmap;
    int32_t frame_ready;
    int32_t group_fill;
    int32_t* hash_group;
    int32_t intra_flag;
    int32_t mismatch_count;
    uint8_t* mb_marks;
    uint8_t block_is_carrier;
    int32_t nal_type;
    int32_t start_code_length;
    int32_t slice_type;
    int32_t slice_index;
    int32_t mb_number;
};

struct WkDecodeParams {
    int32_t result;
    int32_t size;
    int32_t width;
    int32_t height;
    const uint8_t* data;
    void* output;
    WatermarkContext* context;
};

// Modes of h264_wk_entry.
enum { WK_MODE_OPEN = 0, WK_MODE_DECODE = 1, WK_MODE_CLOSE = 2 };

// The verifier's only entry: mode 0 open (arg: void** receiving the handle),
// 1 check one access unit (arg: WkDecodeParams*), 2 close (handle).
void h264_wk_entry(int mode, void* handle, void* arg);

// The three operations behind it.
void h264_wk_open(void** handle);
void h264_wk_decode(void* handle, WkDecodeParams* params);
void h264_wk_close(void* handle);

// Memory routines of the verifier; the per-frame buffers it leaves in the
// WatermarkContext are released with free_wk.
void* malloc_wk(size_t size);
void* mallocz_wk(size_t size);
void* realloc_wk(void* ptr, size_t size);
void free_wk(void* ptr);
void freep_wk(void* pptr);
void* fast_realloc_wk(void* ptr, unsigned int* size, size_t min_size);
