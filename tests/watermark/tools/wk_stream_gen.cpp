/*
 * Encodes H.264 parameter sets and CAVLC slices bit by bit through a BitWriter, from macroblocks
 * the test describes. sps_rbsp and pps_rbsp write fixed-shape parameter sets. slice_rbsp writes
 * the slice header, then each macroblock. For each macroblock, MbWriter derives nC from the
 * TotalCoeff counts of the left and top neighbours, which are kept in the shared Picture. The
 * slices of one picture must therefore be written in order through the same Picture.
 * write_residual_block codes a single block. mark_macroblock sets the parity of the carrier
 * coefficient before the slice is written.
 */
#include "wk_stream_gen.h"

#include <cstdlib>
#include <stdexcept>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_key.h"

namespace wktest {

namespace {

// Marker above any real count (at most 16), so an unavailable neighbour can be told apart from one
// with count 0.
constexpr uint8_t kUnavailable = 64;

// A zero length means the table has no code for this symbol, so it throws rather than silently
// writing nothing.
void put_code(BitWriter& w, const WkCode& c)
{
    if (!c.length)
        throw std::logic_error("no such code");
    w.u(c.length, c.bits);
}

// Maps a coded_block_pattern value back to its Exp-Golomb codeNum; a cbp that no forward entry
// names stays 0.
struct CbpInverse {
    uint8_t intra[48];
    uint8_t inter[48];
};

// Built by inverting the forward codeNum-to-cbp tables: entry cbp receives the index i that
// produced it.
CbpInverse make_cbp_inverse()
{
    CbpInverse t{};
    for (int i = 0; i < 48; ++i) {
        t.intra[kWkGolombToIntraCbp[i]] = static_cast<uint8_t>(i);
        t.inter[kWkGolombToInterCbp[i]] = static_cast<uint8_t>(i);
    }
    return t;
}

// Computed once during static initialisation and shared by every slice_rbsp call.
const CbpInverse kCbpInverse = make_cbp_inverse();

}  // namespace

int write_residual_block(BitWriter& w, const int* coeffs, int max_coeff, int nc)
{
    // total is TotalCoeff, and last is the highest nonzero scan index, or -1 for an empty block.
    int total = 0, last = -1;
    for (int i = 0; i < max_coeff; ++i)
        if (coeffs[i]) {
            ++total;
            last = i;
        }
    // Levels from the highest frequency down.
    int level[16], pos[16];
    int k = 0;
    // Walks from high to low frequency. The arrays hold 16 entries, so max_coeff must not exceed
    // 16.
    for (int i = max_coeff - 1; i >= 0; --i)
        if (coeffs[i]) {
            level[k] = coeffs[i];
            pos[k] = i;
            ++k;
        }
    // Trailing ones are counted from the highest frequency, at most 3, stopping at the first
    // magnitude other than 1; for example, levels 1, -1, 2, 1 give t1 = 2.
    int t1 = 0;
    while (t1 < total && t1 < 3 && std::abs(level[t1]) == 1)
        ++t1;
    // coeff_token index 4*TotalCoeff+T1s. nC selects the table: 0-1, 2-3, 4-7 or 8 and up; for
    // example, nc 5 picks table 2.
    const int sym = 4 * total + t1;
    if (nc < 0)
        put_code(w, kWkCavlc.chroma_dc_coeff_token[sym]);
    else
        put_code(w, kWkCavlc.coeff_token[nc < 2 ? 0 : (nc < 4 ? 1 : (nc < 8 ? 2 : 3))][sym]);
    // An empty block is just its coeff_token.
    if (!total)
        return 0;
    // Sign bit of each trailing one, 1 for negative.
    for (int i = 0; i < t1; ++i)
        w.bit(level[i] < 0 ? 1 : 0);
    // suffixLength starts at 1 only when there are more than 10 coefficients and fewer than 3
    // trailing ones.
    int suffix_length = (total > 10 && t1 < 3) ? 1 : 0;
    for (int i = t1; i < total; ++i) {
        const int v = level[i];
        // levelCode: v>0 gives 2v-2 and v<0 gives -2v-1; for example, 3 gives 4 and -2 gives 3.
        int code = v > 0 ? 2 * v - 2 : -2 * v - 1;
        // When there are fewer than 3 trailing ones, the first remaining level cannot be ±1, so
        // its code is lowered by 2; for example, level 2 after one T1 gives code 0.
        if (i == t1 && t1 < 3)
            code -= 2;
        int prefix, suffix_size, suffix;
        // With suffixLength 0, codes below 14 are pure unary, 14..29 use prefix 14 plus a 4-bit
        // suffix, and higher codes use prefix 15 plus a 12-bit suffix.
        if (suffix_length == 0) {
            if (code < 14) {
                prefix = code;
                suffix_size = 0;
                suffix = 0;
            } else if (code < 30) {
                prefix = 14;
                suffix_size = 4;
                suffix = code - 14;
            } else {
                prefix = 15;
                suffix_size = 12;
                suffix = code - 30;
            }
        } else if (code < (15 << suffix_length)) {
            prefix = code >> suffix_length;
            suffix_size = suffix_length;
            suffix = code & ((1 << suffix_length) - 1);
        } else {
            prefix = 15;
            suffix_size = 12;
            suffix = code - (15 << suffix_length);
        }
        // The 12-bit escape suffix cannot hold values of 4096 or more.
        if (suffix >= (1 << 12) && prefix == 15)
            throw std::logic_error("level too large for CAVLC without escape");
        // The prefix is written as that many zeros followed by a one.
        for (int z = 0; z < prefix; ++z)
            w.bit(0);
        w.bit(1);
        if (suffix_size)
            w.u(suffix_size, static_cast<uint32_t>(suffix));
        // After the first level suffixLength becomes at least 1. It then grows while |v| exceeds
        // 3<<(suffixLength-1), up to 6; for example, suffixLength 1 with |v| 4 moves to 2.
        if (suffix_length == 0)
            suffix_length = 1;
        if (suffix_length < 6 && std::abs(v) > (3 << (suffix_length - 1)))
            ++suffix_length;
    }
    // Zeros below the last coefficient; for example, coefficients at 0, 2 and 5 give 5+1-3 = 3.
    int zeros_left = last + 1 - total;
    // total_zeros is omitted when every position is coded; total is at least 1 here, so total-1 is
    // a valid row.
    if (total < max_coeff) {
        if (nc < 0)
            put_code(w, kWkCavlc.chroma_dc_total_zeros[total - 1][zeros_left]);
        else
            put_code(w, kWkCavlc.total_zeros[total - 1][zeros_left]);
    }
    // run_before for every coefficient but the lowest, stopping once zeros_left reaches 0. The
    // table row caps at 6 for zerosLeft above 6. For example, positions 5, 2, 0 give run 2
    // (zeros_left 3), then run 1 (zeros_left 1).
    for (int i = 0; i + 1 < total && zeros_left > 0; ++i) {
        const int run = pos[i] - pos[i + 1] - 1;
        put_code(w, kWkCavlc.run_before[zeros_left > 6 ? 6 : zeros_left - 1][run]);
        zeros_left -= run;
    }
    // The caller stores this as the block's count for later nC prediction.
    return total;
}

std::vector<uint8_t> sps_rbsp(const SpsParams& p)
{
    BitWriter w;
    w.u(8, static_cast<uint32_t>(p.profile_idc));
    w.u(8, p.constraints);
    w.u(8, static_cast<uint32_t>(p.level_idc));
    w.ue(static_cast<uint32_t>(p.sps_id));
    // Profiles 100 and up also need chroma_format_idc 1, 8-bit depths, bypass off and no sequence
    // scaling matrices.
    if (p.profile_idc >= 100) {
        w.ue(1);  // 4:2:0
        w.ue(0);
        w.ue(0);
        w.bit(0);
        w.bit(0);  // no scaling matrices
    }
    // The log2 fields are coded minus 4, so they must be at least 4.
    w.ue(static_cast<uint32_t>(p.log2_max_frame_num - 4));
    w.ue(static_cast<uint32_t>(p.poc_type));
    if (p.poc_type == 0)
        w.ue(static_cast<uint32_t>(p.log2_max_poc_lsb - 4));
    w.ue(static_cast<uint32_t>(p.num_ref_frames));
    // gaps_in_frame_num_value_allowed_flag is off.
    w.bit(0);
    w.ue(static_cast<uint32_t>(p.mb_width - 1));
    w.ue(static_cast<uint32_t>(p.mb_height - 1));
    w.bit(p.frame_mbs_only);
    if (!p.frame_mbs_only)
        w.bit(0);  // mb_adaptive_frame_field_flag
    w.bit(1);      // direct_8x8_inference_flag
    // The cropping flag is set only when right or bottom cropping is asked for; left and top
    // offsets are always 0.
    const bool crop = p.crop_right || p.crop_bottom;
    w.bit(crop);
    if (crop) {
        w.ue(0);
        w.ue(static_cast<uint32_t>(p.crop_right));
        w.ue(0);
        w.ue(static_cast<uint32_t>(p.crop_bottom));
    }
    w.bit(0);  // no VUI
    w.trailing();
    return w.bytes();
}

std::vector<uint8_t> pps_rbsp(const PpsParams& p)
{
    BitWriter w;
    w.ue(static_cast<uint32_t>(p.pps_id));
    w.ue(static_cast<uint32_t>(p.sps_id));
    w.bit(static_cast<uint32_t>(p.cabac));
    // No bottom-field POC flag, one slice group, and the L0 count minus 1; then L1 count 0, no
    // weighted prediction, init QP and QS relative to 26, and chroma QP offset 0.
    w.bit(0);
    w.ue(0);
    w.ue(static_cast<uint32_t>(p.num_ref_idx_l0 - 1));
    w.ue(0);
    w.bit(0);
    w.u(2, 0);
    w.se(static_cast<int32_t>(p.init_qp - 26));
    w.se(static_cast<int32_t>(p.init_qs - 26));
    w.se(0);
    w.bit(static_cast<uint32_t>(p.deblocking_control));
    w.bit(0);
    w.bit(static_cast<uint32_t>(p.redundant_pic_cnt_present));
    // The extended tail sends a scaling-list flag for 6 lists, or 8 with the 8x8 transform. Only
    // list 0 is marked present and carries the given deltas; a second chroma QP offset of 0
    // follows.
    if (p.extended) {
        w.bit(static_cast<uint32_t>(p.transform_8x8_mode));
        w.bit(!p.scaling_deltas.empty());
        if (!p.scaling_deltas.empty()) {
            for (int list = 0; list < 6 + 2 * p.transform_8x8_mode; ++list) {
                w.bit(list == 0);
                if (list == 0)
                    for (int d : p.scaling_deltas)
                        w.se(d);
            }
        }
        w.se(0);
    }
    w.trailing();
    return w.bytes();
}

static void write_slice_header(BitWriter& w, const SpsParams& sps, const PpsParams& pps, const SliceParams& s)
{
    w.ue(static_cast<uint32_t>(s.first_mb));
    // slice_type 7 (I) or 5 (P).
    w.ue(s.intra ? 7u : 5u);
    w.ue(static_cast<uint32_t>(pps.pps_id));
    w.u(sps.log2_max_frame_num, static_cast<uint32_t>(s.frame_num));
    if (s.idr)
        w.ue(static_cast<uint32_t>(s.idr_pic_id));
    if (sps.poc_type == 0)
        w.u(sps.log2_max_poc_lsb, static_cast<uint32_t>(s.poc_lsb));
    // redundant_pic_cnt is 0 when present.
    if (pps.redundant_pic_cnt_present)
        w.ue(0);
    if (!s.intra) {
        w.bit(s.num_ref_idx_override ? 1 : 0);
        if (s.num_ref_idx_override)
            w.ue(static_cast<uint32_t>(s.num_ref_idx_override - 1));
        w.bit(s.ref_list_modification ? 1 : 0);
        // One modification command (idc 0, abs_diff 0), then end-of-list idc 3.
        if (s.ref_list_modification) {
            w.ue(0);
            w.ue(0);
            w.ue(3);
        }
    }
    // dec_ref_pic_marking is written only for reference slices. An IDR writes two zero flags; any
    // other slice writes adaptive marking off.
    if (s.nal_ref_idc) {
        if (s.idr) {
            w.bit(0);
            w.bit(0);
        } else {
            w.bit(0);
        }
    }
    w.se(s.slice_qp_delta);
    // disable_deblocking_filter_idc 1, so no alpha or beta offsets follow.
    if (pps.deblocking_control)
        w.ue(1);  // no deblocking: no offsets follow
}

// Header followed directly by RBSP trailing bits.
std::vector<uint8_t> slice_header_only(const SpsParams& sps, const PpsParams& pps, const SliceParams& s)
{
    BitWriter w;
    write_slice_header(w, sps, pps, s);
    w.trailing();
    return w.bytes();
}

namespace {

// own holds the TotalCoeff of each block in the current macroblock, in the Picture counts layout;
// it is stored into pic.counts once the macroblock is done.
struct MbWriter {
    BitWriter& w;
    Picture& pic;
    int slice_id;
    int addr;
    std::array<uint8_t, 24> own{};

    // Returns the neighbour's address only when it lies inside the picture and belongs to this
    // slice; otherwise -1. Callers pass only left or top offsets, so the bottom edge is not
    // checked.
    int neighbour(int dx, int dy) const
    {
        const int x = addr % pic.mb_width + dx, y = addr / pic.mb_width + dy;
        if (x < 0 || y < 0 || x >= pic.mb_width)
            return -1;
        const int n = x + y * pic.mb_width;
        return pic.slice_of[static_cast<size_t>(n)] == slice_id ? n : -1;
    }

    // Cb counts start at 16 and Cr at 20 (12+4*plane). Inner edges read own; the macroblock edge
    // reads the neighbour's opposite column or row. Both available gives the average rounded up
    // (for example 3 and 4 give 4); one gives that one; none gives 0.
    int nc(int plane, int bx, int by) const
    {
        const int w4 = plane == 0 ? 4 : 2;
        const int base = plane == 0 ? 0 : 12 + 4 * plane;
        int left = kUnavailable, top = kUnavailable;
        if (bx > 0) {
            left = own[static_cast<size_t>(base + by * w4 + bx - 1)];
        } else if (int n = neighbour(-1, 0); n >= 0) {
            left = pic.counts[static_cast<size_t>(n)][static_cast<size_t>(base + by * w4 + w4 - 1)];
        }
        if (by > 0) {
            top = own[static_cast<size_t>(base + (by - 1) * w4 + bx)];
        } else if (int n = neighbour(0, -1); n >= 0) {
            top = pic.counts[static_cast<size_t>(n)][static_cast<size_t>(base + (w4 - 1) * w4 + bx)];
        }
        if (left != kUnavailable && top != kUnavailable)
            return (left + top + 1) >> 1;
        if (left != kUnavailable)
            return left;
        if (top != kUnavailable)
            return top;
        return 0;
    }

    // Reorders raster coefficients into zigzag scan. An AC block drops scan position 0 and codes
    // 15 values. The resulting count is kept for later nC.
    void luma_block(const std::array<int, 16>& raster, int blk, bool ac)
    {
        int scan[16];
        const int start = ac ? 1 : 0;
        for (int k = start; k < 16; ++k)
            scan[k - start] = raster[kWkZigzag4x4[k]];
        const int total = write_residual_block(w, scan, 16 - start, nc(0, kWkBlkX[blk], kWkBlkY[blk]));
        own[static_cast<size_t>(kWkBlkX[blk] + 4 * kWkBlkY[blk])] = static_cast<uint8_t>(total);
    }
};

// from 1 skips the DC position.
bool any(const std::array<int, 16>& a, int from = 0)
{
    for (size_t i = static_cast<size_t>(from); i < a.size(); ++i)
        if (a[i])
            return true;
    return false;
}

}  // namespace

std::vector<uint8_t> slice_rbsp(const SpsParams& sps, const PpsParams& pps, const SliceParams& s,
                                const std::vector<Macroblock>& mbs, Picture& pic)
{
    BitWriter w;
    write_slice_header(w, sps, pps, s);
    // Each call takes a new slice id, so macroblocks of earlier slices count as unavailable
    // neighbours.
    const int slice_id = pic.next_slice_id++;
    // Run of P_Skip macroblocks, written as mb_skip_run before the next coded macroblock or at the
    // end of the slice.
    int skip = 0;
    int addr = s.first_mb;
    for (const Macroblock& mb : mbs) {
        if (addr >= pic.mb_width * pic.mb_height)
            throw std::logic_error("slice runs past the picture");
        pic.slice_of[static_cast<size_t>(addr)] = slice_id;
        MbWriter m{w, pic, slice_id, addr, {}};
        if (mb.kind == MbKind::PSkip) {
            if (s.intra)
                throw std::logic_error("skip in an I slice");
            // A skipped macroblock has zero counts for later nC prediction.
            pic.counts[static_cast<size_t>(addr)] = {};
            ++skip;
            ++addr;
            continue;
        }
        if (!s.intra) {
            w.ue(static_cast<uint32_t>(skip));
            skip = 0;
        }
        const bool intra = mb.kind == MbKind::I4x4 || mb.kind == MbKind::I16x16 || mb.kind == MbKind::IPCM;
        // In P slices, intra mb_type values follow the 5 inter types.
        const int intra_offset = s.intra ? 0 : 5;
        int chroma_cbp = 0;
        // chroma_cbp is 2 if any AC coefficient is nonzero, else 1 if any DC value is nonzero,
        // else 0.
        for (int c = 0; c < 2; ++c) {
            for (int b = 0; b < 4; ++b)
                if (any(mb.chroma_ac[c][b], 1))
                    chroma_cbp = 2;
            for (int v : mb.chroma_dc[c])
                if (v && !chroma_cbp)
                    chroma_cbp = 1;
        }
        int luma_cbp = 0;
        // I_PCM is mb_type 25 (plus offset), then zero-bit alignment and 384 samples of 128 (256
        // luma plus 128 chroma for 4:2:0). Every block counts as 16 for its neighbours.
        if (mb.kind == MbKind::IPCM) {
            w.ue(static_cast<uint32_t>(25 + intra_offset));
            w.align_zero();
            for (int i = 0; i < 384; ++i)
                w.u(8, 128);
            m.own.fill(16);
            pic.counts[static_cast<size_t>(addr)] = m.own;
            ++addr;
            continue;
        }
        if (mb.kind == MbKind::I16x16) {
            bool ac = mb.i16_force_ac;
            for (int b = 0; b < 16; ++b)
                if (any(mb.luma[b], 1))
                    ac = true;
            // For example, chroma_cbp 1 with AC gives 1+2+4+12 = 19, or 24 in a P slice.
            const int type = 1 + 2 /* DC prediction */ + 4 * chroma_cbp + (ac ? 12 : 0);
            w.ue(static_cast<uint32_t>(type + intra_offset));
            w.ue(0);  // intra_chroma_pred_mode DC
            w.se(mb.qp_delta);
            int dc[16];
            for (int k = 0; k < 16; ++k)
                dc[k] = mb.luma_dc[kWkZigzag4x4[k]];
            // The DC block takes its nC from block position 0,0.
            write_residual_block(w, dc, 16, m.nc(0, 0, 0));
            if (ac)
                for (int b = 0; b < 16; ++b)
                    m.luma_block(mb.luma[b], b, true);
        } else {
            // One cbp bit per 8x8 quadrant, set if any of its four blocks (b/4) holds a
            // coefficient.
            for (int b = 0; b < 16; ++b)
                if (any(mb.luma[b]))
                    luma_cbp |= 1 << (b / 4);
            const int cbp = luma_cbp | (chroma_cbp << 4);
            if (intra) {
                // I4x4 is mb_type 0. Every prev_intra4x4_pred_mode_flag is 1, the chroma mode is
                // DC, and cbp is coded through the inverse table.
                w.ue(static_cast<uint32_t>(intra_offset));
                for (int b = 0; b < 16; ++b)
                    w.bit(1);  // predicted 4x4 mode (DC at the edges)
                w.ue(0);
                w.ue(kCbpInverse.intra[cbp]);
            } else {
                // Partition counts are 1, 2 or 4; P8x8 also writes four sub_mb_type 0.
                const int parts = mb.kind == MbKind::P16x16 ? 1 : (mb.kind == MbKind::P8x8 ? 4 : 2);
                const int type = mb.kind == MbKind::P16x16 ? 0 : mb.kind == MbKind::P16x8 ? 1
                                                              : mb.kind == MbKind::P8x16 ? 2 : 3;
                w.ue(static_cast<uint32_t>(type));
                if (parts == 4)
                    for (int i = 0; i < 4; ++i)
                        w.ue(0);  // 8x8 sub-macroblocks
                // ref_idx is coded like te(): nothing with one reference, an inverted bit with two
                // (ref 1 gives bit 0), ue above two. Every partition gets the same ref and mvd.
                const int refs = s.num_ref_idx_override ? s.num_ref_idx_override : pps.num_ref_idx_l0;
                for (int i = 0; i < parts; ++i) {
                    if (refs == 2)
                        w.bit(mb.ref_idx ? 0 : 1);
                    else if (refs > 2)
                        w.ue(static_cast<uint32_t>(mb.ref_idx));
                }
                for (int i = 0; i < parts; ++i) {
                    w.se(mb.mvd_x);
                    w.se(mb.mvd_y);
                }
                w.ue(kCbpInverse.inter[cbp]);
            }
            // mb_qp_delta only when cbp is nonzero; I16x16 always wrote it above.
            if (cbp)
                w.se(mb.qp_delta);
            // Only quadrants flagged in luma_cbp are coded; other blocks keep count 0.
            for (int b = 0; b < 16; ++b)
                if (luma_cbp & (1 << (b / 4)))
                    m.luma_block(mb.luma[b], b, false);
        }
        // Chroma DC of Cb then Cr, using the nc -1 tables.
        if (chroma_cbp) {
            for (int c = 0; c < 2; ++c) {
                int dc[4];
                for (int k = 0; k < 4; ++k)
                    dc[k] = mb.chroma_dc[c][k];
                write_residual_block(w, dc, 4, -1);
            }
        }
        // Each chroma AC block codes 15 coefficients, and its count goes to own[16+4c+b].
        if (chroma_cbp == 2) {
            for (int c = 0; c < 2; ++c)
                for (int b = 0; b < 4; ++b) {
                    int scan[15];
                    for (int k = 1; k < 16; ++k)
                        scan[k - 1] = mb.chroma_ac[c][b][kWkZigzag4x4[k]];
                    const int total = write_residual_block(w, scan, 15, m.nc(1 + c, b & 1, b >> 1));
                    m.own[static_cast<size_t>(16 + 4 * c + b)] = static_cast<uint8_t>(total);
                }
        }
        pic.counts[static_cast<size_t>(addr)] = m.own;
        ++addr;
    }
    // A slice ending in skips still needs its final skip run.
    if (!s.intra && skip)
        w.ue(static_cast<uint32_t>(skip));
    w.trailing();
    return w.bytes();
}

std::vector<uint8_t> make_access_unit(const SpsParams& sps, const PpsParams& pps, const SliceParams& s,
                                      const std::vector<Macroblock>& mbs, bool with_params)
{
    // SPS and PPS use nal_ref_idc 3 and types 7 and 8. The slice gets a fresh Picture and NAL type
    // 5 for IDR, otherwise 1.
    std::vector<uint8_t> au;
    if (with_params) {
        append_nal(au, 3, 7, sps_rbsp(sps));
        append_nal(au, 3, 8, pps_rbsp(pps));
    }
    Picture pic(sps.mb_width, sps.mb_height);
    append_nal(au, s.nal_ref_idc, s.idr ? 5 : 1, slice_rbsp(sps, pps, s, mbs, pic));
    return au;
}

// Raster index x+4y of the coefficient that the key word selects from kWkCoefPositions.
int carrier_position(uint32_t key_word)
{
    const WkCoefPosition p = kWkCoefPositions[wk_key_coef_selector(key_word)];
    return p.column + 4 * p.row;
}

int carrier_block(uint32_t key_word)
{
    return wk_key_carrier_block(key_word);
}

// P_Skip and I_PCM macroblocks carry no coefficients, so they are left alone. v&1 gives the parity
// also for negative values, so v=2 with bit 1 becomes 3, -2 becomes -3, and 0 becomes 1.
void mark_macroblock(Macroblock& mb, uint32_t key_word, int bit)
{
    if (mb.kind == MbKind::PSkip || mb.kind == MbKind::IPCM)
        return;
    int& v = mb.luma[static_cast<size_t>(carrier_block(key_word))][static_cast<size_t>(carrier_position(key_word))];
    if ((v & 1) == bit)
        return;
    // Move away from zero so a coded block never loses its last coefficient.
    v = v == 0 ? 1 : (v > 0 ? v + 1 : v - 1);
}

}  // namespace wktest
