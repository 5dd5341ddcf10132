// Writes synthetic CAVLC H.264 streams (SPS, PPS, I and P slices) whose
// macroblock types and coefficients are chosen by the test, so that every
// carrier bit the verifier reads is known by construction.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "wk_bitwriter.h"

namespace wktest {

struct SpsParams {
    int profile_idc = 66;
    unsigned constraints = 0;  // constraint_set0..3 flags in the top four bits
    int level_idc = 30;
    int sps_id = 0;
    int log2_max_frame_num = 4;
    int poc_type = 2;
    int log2_max_poc_lsb = 4;
    int num_ref_frames = 1;
    int mb_width = 4;
    int mb_height = 3;    // in pairs of field lines when frame_mbs_only is off
    bool frame_mbs_only = true;
    int crop_right = 0;   // in chroma sample pairs (2 luma samples)
    int crop_bottom = 0;
};

struct PpsParams {
    int pps_id = 0;
    int sps_id = 0;
    int cabac = 0;
    int num_ref_idx_l0 = 1;
    int64_t init_qp = 26;  // wide enough for any pic_init_qp_minus26
    int64_t init_qs = 26;
    int deblocking_control = 1;
    int redundant_pic_cnt_present = 0;
    bool extended = false;  // writes transform_8x8_mode_flag etc.
    int transform_8x8_mode = 0;
    std::vector<int> scaling_deltas;  // when set (extended): delta_scale values of the first 4x4 list
};

enum class MbKind { I4x4, I16x16, IPCM, P16x16, P16x8, P8x16, P8x8, PSkip };

struct Macroblock {
    MbKind kind = MbKind::I4x4;
    // Luma coefficients per luma4x4BlkIdx at raster position (x + 4y) of the
    // 4x4 block. For I16x16 position 0 of each block is ignored (it is DC).
    std::array<std::array<int, 16>, 16> luma{};
    std::array<int, 16> luma_dc{};              // I16x16 DC, raster order of the 4x4 DC array
    std::array<std::array<int, 4>, 2> chroma_dc{};
    std::array<std::array<std::array<int, 16>, 4>, 2> chroma_ac{};  // position 0 ignored
    bool i16_force_ac = false;  // code the 16 AC blocks even when all are zero
    int qp_delta = 0;
    int mvd_x = 0, mvd_y = 0;
    int ref_idx = 0;
};

struct SliceParams {
    int first_mb = 0;
    bool intra = true;     // I slice, else P slice
    bool idr = true;
    int nal_ref_idc = 3;
    int frame_num = 0;
    int idr_pic_id = 0;
    int poc_lsb = 0;
    int slice_qp_delta = 0;
    int num_ref_idx_override = 0;  // >0 writes the override with this count
    bool ref_list_modification = false;  // one command idc 0, diff 0, then 3
};

std::vector<uint8_t> sps_rbsp(const SpsParams& p);
std::vector<uint8_t> pps_rbsp(const PpsParams& p);
std::vector<uint8_t> slice_header_only(const SpsParams& sps, const PpsParams& pps, const SliceParams& s);

// Writes one slice's RBSP. `slice_table` (mb count entries, 0 = not yet in a
// slice) and the count store are shared across the slices of one picture so
// neighbour prediction follows slice boundaries; pass a fresh Picture per picture.
struct Picture {
    explicit Picture(int mbw, int mbh)
        : mb_width(mbw), mb_height(mbh), slice_of(static_cast<size_t>(mbw * mbh), -1),
          counts(static_cast<size_t>(mbw * mbh)) {}
    int mb_width, mb_height;
    std::vector<int> slice_of;
    std::vector<std::array<uint8_t, 24>> counts;  // luma raster 0..15, Cb 16..19, Cr 20..23
    int next_slice_id = 0;
};

std::vector<uint8_t> slice_rbsp(const SpsParams& sps, const PpsParams& pps, const SliceParams& s,
                                const std::vector<Macroblock>& mbs, Picture& pic);

// Convenience: a whole access unit (SPS, PPS when `with_params`, one slice).
std::vector<uint8_t> make_access_unit(const SpsParams& sps, const PpsParams& pps, const SliceParams& s,
                                      const std::vector<Macroblock>& mbs, bool with_params);

// CAVLC writing of one residual block given in scan order (coeffs[0..max-1]).
// nC -1 selects the chroma DC tables. Returns TotalCoeff.
int write_residual_block(BitWriter& w, const int* coeffs, int max_coeff, int nc);

// Watermark helpers: the raster position (x + 4y) of the carrier coefficient
// and a macroblock set so its carrier holds `bit`.
int carrier_position(uint32_t key_word);
int carrier_block(uint32_t key_word);
void mark_macroblock(Macroblock& mb, uint32_t key_word, int bit);

}  // namespace wktest
