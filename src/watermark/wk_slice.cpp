// Slice header, reference list modification, explicit weights and marking.
#include <algorithm>
#include <cstring>

#include "watermark/wk_internal.h"

namespace {

constexpr int kSliceTypeCode[5] = {FF_P_TYPE, FF_B_TYPE, FF_I_TYPE, FF_SP_TYPE, FF_SI_TYPE};

// Order counts of clause 8.2.1 for the working picture. The values carried
// from picture to picture are never updated here; nothing reads the result.
void derive_poc(WkParserContext* h)
{
    WkPicture* cur = h->current_picture_ptr;
    if (!cur)
        return;
    const WkSps& sps = h->sps;
    int64_t field_poc[2] = {0, 0};
    if (sps.poc_type == 0) {
        const int64_t top = h->poc_lsb;  // prevPicOrderCntMsb and Lsb stay 0
        field_poc[0] = top;
        // A field picture stores only the value of its own parity below, so giving both entries
        // top does no harm.
        field_poc[1] = h->picture_structure == PICT_FRAME ? top + h->delta_poc_bottom : top;
    } else if (sps.poc_type == 1) {
        const int64_t max_frame_num = int64_t(1) << sps.log2_max_frame_num;
        // With an empty cycle, abs_frame_num stays 0, and expected is then at most
        // offset_for_non_ref_pic.
        int64_t abs_frame_num = sps.poc_cycle_length ? h->frame_num : 0;
        if (h->nal_ref_idc == 0 && abs_frame_num > 0)
            abs_frame_num--;
        int64_t expected = 0;
        if (abs_frame_num > 0 && sps.poc_cycle_length > 0) {
            int64_t delta_per_cycle = 0;
            for (int i = 0; i < sps.poc_cycle_length; ++i)
                delta_per_cycle += sps.offset_for_ref_frame[i];
            // Example: cycle length 2, offsets {4, 6} and abs_frame_num 4 give delta_per_cycle 10,
            // cycle 1 and in_cycle 1. expected is then 10 + 4 + 6 = 20.
            const int64_t cycle = (abs_frame_num - 1) / sps.poc_cycle_length;
            const int64_t in_cycle = (abs_frame_num - 1) % sps.poc_cycle_length;
            expected = cycle * delta_per_cycle;
            for (int64_t i = 0; i <= in_cycle; ++i)
                expected += sps.offset_for_ref_frame[i];
        }
        if (h->nal_ref_idc == 0)
            expected += sps.offset_for_non_ref_pic;
        field_poc[0] = expected + h->delta_poc[0];
        field_poc[1] = field_poc[0] + sps.offset_for_top_to_bottom_field;
        if (h->picture_structure == PICT_FRAME)
            field_poc[1] += h->delta_poc[1];
        (void)max_frame_num;
    } else {
        // Example: frame_num 5 gives 10 for a reference picture and 9 for a non-reference picture.
        int64_t poc = 2 * int64_t(h->frame_num);
        if (h->nal_ref_idc == 0)
            poc--;
        field_poc[0] = field_poc[1] = poc;
    }
    // The sums are taken in 64 bits from stream values and can exceed int32, so they are clamped
    // rather than wrapped.
    auto clamp32 = [](int64_t v) { return static_cast<int32_t>(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); };
    // Only the fields the picture contains are written. A bottom field keeps whatever top value
    // cur already holds.
    if (h->picture_structure != PICT_BOTTOM_FIELD)
        cur->field_poc[0] = clamp32(field_poc[0]);
    if (h->picture_structure != PICT_TOP_FIELD)
        cur->field_poc[1] = clamp32(field_poc[1]);
    // For a field picture, the other field's entry is whatever cur already held.
    cur->poc = std::min(cur->field_poc[0], cur->field_poc[1]);
}

// Picture start of step 12. Returns -1 when the picture cannot be started.
int start_working_picture(WkParserContext* h, WkParserContext* h0)
{
    // Decides whether this slice starts a new picture, becomes the second field of the pending
    // one, or keeps the existing working picture. h0 holds that state across slices.
    const bool is_field = h->picture_structure != PICT_FRAME;
    // A working picture exists but no field is pending: keep it and parse
    // into it (a header refused after the start, or a size change).
    if (!h0->first_field && h0->current_picture_ptr && h0->current_slice != 0)
        return 0;
    if (!h0->first_field) {
        if (h0->current_picture_ptr && h0->current_slice == 0 && h0->current_picture_ptr->data[0])
            return 0;  // started by an earlier refused header: keep it
        // first_field is set only when the new picture is a field, which marks it as waiting for
        // its partner.
        h0->first_field = is_field;
    } else {
        WkPicture* cur = h0->current_picture_ptr;
        // A pending field whose picture is gone, has no samples, or is a delayed reference cannot
        // be paired, so a fresh picture starts.
        if (!cur || !cur->data[0] || cur->reference == DELAYED_PIC_REF_WK) {
            h0->current_picture_ptr = nullptr;
            h0->first_field = is_field;
        } else if (!is_field || h->picture_structure == h0->prev_picture_structure) {
            h0->current_picture_ptr = nullptr;
            h0->first_field = is_field;
        } else if (h->nal_ref_idc && cur->reference && cur->frame_num != h->frame_num) {
            h0->current_picture_ptr = nullptr;
            h0->first_field = 1;
        } else {
            h0->first_field = 0;  // second field of the pair
        }
    }
    // Frames and first fields need their own buffer. A second field goes into the picture its
    // first field started.
    if (!is_field || h0->first_field) {
        if (start_picture_wk(h0) < 0) {
            // On failure, first_field is reset so the next field does not try to pair with a
            // picture that never started.
            h0->first_field = 0;
            return -1;
        }
    }
    return 0;
}

}  // namespace

// Parses the slice header fields in bitstream order into h, and keeps picture-level state in h0.
// split_nal_units_wk passes the same context for both. Any refusal returns -1 with the fields read
// so far left in place. current_slice is incremented only when the whole header is accepted.
int decode_slice_header_wk(WkParserContext* h, WkParserContext* h0)
{
    WkBitReader* gb = &h->gb;
    h->droppable = h->nal_ref_idc == 0;

    const unsigned first_mb = read_ue_wk(gb);
    unsigned slice_type = read_ue_wk(gb);
    if (slice_type > 9) {
        log_wk(h, WK_LOG_ERROR, "slice type too large (%d) at %d %d\n", static_cast<int>(slice_type), h->mb_x,
               h->mb_y);
        return -1;
    }
    if (slice_type > 4) {
        slice_type -= 5;
        h->slice_type_fixed = 1;
    } else {
        h->slice_type_fixed = 0;
    }
    h->slice_type = kSliceTypeCode[slice_type];
    h->pict_type = h->slice_type;
    // A B slice needs an earlier reference picture, so one that comes first is refused.
    if (h->slice_type == FF_B_TYPE && !h0->last_picture_ptr) {
        log_wk(h, WK_LOG_ERROR, "B picture before any references, skipping\n");
        return -1;
    }

    const unsigned pps_id = read_ue_wk(gb);
    if (pps_id >= WK_MAX_PPS) {
        log_wk(h, WK_LOG_ERROR, "pps_id out of range\n");
        return -1;
    }
    if (!h0->pps_buffers[pps_id]) {
        log_wk(h, WK_LOG_ERROR, "non existing PPS referenced\n");
        return -1;
    }
    // The PPS and SPS are copied by value. A parameter set that arrives later, or the freeing on a
    // size change below, does not alter this slice's copies.
    h->pps = *h0->pps_buffers[pps_id];
    if (h->pps.sps_id < 0 || h->pps.sps_id >= WK_MAX_SPS || !h0->sps_buffers[h->pps.sps_id]) {
        log_wk(h, WK_LOG_ERROR, "non existing SPS referenced\n");
        return -1;
    }
    h->sps = *h0->sps_buffers[h->pps.sps_id];
    const WkSps& sps = h->sps;
    // Field widths come from the stream; wider than the syntax allows
    // cannot be read and the slice is refused.
    if (sps.log2_max_frame_num < 4 || sps.log2_max_frame_num > 16 ||
        (sps.poc_type == 0 && (sps.log2_max_poc_lsb < 4 || sps.log2_max_poc_lsb > 16)))
        return -1;

    const int mb_width = sps.mb_width;
    // For field-capable streams the map height is doubled. For example, frame_mbs_only 0 and 18
    // map rows give 36 macroblock rows.
    const int mb_height = sps.mb_height * (2 - sps.frame_mbs_only_flag);
    // Example: 68 rows frame-only with crop_bottom 4 gives 1088 - 8 = 1080. Width crops in
    // 2-sample steps of at most 7, and height in 2-row steps (at most 7) or 4-row steps (at most
    // 3).
    const int width = 16 * mb_width - 2 * std::min(sps.crop_right, 7);
    const int height = 16 * mb_height - (sps.frame_mbs_only_flag ? 2 * std::min(sps.crop_bottom, 7)
                                                                  : 4 * std::min(sps.crop_bottom, 3));
    // A size change drops the stores, which clears context_initialized so the block below rebuilds
    // them. free_size_tables_wk also frees every stored SPS and PPS.
    if (h->context_initialized && (width != h->avctx->width || height != h->avctx->height)) {
        free_size_tables_wk(h);
        free_picture_stores_wk(h);
    }
    if (!h->context_initialized) {
        h->width = width;
        h->height = height;
        h->avctx->width = width;
        h->avctx->height = height;
        if (setup_picture_stores_wk(h) < 0)
            return -1;
        h->first_field = 0;
        init_scan_tables_wk(h);
        if (alloc_size_tables_wk(h) < 0) {
            free_picture_stores_wk(h);
            return -1;
        }
    }
    // The stores are laid out for the cropped size; the macroblock grid of
    // the active SPS must match them.
    if (h->mb_width != mb_width || h->mb_height != mb_height)
        return -1;

    h->frame_num = static_cast<int>(read_bits_wk(gb, sps.log2_max_frame_num));
    h->mb_field_decoding_flag = 0;
    h->mb_aff_frame = 0;
    // The previous structure is saved before it is overwritten. start_working_picture compares the
    // two to pair fields.
    h0->prev_picture_structure = h0->picture_structure;
    if (sps.frame_mbs_only_flag) {
        h->picture_structure = PICT_FRAME;
    } else if (read_bit_wk(gb)) {
        h->picture_structure = read_bit_wk(gb) ? PICT_BOTTOM_FIELD : PICT_TOP_FIELD;
    } else {
        h->picture_structure = PICT_FRAME;
        // MBAFF applies only to frame pictures of streams that allow field coding.
        h->mb_aff_frame = sps.mb_aff;
    }
    h->mb_field_decoding_flag = h->picture_structure != PICT_FRAME;

    // Picture handling happens only for the first slice of a picture, or when no working picture
    // exists.
    if (h0->current_slice == 0 || !h0->current_picture_ptr) {
        if (start_working_picture(h, h0) < 0)
            return -1;
    }
    if (h->current_picture_ptr)
        h->current_picture_ptr->frame_num = h->frame_num;

    const bool paired = h->mb_aff_frame || h->picture_structure != PICT_FRAME;
    // A field or MBAFF picture spans two macroblock rows per row address, so twice first_mb must
    // also fit. For example, mb_num 100 with a paired first_mb of 50 is refused.
    if (first_mb >= static_cast<unsigned>(h->mb_num) || (paired && (uint64_t(first_mb) << 1) >= uint64_t(h->mb_num))) {
        log_wk(h, WK_LOG_ERROR, "first_mb_in_slice overflow\n");
        return -1;
    }
    h->first_mb_in_slice = static_cast<int>(first_mb);
    // Example: mb_width 45, first_mb 50, bottom field gives mb_x 5 and mb_y (1 << 1) + 1 = 3.
    h->resync_mb_x = h->mb_x = static_cast<int>(first_mb % static_cast<unsigned>(h->mb_width));
    h->resync_mb_y = h->mb_y = (static_cast<int>(first_mb / static_cast<unsigned>(h->mb_width)) << (paired ? 1 : 0)) +
                               (h->picture_structure == PICT_BOTTOM_FIELD ? 1 : 0);

    // Frames number pictures by frame_num. Fields use 2 * frame_num + 1 over twice the range; for
    // example, log2_max_frame_num 4 gives max_pic_num 32 for fields.
    if (h->picture_structure == PICT_FRAME) {
        h->curr_pic_num = h->frame_num;
        h->max_pic_num = 1 << sps.log2_max_frame_num;
    } else {
        h->curr_pic_num = 2 * h->frame_num + 1;
        h->max_pic_num = 1 << (sps.log2_max_frame_num + 1);
    }

    if (h->nal_unit_type == 5)
        read_ue_wk(gb);  // idr_pic_id

    // These are reset so that fields absent from the stream are 0 when derive_poc reads them.
    h->delta_poc_bottom = 0;
    h->delta_poc[0] = h->delta_poc[1] = 0;
    if (sps.poc_type == 0) {
        h->poc_lsb = static_cast<int>(read_bits_wk(gb, sps.log2_max_poc_lsb));
        if (h->pps.pic_order_present && h->picture_structure == PICT_FRAME)
            h->delta_poc_bottom = read_se_wk(gb);
    } else if (sps.poc_type == 1 && !sps.delta_pic_order_always_zero_flag) {
        h->delta_poc[0] = read_se_wk(gb);
        if (h->pps.pic_order_present && h->picture_structure == PICT_FRAME)
            h->delta_poc[1] = read_se_wk(gb);
    }
    // This needs the POC fields just read and the working picture started above.
    derive_poc(h);

    if (h->pps.redundant_pic_cnt_present)
        h->redundant_pic_count = static_cast<int>(read_ue_wk(gb) & 0x7FFFFFFF);
    else
        h->redundant_pic_count = 0;

    // The PPS defaults apply unless the override flag below replaces them.
    h->ref_count[0] = h->pps.ref_count[0];
    h->ref_count[1] = h->pps.ref_count[1];
    if (h->slice_type == FF_P_TYPE || h->slice_type == FF_SP_TYPE || h->slice_type == FF_B_TYPE) {
        if (h->slice_type == FF_B_TYPE) {
            h->direct_spatial_mv_pred = static_cast<int>(read_bit_wk(gb));
            if (h->picture_structure != PICT_FRAME && h->direct_spatial_mv_pred)
                log_wk(h, WK_LOG_ERROR, "PAFF + spatial direct mode is not implemented\n");
        }
        if (read_bit_wk(gb)) {  // num_ref_idx_active_override_flag
            const unsigned r0 = read_ue_wk(gb) + 1;
            const unsigned r1 = h->slice_type == FF_B_TYPE ? read_ue_wk(gb) + 1 : 1;
            // The unsigned arithmetic also catches wrap-around. A ue value of 0xFFFFFFFF plus 1
            // gives 0, and 0 - 1 is far above 31.
            if (r0 - 1 > 31 || r1 - 1 > 31) {
                log_wk(h, WK_LOG_ERROR, "reference overflow\n");
                // Both counts are left at 1 before refusing, so no later reader sees an
                // out-of-range count.
                h->ref_count[0] = h->ref_count[1] = 1;
                return -1;
            }
            h->ref_count[0] = static_cast<int>(r0);
            h->ref_count[1] = static_cast<int>(r1);
        }
        h->list_count = h->slice_type == FF_B_TYPE ? 2 : 1;
    } else {
        h->list_count = 0;
    }

    if (decode_ref_pic_list_reordering_wk(h) < 0)
        return -1;

    // Explicit weights are read only when the PPS enables them for this slice type.
    // weighted_bipred_idc 2 reads nothing and leaves the weight flags cleared.
    if ((h->pps.weighted_pred && (h->slice_type == FF_P_TYPE || h->slice_type == FF_SP_TYPE)) ||
        (h->pps.weighted_bipred_idc == 1 && h->slice_type == FF_B_TYPE))
        pred_weight_table_wk(h);
    else
        h->use_weight = h->use_weight_chroma = 0;

    // Marking is read only for reference pictures, and its result is not checked.
    if (h->nal_ref_idc)
        decode_ref_pic_marking_wk(h0, gb);  // a refusal leaves the reader where it stopped

    if (h->slice_type != FF_I_TYPE && h->slice_type != FF_SI_TYPE && h->pps.cabac) {
        const unsigned idc = read_ue_wk(gb);
        if (idc > 2) {
            log_wk(h, WK_LOG_ERROR, "cabac_init_idc overflow\n");
            return -1;
        }
        h->cabac_init_idc = static_cast<int>(idc);
    }

    h->last_qscale_diff = 0;
    // The sum is taken in 64 bits so a large slice_qp_delta cannot wrap. For example, init_qp 26
    // with a delta of -30 gives -4, which is refused.
    const int64_t qp = int64_t(h->pps.init_qp) + read_se_wk(gb);
    if (qp < 0 || qp > 51) {
        log_wk(h, WK_LOG_ERROR, "QP %u out of range\n", static_cast<unsigned>(qp));
        return -1;
    }
    h->qscale = static_cast<int>(qp);
    if (h->slice_type == FF_SP_TYPE)
        read_bit_wk(gb);  // sp_for_switch_flag
    if (h->slice_type == FF_SP_TYPE || h->slice_type == FF_SI_TYPE)
        read_se_wk(gb);  // slice_qs_delta

    h->deblocking_filter = 1;
    h->slice_alpha_c0_offset = h->slice_beta_offset = 0;
    if (h->pps.deblocking_filter_parameters_present) {
        const unsigned idc = read_ue_wk(gb);
        if (idc > 2) {
            log_wk(h, WK_LOG_ERROR, "deblocking_filter_idc %u out of range\n", idc);
            return -1;
        }
        // idc 0 maps to 1 (filter on), 1 to 0 (off), and 2 stays 2.
        h->deblocking_filter = idc == 0 ? 1 : (idc == 1 ? 0 : 2);
        if (h->deblocking_filter) {
            // Offsets are clipped and then stored doubled. A stream value of 3 is stored as 6.
            h->slice_alpha_c0_offset = 2 * clip_wk(read_se_wk(gb), -1000, 1000);
            h->slice_beta_offset = 2 * clip_wk(read_se_wk(gb), -1000, 1000);
        }
    }

    // current_slice counts the headers accepted for the working picture, so slice_num is 1-based.
    h0->current_slice++;
    h->slice_num = h0->current_slice;
    return 0;
}

// ---- references --------------------------------------------------------------

int decode_ref_pic_list_reordering_wk(WkParserContext* h)
{
    WkBitReader* gb = &h->gb;
    if (h->slice_type == FF_I_TYPE || h->slice_type == FF_SI_TYPE)
        return 0;
    for (int list = 0; list < h->list_count; ++list) {
        // All 32 entries of each active list are cleared before any reordering.
        for (int i = 0; i < 32; ++i)
            h->ref_list[list][i] = WkRefEntry{0, 0, 0, nullptr};
        if (read_bit_wk(gb)) {
            // Predictions chain from curr_pic_num, each command moving on from the result of the
            // previous one.
            int pred = h->curr_pic_num;
            for (int index = 0;; ++index) {
                const unsigned idc = read_ue_wk(gb);
                if (idc == 3)
                    break;
                // Having more commands than active references is refused before the command is
                // checked further.
                if (index >= h->ref_count[list]) {
                    log_wk(h, WK_LOG_ERROR, "reference count overflow\n");
                    return -1;
                }
                if (idc > 3) {
                    log_wk(h, WK_LOG_ERROR, "illegal reordering_of_pic_nums_idc\n");
                    return -1;
                }
                if (idc < 2) {
                    // A wrap to 0 and a difference larger than max_pic_num are both refused.
                    const unsigned abs_diff = read_ue_wk(gb) + 1;
                    if (abs_diff == 0 || abs_diff > static_cast<unsigned>(h->max_pic_num)) {
                        log_wk(h, WK_LOG_ERROR, "abs_diff_pic_num overflow\n");
                        return -1;
                    }
                    if (idc == 0)
                        pred -= static_cast<int>(abs_diff);
                    else
                        pred += static_cast<int>(abs_diff);
                    // max_pic_num is a power of two, so the mask wraps modulo it. Example:
                    // curr_pic_num 3, max 16, abs_diff 5, idc 0 gives -2 & 15 = 14.
                    pred &= h->max_pic_num - 1;
                } else {
                    unsigned long_idx = read_ue_wk(gb);
                    if (h->picture_structure != PICT_FRAME)
                        long_idx >>= 1;
                    if (long_idx > 31) {
                        log_wk(h, WK_LOG_ERROR, "long_term_pic_idx overflow\n");
                        return -1;
                    }
                }
                // The reference sets are always empty: the picture numbered
                // `pred` is never found.
                (void)pred;
                // Every accepted command logs a missing picture, and parsing continues.
                log_wk(h, WK_LOG_ERROR, "reference picture missing during reorder\n");
            }
        }
        // Every empty active entry describes the working picture.
        for (int i = 0; i < h->ref_count[list] && i < 32; ++i) {
            WkRefEntry& e = h->ref_list[list][i];
            // Every entry was cleared above, so each active entry receives the working picture
            // whenever one exists.
            if (!e.picture && h->current_picture_ptr) {
                e.picture = h->current_picture_ptr;
                e.frame_num = h->current_picture_ptr->frame_num;
                e.poc = h->current_picture_ptr->poc;
                e.reference = h->current_picture_ptr->reference;
            }
        }
    }
    return 0;
}

void pred_weight_table_wk(WkParserContext* h)
{
    WkBitReader* gb = &h->gb;
    h->use_weight = h->use_weight_chroma = 0;
    // Denominators are masked to 5 bits, but the default weights use only the low 3. For example,
    // denom 5 gives a default luma weight of 32.
    h->luma_log2_weight_denom = static_cast<int>(read_ue_wk(gb) & 31);
    h->chroma_log2_weight_denom = static_cast<int>(read_ue_wk(gb) & 31);
    const int luma_def = 1 << (h->luma_log2_weight_denom & 7);
    const int chroma_def = 1 << (h->chroma_log2_weight_denom & 7);
    for (int list = 0; list < 2; ++list) {
        // List 1 weights exist only in B slices.
        if (list == 1 && h->slice_type != FF_B_TYPE)
            break;
        for (int i = 0; i < h->ref_count[list] && i < 32; ++i) {
            if (read_bit_wk(gb)) {
                h->luma_weight[list][i][0] = read_se_wk(gb);
                h->luma_weight[list][i][1] = read_se_wk(gb);
                // use_weight is set once any explicit luma weight or offset differs from the
                // default, and it stays set for the rest of the table.
                if (h->luma_weight[list][i][0] != luma_def || h->luma_weight[list][i][1] != 0)
                    h->use_weight = 1;
            } else {
                h->luma_weight[list][i][0] = luma_def;
                h->luma_weight[list][i][1] = 0;
            }
            if (read_bit_wk(gb)) {
                // j covers the two chroma components, each with a weight and an offset.
                for (int j = 0; j < 2; ++j) {
                    h->chroma_weight[list][i][j][0] = read_se_wk(gb);
                    h->chroma_weight[list][i][j][1] = read_se_wk(gb);
                    if (h->chroma_weight[list][i][j][0] != chroma_def || h->chroma_weight[list][i][j][1] != 0)
                        h->use_weight_chroma = 1;
                }
            } else {
                for (int j = 0; j < 2; ++j) {
                    h->chroma_weight[list][i][j][0] = chroma_def;
                    h->chroma_weight[list][i][j][1] = 0;
                }
            }
        }
    }
}

int decode_ref_pic_marking_wk(WkParserContext* h0, WkBitReader* gb)
{
    // mmco_index counts the operations stored in mmco, starting from none for each header.
    h0->mmco_index = 0;
    if (h0->nal_unit_type == 5) {
        read_bit_wk(gb);  // no_output_of_prior_pics_flag
        if (read_bit_wk(gb)) {
            // An IDR with long_term_reference_flag set is recorded as opcode 6 with long_arg 0.
            h0->mmco[0] = WkMmco{6, 0, 0};
            h0->mmco_index = 1;
        }
        return 0;
    }
    if (!read_bit_wk(gb))
        return 0;  // sliding window: nothing to do with an empty short-term set
    // The loop ends at opcode 0 or after 66 operations, whichever comes first.
    for (int i = 0; i < 66; ++i) {
        const unsigned opcode = read_ue_wk(gb);
        if (opcode == 0)
            break;
        if (opcode > 6) {
            log_wk(h0, WK_LOG_ERROR, "illegal memory management control operation %d\n", static_cast<int>(opcode));
            return -1;
        }
        WkMmco& m = h0->mmco[i];
        m = WkMmco{static_cast<int32_t>(opcode), 0, 0};
        if (opcode == 1 || opcode == 3) {
            const unsigned diff = read_ue_wk(gb);
            // picNumX = curr_pic_num - (diff + 1), wrapped by max_pic_num. Example: curr 5, diff
            // 7, max 16 gives -3 & 15 = 13.
            m.short_pic_num = static_cast<int>((static_cast<unsigned>(h0->curr_pic_num) - diff - 1) &
                                               static_cast<unsigned>(h0->max_pic_num - 1));
            // This is logged for every opcode 1 or 3, and parsing continues.
            log_wk(h0, WK_LOG_ERROR, "illegal short ref in memory management control operation %d\n",
                   static_cast<int>(opcode));
        }
        if (opcode == 2 || opcode == 3 || opcode == 4 || opcode == 6) {
            const unsigned arg = read_ue_wk(gb);
            // Opcode 2 in a field picture allows values up to 31; every other case allows up to
            // 15. For example, opcode 4 with argument 16 is refused.
            const unsigned limit = (opcode == 2 && h0->picture_structure != PICT_FRAME) ? 32 : 16;
            if (arg >= limit) {
                log_wk(h0, WK_LOG_ERROR, "illegal long ref in memory management control operation %d\n",
                       static_cast<int>(opcode));
                return -1;
            }
            m.long_arg = static_cast<int>(arg);
        }
        // Operations stored before a refusal stay counted in mmco_index.
        h0->mmco_index = i + 1;
    }
    return 0;
}

void release_references_wk(WkParserContext* h)
{
    // Nothing is ever kept for prediction.
    h->short_ref_count = 0;
    h->long_ref_count = 0;
}
