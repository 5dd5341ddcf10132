// The watermark logic proper and the verifier's entry point.
#include <cstring>

#include "watermark/wk_internal.h"

namespace {

// Behind each opaque handle: the codec context, whose priv_data is the parser context, and the
// frame passed to decode_video_wk.
struct WkInstance {
    WkCodecContext* avctx;
    WkFrame* frame;
};

// Bits 24-27 of the hash register pick the carrier luma block, and bits 8-9 index kWkCoefPositions
// for the coefficient's column and row; a register of 0x0B000200 gives block 11 at position (1,
// 1).
void derive_carrier(WatermarkContext* wk)
{
    wk->carrier_block = wk_key_carrier_block(wk->hash_register);
    wk->coef_selector = wk_key_coef_selector(wk->hash_register);
    wk->coef_column = kWkCoefPositions[wk->coef_selector].column;
    wk->coef_row = kWkCoefPositions[wk->coef_selector].row;
}

}  // namespace

// Seeding the hash register with the key word makes the first carrier come from the key itself;
// bit_index 31 tests the key's top bit first, and group_fill 3 marks an empty hash group.
void wk_init_frame(WatermarkContext* wk)
{
    wk->intra_flag = wk->intra_option ? 1 : 0;
    wk->result = 0;
    wk->key_index = 0;
    wk->bit_index = 31;
    wk->expected_bit = 0;
    wk->key_word_count = 1;
    wk->slice_count = 0;
    wk->slice_selected = 1;
    wk->hash_register = wk->key_word;
    derive_carrier(wk);
    wk->bitmap_word_index = 0;
    wk->bitmap_bit_index = 31;
    wk->carrier_seen = 0;
    wk->frame_ready = 1;
    wk->group_fill = 3;
}

// Selects the slice with index 1 and then one slice in every slice_period. With period 3, a
// selected slice sets the count to 1, the next two unselected ones raise it to 3, and the one
// after finds 3 % 3 == 0.
void wk_select_slice(WatermarkContext* wk)
{
    // A period below 1 counts as 1, which selects every slice and avoids a modulo by zero.
    const int period = wk->slice_period > 0 ? wk->slice_period : 1;
    if (wk->slice_index == 1 || wk->slice_count % period == 0) {
        wk->slice_selected = 1;
        wk->slice_count = 1;
    } else {
        wk->slice_selected = 0;
        wk->slice_count++;
    }
}

void wk_set_hash(WatermarkContext* wk, uint32_t value)
{
    wk->hash_register = value;
}

// Past the slice with index 0, the stream hash so far becomes the key word, so a later slice's
// expected bits and carrier position depend on the bytes hashed before it.
void wk_reload_slice(WatermarkContext* wk)
{
    if (wk->slice_index != 0) {
        wk->key_word = wk->hash_register;
        wk->key_index = 0;
        wk->bit_index = 31;
        derive_carrier(wk);
    }
    // The bitmap is cleared and its position restarts on every call, whatever the slice index.
    if (wk->mismatch_bitmap && wk->bitmap_words > 0)
        std::memset(wk->mismatch_bitmap, 0, sizeof(uint32_t) * static_cast<size_t>(wk->bitmap_words));
    wk->bitmap_word_index = 0;
    wk->bitmap_bit_index = 31;
    wk->carrier_seen = 0;
}

// expected_bit is key_word's bit at bit_index, which counts from 31 down to 0 and wraps. Key
// 0x80000000 expects 1 and then 0 for the next 31 macroblocks.
void wk_next_bit(WatermarkContext* wk, int mb_number)
{
    wk->mb_number = mb_number;
    wk->expected_bit = static_cast<int>((wk->key_word >> (wk->bit_index & 31)) & 1u);
    if (wk->bit_index <= 0) {
        wk->bit_index = 31;
        wk->key_index = wk->key_word_count > 1 ? (wk->key_index + 1) % wk->key_word_count : 0;
    } else {
        wk->bit_index--;
    }
    // The bitmap position moves only for non-zero macroblock numbers, so macroblock 0 lands on bit
    // 31 of word 0.
    if (mb_number != 0) {
        if (wk->bitmap_bit_index <= 0) {
            wk->bitmap_bit_index = 31;
            wk->bitmap_word_index++;
        } else {
            wk->bitmap_bit_index--;
        }
    }
    wk->carrier_seen = 0;
}

void wk_record_mismatch(WatermarkContext* wk, int mb_count)
{
    // The bitmap bit and the macroblock mark are set only when they fall inside their buffers, but
    // mismatch_count grows on every call.
    if (wk->mismatch_bitmap && wk->bitmap_word_index >= 0 && wk->bitmap_word_index < wk->bitmap_words)
        wk->mismatch_bitmap[wk->bitmap_word_index] |= 1u << (wk->bitmap_bit_index & 31);
    wk->mismatch_count++;
    if (wk->mb_marks && wk->mb_number >= 0 && wk->mb_number < mb_count)
        wk->mb_marks[wk->mb_number] = 1;
}

// One step of the hash on a group word (its four bytes in stream order).
static inline uint32_t wk_hash_word(uint32_t reg, uint32_t word)
{
    // Bits 11-15 of the register choose which word bit is shifted in. An old top bit of 1 folds in
    // the polynomial, and the mask 0u - (reg >> 31) is either all ones or zero, so no branch is
    // needed.
    const int n = static_cast<int>((reg >> kWkHashSelectShift) & 31u);
    const uint32_t next = (reg << 1) | ((word >> n) & 1u);
    return next ^ (kWkHashPolynomial & (0u - (reg >> 31)));
}

void wk_hash_step(WatermarkContext* wk)
{
    const int32_t* g = wk->hash_group;
    const uint32_t word = (uint32_t(g[3] & 255) << 24) | (uint32_t(g[2] & 255) << 16) |
                          (uint32_t(g[1] & 255) << 8) | uint32_t(g[0] & 255);
    wk->hash_register = wk_hash_word(wk->hash_register, word);
}

// Bytes fill hash_group from index 3 downward; storing index 0 completes the group, which is then
// hashed, and the fill restarts at 3.
static inline void wk_hash_byte(WatermarkContext* wk, int byte)
{
    wk->hash_group[wk->group_fill & 3] = byte;
    if (wk->group_fill <= 0) {
        wk_hash_step(wk);
        wk->group_fill = 3;
    } else {
        wk->group_fill--;
    }
}

// Feeds bytes; whole groups that start on a group boundary are hashed
// straight from the unit, and the group buffer is left holding the bytes
// of the last group as byte-wise feeding would.
static void wk_hash_bytes(WatermarkContext* wk, const uint8_t* p, int length)
{
    int i = 0;
    while (i < length && wk->group_fill != 3)
        wk_hash_byte(wk, p[i++]);
    if (length - i >= 4) {
        // The step's bit choice comes from register bits that the previous
        // step only shifted up and folded with the polynomial, never from the
        // bit it took in; working it out from the previous register keeps it
        // off the step-to-step chain.
        static_assert(kWkHashSelectShift >= 1, "the bit taken in lies below the choice field");
        uint32_t reg = wk->hash_register;
        uint32_t select = (reg >> kWkHashSelectShift) & 31u;
        uint32_t word = 0;
        const auto step = [&](const uint8_t* at) {
            std::memcpy(&word, at, 4);
            word = __builtin_bswap32(word);  // the four bytes in stream order
            const uint32_t fold = kWkHashPolynomial & static_cast<uint32_t>(static_cast<int32_t>(reg) >> 31);
            // Register bits 10-14 shift up into the choice field, and the fold XORs the
            // polynomial's bits 11-15 over them, so the next choice comes from the old register
            // alone.
            const uint32_t next_select = ((reg >> (kWkHashSelectShift - 1)) ^ (fold >> kWkHashSelectShift)) & 31u;
            reg = ((reg << 1) | ((word >> select) & 1u)) ^ fold;
            select = next_select;
        };
        for (; length - i >= 16; i += 16) {  // four steps to a test of the length
            step(p + i);
            step(p + i + 4);
            step(p + i + 8);
            step(p + i + 12);
        }
        for (; length - i >= 4; i += 4)
            step(p + i);
        wk->hash_register = reg;
        wk->hash_group[3] = static_cast<int32_t>(word >> 24);
        wk->hash_group[2] = static_cast<int32_t>((word >> 16) & 255);
        wk->hash_group[1] = static_cast<int32_t>((word >> 8) & 255);
        wk->hash_group[0] = static_cast<int32_t>(word & 255);
    }
    for (; i < length; ++i)
        wk_hash_byte(wk, p[i]);
}

// Non-slice units, and the index-0 slice of a type-5 unit, feed their start code after any pending
// group bytes; other slices start a fresh group with it.
void wk_hash_nal(WatermarkContext* wk, const uint8_t* nal, int length, int is_slice)
{
    if (!wk->hash_group)
        return;
    const bool continues = !is_slice || (wk->nal_type == 5 && wk->slice_index == 0);
    if (continues) {
        if (wk->start_code_length == 4)
            wk_hash_byte(wk, 0);
        wk_hash_byte(wk, 0);
        wk_hash_byte(wk, 0);
        wk_hash_byte(wk, 1);
    } else if (wk->start_code_length == 4) {
        wk->hash_group[3] = 0;
        wk->hash_group[2] = 0;
        wk->hash_group[1] = 0;
        wk->hash_group[0] = 1;
        wk_hash_step(wk);
        wk->group_fill = 3;
    } else {
        wk->hash_group[3] = 0;
        wk->hash_group[2] = 0;
        wk->hash_group[1] = 1;
        wk->group_fill = 0;
    }
    wk_hash_bytes(wk, nal, length);
    // A slice is padded with zeros to a group boundary. A six-byte slice after a three-byte start
    // code leaves one byte in the group and takes three zeros.
    if (is_slice && wk->group_fill != 3) {
        while (wk->group_fill != 3)
            wk_hash_byte(wk, 0);
    }
}

// End-of-macroblock test: an absent or zero carrier stands for bit 0.
void wk_end_of_macroblock(WkParserContext* h)
{
    WatermarkContext* wk = h->wk;
    if (!wk || !wk->enabled || !wk->slice_selected)
        return;
    h->wk_mbs_tested++;
    // No carrier level was read, so the macroblock counts as bit 0 and only an expected 1 is a
    // mismatch. The flag stops a repeat test from recording it again until wk_next_bit clears it.
    if (!wk->carrier_seen) {
        wk->carrier_seen = 1;
        if (wk->expected_bit == 1)
            wk_record_mismatch(wk, h->mb_num);
    }
}

// ---- entry -----------------------------------------------------------------

WkParserContext* wk_parser_context(void* handle)
{
    return handle ? static_cast<WkInstance*>(handle)->avctx->priv_data : nullptr;
}

// *handle is written only when all allocations and open_codec_wk succeed; otherwise the three
// allocations are released.
void h264_wk_open(void** handle)
{
    if (!handle)
        return;
    auto* inst = static_cast<WkInstance*>(mallocz_wk(sizeof(WkInstance)));
    if (!inst)
        return;
    inst->avctx = alloc_codec_context_wk();
    inst->frame = alloc_frame_wk();
    if (!inst->avctx || !inst->frame || open_codec_wk(inst->avctx, &h264_wk_decoder) < 0) {
        free_wk(inst->avctx);
        free_wk(inst->frame);
        free_wk(inst);
        return;
    }
    init_block_ops_wk(&inst->avctx->priv_data->ops, inst->avctx);
    *handle = inst;
}

// avctx->wk is rebound to the caller's context on every call. params->result reports only decode
// failure, and any watermark verdict is kept in that context.
void h264_wk_decode(void* handle, WkDecodeParams* params)
{
    if (!handle || !params)
        return;
    auto* inst = static_cast<WkInstance*>(handle);
    WatermarkContext* wk = params->context;
    inst->avctx->wk = wk;
    if (params->size <= 0 || !params->data) {
        // Nothing to check is not a pass.
        if (wk && wk->enabled) {
            wk->mismatch_count = 1;
            wk->result = -1;
        }
        params->result = -1;
        return;
    }
    int got_picture = 0;
    const int r = decode_video_wk(inst->avctx, inst->frame, &got_picture, params->data, params->size);
    params->result = r < 0 ? -1 : 0;
}

void h264_wk_close(void* handle)
{
    if (!handle)
        return;
    auto* inst = static_cast<WkInstance*>(handle);
    // The VLC tables are freed through the parser context before close_codec_wk runs; the codec
    // context, frame and instance are freed after it.
    if (inst->avctx->priv_data)
        free_vlc_tables_wk(inst->avctx->priv_data);
    close_codec_wk(inst->avctx);
    free_wk(inst->avctx);
    free_wk(inst->frame);
    free_wk(inst);
}

// For WK_MODE_OPEN, arg receives the new handle and handle is ignored; for WK_MODE_DECODE, arg is
// the WkDecodeParams; other modes do nothing.
void h264_wk_entry(int mode, void* handle, void* arg)
{
    switch (mode) {
    case WK_MODE_OPEN:
        h264_wk_open(static_cast<void**>(arg));
        break;
    case WK_MODE_DECODE:
        h264_wk_decode(handle, static_cast<WkDecodeParams*>(arg));
        break;
    case WK_MODE_CLOSE:
        h264_wk_close(handle);
        break;
    default:
        break;
    }
}
