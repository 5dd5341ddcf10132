// Private records and routines of the watermark verifier's H.264 parser.
#pragma once

#include <cstddef>
#include <cstdint>

#include "watermark/watermark.h"
#include "watermark/wk_bitstream.h"

enum { FF_I_TYPE = 1, FF_P_TYPE = 2, FF_B_TYPE = 3, FF_SI_TYPE = 5, FF_SP_TYPE = 6 };
enum { PICT_TOP_FIELD = 1, PICT_BOTTOM_FIELD = 2, PICT_FRAME = 3 };
enum { FF_BUFFER_TYPE_INTERNAL = 1, FF_BUFFER_TYPE_SHARED = 4, FF_BUFFER_TYPE_COPY = 8 };
enum { DELAYED_PIC_REF_WK = 4 };
enum { WK_LOG_ERROR = 0, WK_LOG_INFO = 1, WK_LOG_DEBUG = 2 };
enum { WK_MAX_SPS = 32, WK_MAX_PPS = 256, WK_MAX_PICTURES = 32, WK_INTERNAL_BUFFERS = 32 };
enum { WK_CODEC_ID_H264 = 28 };

// Macroblock type bits kept in the per-picture type table.
enum : uint32_t {
    MB_INTRA4x4 = 1u << 0,
    MB_INTRA16x16 = 1u << 1,
    MB_INTRA_PCM = 1u << 2,
    MB_16x16 = 1u << 3,
    MB_16x8 = 1u << 4,
    MB_8x16 = 1u << 5,
    MB_8x8 = 1u << 6,
    MB_SKIP = 1u << 7,
    MB_DIRECT = 1u << 8,
    MB_8x8DCT = 1u << 9,
    MB_INTERLACED = 1u << 10,
    MB_P0L0 = 1u << 12,
    MB_P1L0 = 1u << 13,
    MB_P0L1 = 1u << 14,
    MB_P1L1 = 1u << 15,
    MB_REF0 = 1u << 16,
    MB_CODED = 1u << 17,  // the entry describes a parsed macroblock
};

struct WkSps {
    int32_t profile_idc;
    int32_t level_idc;
    int32_t transform_bypass;
    int32_t log2_max_frame_num;
    int32_t poc_type;
    int32_t log2_max_poc_lsb;
    int32_t delta_pic_order_always_zero_flag;
    int32_t offset_for_non_ref_pic;
    int32_t offset_for_top_to_bottom_field;
    int32_t poc_cycle_length;
    int32_t ref_frame_count;
    int32_t gaps_in_frame_num_allowed_flag;
    int32_t mb_width;
    int32_t mb_height;
    int32_t frame_mbs_only_flag;
    int32_t mb_aff;
    int32_t direct_8x8_inference_flag;
    int32_t crop;
    int32_t crop_left, crop_right, crop_top, crop_bottom;
    int32_t vui_parameters_present_flag;
    int32_t sar_num, sar_den;
    int32_t timing_info_present_flag;
    uint32_t num_units_in_tick;
    uint32_t time_scale;
    int32_t fixed_frame_rate_flag;
    int16_t offset_for_ref_frame[256];
    int32_t bitstream_restriction_flag;
    int32_t num_reorder_frames;
    int32_t scaling_matrix_present;
    uint8_t scaling_matrix4[6][16];
    uint8_t scaling_matrix8[2][64];
};

struct WkPps {
    int32_t sps_id;
    int32_t cabac;
    int32_t pic_order_present;
    int32_t slice_group_count;
    int32_t mb_slice_group_map_type;
    int32_t ref_count[2];
    int32_t weighted_pred;
    int32_t weighted_bipred_idc;
    int32_t init_qp;
    int32_t init_qs;
    int32_t chroma_qp_index_offset[2];
    int32_t deblocking_filter_parameters_present;
    int32_t constrained_intra_pred;
    int32_t redundant_pic_cnt_present;
    int32_t transform_8x8_mode;
    uint8_t scaling_matrix4[6][16];
    uint8_t scaling_matrix8[2][64];
    uint8_t chroma_qp_table[2][256];
};

struct WkPicture {
    uint8_t* data[4];
    int32_t linesize[4];
    uint8_t* base[4];
    int32_t key_frame;
    int32_t pict_type;
    int32_t age;
    int32_t reference;
    uint32_t* mb_type_base;
    uint32_t* mb_type;  // mb_num entries, indexed by mb_x + mb_y * mb_stride
    int32_t type;
    int32_t field_poc[2];
    int32_t poc;
    int32_t frame_num;
    int32_t ref_count[2];
    int32_t ref_poc[2][16];
};

struct WkFrame {
    uint8_t* data[4];
    int32_t linesize[4];
    int64_t pts;
    int32_t key_frame;
    int32_t pict_type;
};

struct WkInternalBuffer {
    int32_t last_pic_num;
    uint8_t* base[4];
    uint8_t* data[4];
    int32_t linesize[4];
    int32_t width, height;
    int32_t pix_fmt;
    size_t plane_bytes;    // allocated bytes of each of the three planes
    int32_t grey_pending;  // the planes still have to be filled with 128 (picture_samples_wk)
};

struct WkCodecContext;
struct WkParserContext;

struct WkCodecDescriptor {
    const char* name;
    int32_t type;  // 0 video
    int32_t id;
    int32_t priv_data_size;
    int (*init)(WkCodecContext*);
    int (*decode)(WkCodecContext*, void* out, int* got_picture, const uint8_t* buf, int size);
    int (*close)(WkCodecContext*);
    int (*flush)(WkCodecContext*);
    int32_t capabilities;
};

struct WkCodecContext {
    int32_t flags;
    const uint8_t* extradata;
    int32_t extradata_size;
    int32_t width, height;
    int32_t pix_fmt;
    void* draw_horiz_band;
    int32_t frame_number;
    const WkCodecDescriptor* codec;
    WkParserContext* priv_data;
    int32_t codec_id;
    int32_t error_recognition;
    int (*get_buffer)(WkCodecContext*, WkPicture*);
    void (*release_buffer)(WkCodecContext*, WkPicture*);
    int32_t has_b_frames;
    int32_t debug;
    int32_t internal_buffer_count;
    WkInternalBuffer* internal_buffer;
    int32_t flags2;
    int32_t thread_count;
    int32_t coded_width, coded_height;
    WatermarkContext* wk;
};

struct WkBlockOps {
    void (*clear_blocks)(int16_t* blocks);
    void (*idct_add)(uint8_t* dst, int16_t* block, int stride);
    void (*idct8_add)(uint8_t* dst, int16_t* block, int stride);
    void (*idct_dc_add)(uint8_t* dst, int16_t* block, int stride);
    void (*idct8_dc_add)(uint8_t* dst, int16_t* block, int stride);
};

struct WkRefEntry {
    int32_t frame_num;
    int32_t poc;
    int32_t reference;
    const WkPicture* picture;
};

struct WkMmco {
    int32_t opcode;
    int32_t short_pic_num;
    int32_t long_arg;
};

struct WkParserContext {
    WkCodecContext* avctx;
    int32_t low_delay;
    int32_t is_avc;
    int32_t context_initialized;  // picture stores set up
    int32_t size_tables_ready;

    // NAL unit
    int32_t nal_ref_idc;
    int32_t nal_unit_type;
    // [0] every other unit, [1] inter residual partition, [2] intra residual
    // partition: a pending partition A must survive the units behind it.
    uint8_t* rbsp_buffer[3];
    unsigned int rbsp_buffer_size[3];
    int32_t partition_a_pending;
    WkBitReader gb;
    WkBitReader intra_gb;
    WkBitReader inter_gb;
    WkBitReader* intra_gb_ptr;
    WkBitReader* inter_gb_ptr;
    int32_t data_partitioning;
    int32_t seen_partition_b;

    // parameter sets
    WkSps* sps_buffers[WK_MAX_SPS];
    WkPps* pps_buffers[WK_MAX_PPS];
    WkSps sps;  // active copies
    WkPps pps;
    int32_t x264_build;

    // code tables: [0] chroma DC coeff_token, [1..4] coeff_token,
    // [5..7] chroma DC total_zeros, [8..22] total_zeros (the residual parser
    // reads these through its own byte tables), [23..29] run_before
    WkVlc vlc[30];
    const int16_t (*coeff_token_by_nc[17])[2];  // vlc[1..4] by nC 0 to 16 (more counts as 16)
    int32_t vlc_built;

    uint8_t zigzag_scan[16];
    uint8_t field_scan[16];
    uint8_t zigzag_scan8x8[64];
    uint8_t field_scan8x8[64];
    uint8_t zigzag_scan8x8_cavlc[64];
    uint8_t field_scan8x8_cavlc[64];

    // slice
    int32_t current_slice;  // instance slice counter
    int32_t slice_num;
    int32_t slice_type;
    int32_t slice_type_fixed;
    int32_t pict_type;
    int32_t first_mb_in_slice;
    int32_t mb_x, mb_y, resync_mb_x, resync_mb_y;
    int32_t width, height;
    int32_t mb_width, mb_height, mb_stride, mb_num, b4_stride, b8_stride;
    int32_t picture_structure;
    int32_t prev_picture_structure;
    int32_t mb_aff_frame;
    int32_t mb_field_decoding_flag;
    int32_t first_field;
    int32_t droppable;
    int32_t frame_num, curr_pic_num, max_pic_num;
    int32_t poc_lsb, delta_poc_bottom, delta_poc[2];
    int32_t ref_count[2];
    int32_t list_count;
    int32_t direct_spatial_mv_pred;
    int32_t qscale, last_qscale_diff;
    int32_t redundant_pic_count;
    int32_t cabac_init_idc;
    int32_t deblocking_filter;
    int32_t slice_alpha_c0_offset, slice_beta_offset;

    // references (never filled: no picture is kept for prediction)
    WkPicture* short_ref[32];
    WkPicture* long_ref[16];
    int32_t short_ref_count, long_ref_count;
    WkRefEntry ref_list[2][32];
    int32_t luma_log2_weight_denom, chroma_log2_weight_denom;
    int32_t luma_weight[2][32][2];
    int32_t chroma_weight[2][32][2][2];
    int32_t use_weight, use_weight_chroma;
    WkMmco mmco[66];
    int32_t mmco_index;

    // pictures
    WkPicture picture[WK_MAX_PICTURES];
    WkPicture* current_picture_ptr;
    WkPicture* last_picture_ptr;
    WkPicture* next_picture_ptr;
    int32_t linesize, uvlinesize;
    int32_t* mb_index2xy;

    // per-size tables of the macroblock layer
    int32_t* slice_table;        // mb_num + mb_stride entries, slice number per macroblock
    uint8_t (*non_zero_count)[24];  // total_coeff of every 4x4 block: 16 luma, 4 Cb, 4 Cr

    // macroblock state
    int32_t mb_skip_run;
    uint32_t mb_type;
    int32_t cbp;
    int32_t transform_8x8;
    uint8_t count_cache[48];  // see kWkBlockCell
    int16_t block[384];
    WkBlockOps ops;

    // per-call accounting for the per-frame verdict
    int32_t wk_slices_seen;
    int32_t wk_mbs_tested;
    int32_t wk_unverifiable;
    int32_t wk_first_slice;   // first slice number this call can assign
    uint8_t* wk_marks_alloc;  // buffers handed to the caller in this call
    int32_t wk_marks_count;
    uint32_t* wk_bitmap_alloc;
    int32_t wk_bitmap_words;

    WatermarkContext* wk;  // caller's context of the current call
};

// The count cache of the macroblock being parsed holds the total_coeff of
// its 4x4 blocks with the edge blocks of its left and upper neighbours beside
// them (64 for an unavailable neighbour), eight cells to a row: a block's left
// neighbour is the cell before it and its upper neighbour the cell eight
// before. Luma blocks fill rows 1-4 and columns 1-4, Cb rows 1-2 and Cr rows
// 4-5 of columns 6-7. The cell of each residual block index: luma4x4BlkIdx
// 0-15, chroma AC 16 + 4 x component + block, and the Intra 16x16 DC block
// (25) that predicts from luma block 0.
inline constexpr uint8_t kWkBlockCell[27] = {9,  10, 17, 18, 11, 12, 19, 20, 25, 26, 33, 34, 27, 28,
                                             35, 36, 14, 15, 22, 23, 38, 39, 46, 47, 0,  9,  0};
// The cells of the 24 counts in raster order: luma 0-15, Cb 16-19, Cr 20-23.
inline constexpr uint8_t kWkRasterCell[24] = {9,  10, 11, 12, 17, 18, 19, 20, 25, 26, 27, 28,
                                              33, 34, 35, 36, 14, 15, 22, 23, 38, 39, 46, 47};

// support (instance, memory, log, pictures)
void log_wk(const void* ctx, int level, const char* fmt, ...);
WkCodecContext* alloc_codec_context_wk();
WkFrame* alloc_frame_wk();
int open_codec_wk(WkCodecContext* avctx, const WkCodecDescriptor* codec);
int close_codec_wk(WkCodecContext* avctx);
int decode_video_wk(WkCodecContext* avctx, WkFrame* frame, int* got_picture, const uint8_t* buf, int size);
void init_block_ops_wk(WkBlockOps* ops, WkCodecContext* avctx);
int check_dimensions_wk(const void* ctx, unsigned width, unsigned height);
// Whether a picture of width x frame height macroblocks is one the program can
// show (720 x 576 at most) and one that level_idc allows (9 for level 1b).
bool wk_picture_size_allowed(unsigned mb_width, unsigned frame_mb_height, int level_idc);
int avcodec_default_get_buffer_wk(WkCodecContext* avctx, WkPicture* pic);
void release_buffer_wk(WkCodecContext* avctx, WkPicture* pic);
// The planes of a picture the allocator handed out, grey (128) wherever
// nothing was decoded into them. The parser itself never reads or writes the
// samples, so they are filled on this first request, not at allocation.
uint8_t* const* picture_samples_wk(WkCodecContext* avctx, WkPicture* pic);
int setup_picture_stores_wk(WkParserContext* h);
void free_picture_stores_wk(WkParserContext* h);
int alloc_size_tables_wk(WkParserContext* h);
void free_size_tables_wk(WkParserContext* h);
int start_picture_wk(WkParserContext* h);
void er_add_slice_wk(WkParserContext* h, int startx, int starty, int endx, int endy, int status);
extern const WkCodecDescriptor h264_wk_decoder;
int build_vlc_tables_wk(WkParserContext* h);
void free_vlc_tables_wk(WkParserContext* h);

// parameter sets
int decode_sps_wk(WkParserContext* h);
int decode_pps_wk(WkParserContext* h, int bit_length);
int decode_sei_wk(WkParserContext* h);
void init_scan_tables_wk(WkParserContext* h);

// slice header and references
int decode_slice_header_wk(WkParserContext* h, WkParserContext* h0);
int decode_ref_pic_list_reordering_wk(WkParserContext* h);
void pred_weight_table_wk(WkParserContext* h);
int decode_ref_pic_marking_wk(WkParserContext* h0, WkBitReader* gb);
void release_references_wk(WkParserContext* h);

// NAL units
int split_nal_units_wk(WkParserContext* h, const uint8_t* buf, int buf_size);
// The first place at or after `from` where 00 00 0x (x <= 3) starts, or
// `length` when there is none before the end.
int find_zero_pair_wk(const uint8_t* src, int from, int length);

// slice data
int parse_slice_data_wk(WkCodecContext* avctx, WkParserContext* h);
int parse_macroblock_wk(WkParserContext* h);
int parse_residual_block_wk(WkParserContext* h, WkBitReader* gb, int n, const uint8_t* scantable,
                            int max_coeff);
// The same through a window the caller holds, as the macroblock parser does:
// at least kWkHeaderBits of its bits real, which the block leaves real too.
int parse_residual_block_wk(WkParserContext* h, WkBitWindow& w, int n, const uint8_t* scantable, int max_coeff);

// The parser context behind an instance handle (for inspection).
WkParserContext* wk_parser_context(void* handle);

// watermark steps
void wk_init_frame(WatermarkContext* wk);
void wk_select_slice(WatermarkContext* wk);
void wk_set_hash(WatermarkContext* wk, uint32_t value);
void wk_reload_slice(WatermarkContext* wk);
void wk_next_bit(WatermarkContext* wk, int mb_number);
void wk_record_mismatch(WatermarkContext* wk, int mb_count);
void wk_hash_step(WatermarkContext* wk);
void wk_hash_nal(WatermarkContext* wk, const uint8_t* nal, int length, int is_slice);
void wk_end_of_macroblock(WkParserContext* h);
