// The verifier instance and the support layer under its parser: codec
// context, memory and log routines, picture pool and per-size stores.
#include <array>
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_internal.h"

// ---- memory ------------------------------------------------------------

static constexpr size_t kWkMaxAlloc = (size_t(1) << 31) - 17;

void* malloc_wk(size_t size)
{
    // Requests above kWkMaxAlloc fail with null.
    if (size > kWkMaxAlloc)
        return nullptr;
    // A size of 0 allocates one byte, so a successful call never returns null.
    void* p = std::malloc(size ? size : 1);
    if (size == 40)
        std::printf("->prt = %x size = %x\n", static_cast<unsigned>(reinterpret_cast<uintptr_t>(p)),
                    static_cast<unsigned>(size));
    return p;
}

void* mallocz_wk(size_t size)
{
    void* p = malloc_wk(size);
    // Zero-filling happens only when the allocation succeeded.
    if (p)
        std::memset(p, 0, size);
    return p;
}

void* realloc_wk(void* ptr, size_t size)
{
    if (size > kWkMaxAlloc)
        return nullptr;
    // A size of 0 becomes 1, so this call never acts as a free.
    return std::realloc(ptr, size ? size : 1);
}

// Empty slots are passed over here: closing an instance goes through
// hundreds of them, and under a sanitizer every free call costs.
void free_wk(void* ptr)
{
    if (ptr)
        std::free(ptr);
}

void freep_wk(void* pptr)
{
    // pptr is the address of a pointer slot. The slot is nulled after freeing, so a repeated call
    // on it finds null and does nothing.
    void** p = static_cast<void**>(pptr);
    if (*p) {
        std::free(*p);
        *p = nullptr;
    }
}

void* fast_realloc_wk(void* ptr, unsigned int* size, size_t min_size)
{
    // A buffer is kept only when min_size is strictly below the recorded size; an equal size
    // reallocates.
    if (min_size < *size)
        return ptr;
    // Growth adds a sixteenth plus 32 bytes, so slowly growing requests reallocate less often. For
    // example, min_size 1000 gives 1094.
    size_t want = min_size * 17 / 16 + 32;
    // If the multiplication wrapped, the exact request is used instead.
    if (want < min_size)
        want = min_size;
    // The recorded size is unsigned, so larger requests are made exact rather than over-allocated.
    if (want > UINT_MAX)
        want = min_size;
    void* p = realloc_wk(ptr, want);
    // On failure the caller's old pointer stays valid and the recorded size is set to 0, so the
    // next call tries again.
    if (!p) {
        *size = 0;
        return nullptr;
    }
    *size = static_cast<unsigned>(want);
    return p;
}

// Every diagnostic of the verifier ends here and is dropped: the check's
// result is its mismatch count, and playback must not fill the terminal.
void log_wk(const void*, int, const char*, ...) {}

// ---- codec context and frame ------------------------------------------

// Only detects overlapping open/close steps; it is no lock.
static std::atomic<int> open_close_in_progress_wk{0};

WkCodecContext* alloc_codec_context_wk()
{
    auto* c = static_cast<WkCodecContext*>(mallocz_wk(sizeof(WkCodecContext)));
    if (!c)
        return nullptr;
    // pix_fmt -1 marks the format as unset until a codec's init sets it.
    c->pix_fmt = -1;
    c->get_buffer = avcodec_default_get_buffer_wk;
    c->release_buffer = release_buffer_wk;
    c->thread_count = 1;
    return c;
}

WkFrame* alloc_frame_wk()
{
    auto* f = static_cast<WkFrame*>(mallocz_wk(sizeof(WkFrame)));
    if (!f)
        return nullptr;
    // INT64_MIN marks the timestamp as absent.
    f->pts = INT64_MIN;
    f->key_frame = 1;
    return f;
}

int check_dimensions_wk(const void* ctx, unsigned width, unsigned height)
{
    const int w = static_cast<int>(width), hgt = static_cast<int>(height);
    // Values above INT_MAX turn negative in w or hgt and fail the positivity check. The padded
    // area must stay under INT_MAX / 4; for example, 1920x1080 gives 2048 * 1208 = 2473984, which
    // passes.
    if (w > 0 && hgt > 0 && int64_t(w + 128) * int64_t(hgt + 128) < INT_MAX / 4)
        return 0;
    log_wk(ctx, WK_LOG_ERROR, "picture size invalid (%ux%u)\n", width, height);
    return -1;
}

bool wk_picture_size_allowed(unsigned mb_width, unsigned frame_mb_height, int level_idc)
{
    // The largest picture the program displays: 720 x 576.
    if (mb_width > 720 / 16 || frame_mb_height > 576 / 16)
        return false;
    // The largest frame of each level, in macroblocks. A level_idc the table
    // does not know limits nothing beyond the display size.
    // Neither side may pass the square root of eight frames' worth.
    struct Level {
        int idc;
        unsigned max_frame_mbs;
        unsigned max_side = 0;
    };
    constexpr auto with_sides = [](std::initializer_list<Level> levels) {
        std::array<Level, 17> out{};
        size_t i = 0;
        for (Level l : levels) {
            // max_side becomes the largest s with s * s <= 8 * max_frame_mbs. For 99 macroblocks,
            // 28 * 28 = 784 <= 792 but 29 * 29 = 841 > 792, so max_side is 28.
            while ((l.max_side + 1) * (l.max_side + 1) <= 8 * l.max_frame_mbs)
                ++l.max_side;
            out[i++] = l;
        }
        return out;
    };
    constexpr std::array<Level, 17> kLevels =
        with_sides({{9, 99},    {10, 99},   {11, 396},  {12, 396},   {13, 396},   {20, 396},
                    {21, 792},  {22, 1620}, {30, 1620}, {31, 3600},  {32, 5120},  {40, 8192},
                    {41, 8192}, {42, 8704}, {50, 22080}, {51, 36864}, {52, 36864}});
    // For the last level, 543 * 543 = 294849 <= 294912 = 8 * 36864, while 544 * 544 exceeds it.
    static_assert(kLevels[0].max_side == 28 && kLevels[16].max_side == 543);
    for (const Level& l : kLevels)
        if (l.idc == level_idc)
            return mb_width * frame_mb_height <= l.max_frame_mbs && mb_width <= l.max_side &&
                   frame_mb_height <= l.max_side;
    return true;
}

// ---- code tables --------------------------------------------------------

namespace {

// The code tables are the same for every verifier: built once for the process
// and shared (read only) by all of them, so opening a verifier costs nothing
// for them.
struct SharedVlcTables {
    WkVlc vlc[30] = {};
    int status = 0;
};

const SharedVlcTables& SharedTables()
{
    // The function-local static is built once, on first use. C++ guarantees that initialisation
    // happens exactly once even when several threads call this function.
    static const SharedVlcTables tables = [] {
        SharedVlcTables t;
        int r = 0;
        // Slot layout: 0 is the chroma DC coeff_token, 1 to 4 coeff_token, 5 to 7 chroma DC
        // total_zeros, 8 to 22 total_zeros, 23 to 28 the first six run_before tables, and 29 the
        // last run_before table.
        r |= init_vlc_wk(&t.vlc[0], 8, 20, kWkCavlc.chroma_dc_coeff_token);
        for (int i = 0; i < 4; ++i)
            r |= init_vlc_wk(&t.vlc[1 + i], 8, 68, kWkCavlc.coeff_token[i]);
        for (int i = 0; i < 3; ++i)
            r |= init_vlc_wk(&t.vlc[5 + i], 3, 4, kWkCavlc.chroma_dc_total_zeros[i]);
        for (int i = 0; i < 15; ++i)
            r |= init_vlc_wk(&t.vlc[8 + i], 9, 16, kWkCavlc.total_zeros[i]);
        for (int i = 0; i < 6; ++i)
            r |= init_vlc_wk(&t.vlc[23 + i], 3, 7, kWkCavlc.run_before[i]);
        r |= init_vlc_wk(&t.vlc[29], 6, 16, kWkCavlc.run_before[6]);
        // Results are OR-ed together, so any single failure frees every table and leaves status
        // -1. Every later build_vlc_tables_wk call then fails, and nothing is retried.
        if (r) {
            for (WkVlc& v : t.vlc)
                free_vlc_wk(&v);
            t.status = -1;
        }
        return t;
    }();
    return tables;
}

} // namespace

int build_vlc_tables_wk(WkParserContext* h)
{
    if (h->vlc_built)
        return 0;
    const SharedVlcTables& shared = SharedTables();
    if (shared.status) {
        log_wk(h, WK_LOG_ERROR, "incorrect codes\n");
        return -1;
    }
    // The descriptors are copied, but their tables stay shared with every other verifier.
    for (int i = 0; i < 30; ++i)
        h->vlc[i] = shared.vlc[i];
    // The nC ranges 0-1, 2-3, 4-7 and 8-16 map to slots 1, 2, 3 and 4. For example, nC 5 uses slot
    // 3.
    for (int nc = 0; nc <= 16; ++nc)
        h->coeff_token_by_nc[nc] = h->vlc[nc < 2 ? 1 : nc < 4 ? 2 : nc < 8 ? 3 : 4].table;
    h->vlc_built = 1;
    return 0;
}

void free_vlc_tables_wk(WkParserContext* h)
{
    // The tables are shared: the verifier only lets go of them.
    for (WkVlc& v : h->vlc)
        v = WkVlc{};
    for (auto& table : h->coeff_token_by_nc)
        table = nullptr;
    h->vlc_built = 0;
}

// ---- block operations (kept for the table; nothing is reconstructed) ----

static void clear_blocks_wk(int16_t* blocks)
{
    std::memset(blocks, 0, sizeof(int16_t) * 384);
}

static inline uint8_t clip_pixel_wk(int v)
{
    return static_cast<uint8_t>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

static void idct_add_wk(uint8_t* dst, int16_t* b, int stride)
{
    int t[16];
    // Adding 32 to the DC term makes the final >> 6 round to nearest.
    b[0] += 32;
    // The first pass runs down each column (stride 4), and the second across each row, adding the
    // result to the existing samples.
    for (int i = 0; i < 4; ++i) {
        const int z0 = b[i] + b[i + 8], z1 = b[i] - b[i + 8];
        const int z2 = (b[i + 4] >> 1) - b[i + 12], z3 = b[i + 4] + (b[i + 12] >> 1);
        t[i] = z0 + z3;
        t[i + 4] = z1 + z2;
        t[i + 8] = z1 - z2;
        t[i + 12] = z0 - z3;
    }
    for (int i = 0; i < 4; ++i) {
        const int* r = t + 4 * i;
        const int z0 = r[0] + r[2], z1 = r[0] - r[2];
        const int z2 = (r[1] >> 1) - r[3], z3 = r[1] + (r[3] >> 1);
        uint8_t* d = dst + i * stride;
        d[0] = clip_pixel_wk(d[0] + ((z0 + z3) >> 6));
        d[1] = clip_pixel_wk(d[1] + ((z1 + z2) >> 6));
        d[2] = clip_pixel_wk(d[2] + ((z1 - z2) >> 6));
        d[3] = clip_pixel_wk(d[3] + ((z0 - z3) >> 6));
    }
}

// One 8-point pass: the even outputs come from s[0], s[2], s[4] and s[6], and the odd outputs from
// s[1], s[3], s[5] and s[7].
static void idct8_1d_wk(const int* s, int* d)
{
    const int a0 = s[0] + s[4], a2 = s[0] - s[4];
    const int a4 = (s[2] >> 1) - s[6], a6 = s[2] + (s[6] >> 1);
    const int b0 = a0 + a6, b2 = a2 + a4, b4 = a2 - a4, b6 = a0 - a6;
    const int a1 = -s[3] + s[5] - s[7] - (s[7] >> 1);
    const int a3 = s[1] + s[7] - s[3] - (s[3] >> 1);
    const int a5 = -s[1] + s[7] + s[5] + (s[5] >> 1);
    const int a7 = s[3] + s[5] + s[1] + (s[1] >> 1);
    const int b1 = (a7 >> 2) + a1, b3 = a3 + (a5 >> 2), b5 = (a3 >> 2) - a5, b7 = a7 - (a1 >> 2);
    d[0] = b0 + b7;
    d[7] = b0 - b7;
    d[1] = b2 + b5;
    d[6] = b2 - b5;
    d[2] = b4 + b3;
    d[5] = b4 - b3;
    d[3] = b6 + b1;
    d[4] = b6 - b1;
}

static void idct8_add_wk(uint8_t* dst, int16_t* b, int stride)
{
    int tmp[64], col[8], out[8];
    b[0] += 32;
    // Rows are transformed into tmp, then each column of tmp is transformed and added to dst with
    // rounding and clipping.
    for (int i = 0; i < 8; ++i) {
        int row[8];
        for (int k = 0; k < 8; ++k)
            row[k] = b[8 * i + k];
        idct8_1d_wk(row, tmp + 8 * i);
    }
    for (int i = 0; i < 8; ++i) {
        for (int k = 0; k < 8; ++k)
            col[k] = tmp[8 * k + i];
        idct8_1d_wk(col, out);
        for (int k = 0; k < 8; ++k)
            dst[k * stride + i] = clip_pixel_wk(dst[k * stride + i] + (out[k] >> 6));
    }
}

static void idct_dc_add_wk(uint8_t* dst, int16_t* b, int stride)
{
    // Example: a DC of 100 adds (100 + 32) >> 6 = 2 to each of the 16 samples.
    const int dc = (b[0] + 32) >> 6;
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            dst[y * stride + x] = clip_pixel_wk(dst[y * stride + x] + dc);
}

static void idct8_dc_add_wk(uint8_t* dst, int16_t* b, int stride)
{
    const int dc = (b[0] + 32) >> 6;
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 8; ++x)
            dst[y * stride + x] = clip_pixel_wk(dst[y * stride + x] + dc);
}

void init_block_ops_wk(WkBlockOps* ops, WkCodecContext*)
{
    ops->clear_blocks = clear_blocks_wk;
    ops->idct_add = idct_add_wk;
    ops->idct8_add = idct8_add_wk;
    ops->idct_dc_add = idct_dc_add_wk;
    ops->idct8_dc_add = idct8_dc_add_wk;
}

// ---- buffers of the working picture --------------------------------------

namespace {

// The planes of the last picture records this thread let go of (a verifier
// closed, or a picture size changed), kept for the next records: a picture
// takes back planes at least as large as it needs instead of allocating and
// touching up to 1.4 MB again. Two sets, as a picture start may need a grey
// reference besides the working picture; at most 2 x 1.4 MB stay held.
struct SparePlanesWk {
    struct Set {
        uint8_t* base[3] = {};
        size_t bytes = 0;  // 0: empty
    };
    Set sets[2];
    ~SparePlanesWk();
};

// Set once this thread's spares are gone (at thread exit, after which a
// verifier closed by another object's destructor frees its planes itself).
thread_local bool spare_planes_gone_wk = false;
// Being thread_local, each thread has its own spares, freed by the destructor at thread exit.
thread_local SparePlanesWk spare_planes_wk;

void free_set_wk(SparePlanesWk::Set& set)
{
    for (uint8_t*& p : set.base)
        freep_wk(&p);
    set.bytes = 0;
}

SparePlanesWk::~SparePlanesWk()
{
    for (Set& set : sets)
        free_set_wk(set);
    spare_planes_gone_wk = true;
}

// The smallest spare set of at least `bytes` a plane, moved into the record.
bool take_spare_planes_wk(WkInternalBuffer* buf, size_t bytes)
{
    // After this thread's spares are gone, nothing can be taken, and callers allocate fresh
    // planes.
    if (spare_planes_gone_wk)
        return false;
    SparePlanesWk::Set* best = nullptr;
    // The best fit is the smallest set that is large enough. For example, with sets of 2000 and
    // 1000 bytes, a need of 900 takes the 1000-byte set.
    for (SparePlanesWk::Set& set : spare_planes_wk.sets)
        if (set.bytes >= bytes && (!best || set.bytes < best->bytes))
            best = &set;
    if (!best)
        return false;
    for (int i = 0; i < 3; ++i) {
        buf->base[i] = best->base[i];
        best->base[i] = nullptr;
    }
    buf->plane_bytes = best->bytes;
    // The set is emptied, so the same planes can never be handed to two records.
    best->bytes = 0;
    return true;
}

// Frees the record's planes, or keeps them as a spare set in place of an
// empty or smaller one.
void let_go_of_planes_wk(WkInternalBuffer* buf)
{
    // Planes are kept only if the record has some and this thread's spares still exist.
    if (buf->base[0] && !spare_planes_gone_wk) {
        SparePlanesWk::Set* smallest = &spare_planes_wk.sets[0];
        for (SparePlanesWk::Set& set : spare_planes_wk.sets)
            if (set.bytes < smallest->bytes)
                smallest = &set;
        // Only a set smaller than the record is replaced. For example, with sets of 0 and 500
        // bytes, a 400-byte record replaces the empty one.
        if (smallest->bytes < buf->plane_bytes) {
            free_set_wk(*smallest);
            for (int i = 0; i < 3; ++i) {
                smallest->base[i] = buf->base[i];
                buf->base[i] = nullptr;
            }
            smallest->bytes = buf->plane_bytes;
        }
    }
    // Whatever was not kept is freed, including base[3], and the data pointers are cleared so no
    // stale pointer remains.
    for (int i = 0; i < 4; ++i) {
        freep_wk(&buf->base[i]);
        buf->data[i] = nullptr;
    }
    buf->plane_bytes = 0;
    buf->grey_pending = 0;
}

} // namespace

int avcodec_default_get_buffer_wk(WkCodecContext* avctx, WkPicture* pic)
{
    if (pic->data[0]) {
        log_wk(avctx, WK_LOG_ERROR, "pic->data[0]!=NULL in avcodec_default_get_buffer_wk\n");
        return -1;
    }
    if (avctx->internal_buffer_count >= WK_INTERNAL_BUFFERS) {
        log_wk(avctx, WK_LOG_ERROR, "internal_buffer_count overflow (missing release_buffer?)\n");
        return -1;
    }
    const int w = avctx->width, hgt = avctx->height;
    if (check_dimensions_wk(avctx, static_cast<unsigned>(w), static_cast<unsigned>(hgt)))
        return -1;
    // The records are allocated on the first call. There is one more record than
    // WK_INTERNAL_BUFFERS, and the extra last one only keeps the call counter.
    if (!avctx->internal_buffer) {
        avctx->internal_buffer =
            static_cast<WkInternalBuffer*>(mallocz_wk(sizeof(WkInternalBuffer) * (WK_INTERNAL_BUFFERS + 1)));
        if (!avctx->internal_buffer)
            return -1;
    }
    WkInternalBuffer* last = &avctx->internal_buffer[WK_INTERNAL_BUFFERS];
    last->last_pic_num++;
    // The first internal_buffer_count records are in use, so the next free record is at that
    // index.
    WkInternalBuffer* buf = &avctx->internal_buffer[avctx->internal_buffer_count];
    // Planes of a different size or format are let go of, possibly into the spares, before new
    // ones are made.
    if (buf->base[0] && (buf->width != w || buf->height != hgt || buf->pix_fmt != avctx->pix_fmt))
        let_go_of_planes_wk(buf);
    if (buf->base[0]) {
        // age is the number of get_buffer calls since this record was last handed out.
        pic->age = last->last_pic_num - buf->last_pic_num;
        buf->last_pic_num = last->last_pic_num;
    } else {
        // Planes with a 16-sample edge all round; nothing draws into them,
        // they only keep the line-size bookkeeping of the picture start. They
        // start grey, filled when their samples are first asked for.
        const int edge = 16;
        const int pw = w + 2 * edge, ph = hgt + 2 * edge;
        const int linesize = (pw + 7) & ~7;
        // Example: 720x576 gives pw 752, ph 608 and linesize 752, so each plane is 752 * 608 + 16
        // = 457232 bytes.
        const size_t size = static_cast<size_t>(linesize) * ph + 16;
        if (!take_spare_planes_wk(buf, size)) {
            for (int i = 0; i < 3; ++i) {
                buf->base[i] = static_cast<uint8_t*>(malloc_wk(size));
                if (!buf->base[i]) {
                    for (int k = 0; k < i; ++k)
                        freep_wk(&buf->base[k]);
                    return -1;
                }
            }
            buf->plane_bytes = size;
        }
        buf->grey_pending = 1;
        for (int i = 0; i < 3; ++i) {
            buf->linesize[i] = linesize;
            uint8_t* d = buf->base[i] + edge * linesize + edge;
            // data is moved up to the next 8-byte boundary. The 16 spare bytes in size cover this
            // shift of at most 7.
            d += (8 - reinterpret_cast<uintptr_t>(d) % 8) % 8;
            buf->data[i] = d;
        }
        buf->width = w;
        buf->height = hgt;
        buf->pix_fmt = avctx->pix_fmt;
        buf->last_pic_num = -(1 << 30);
        // A fresh record gets a very large age, so it reads as never used before.
        pic->age = 1 << 30;
    }
    pic->type = FF_BUFFER_TYPE_INTERNAL;
    for (int i = 0; i < 4; ++i) {
        pic->base[i] = buf->base[i];
        pic->data[i] = buf->data[i];
        pic->linesize[i] = buf->linesize[i];
    }
    avctx->internal_buffer_count++;
    return 0;
}

void release_buffer_wk(WkCodecContext* avctx, WkPicture* pic)
{
    if (pic->type != FF_BUFFER_TYPE_INTERNAL || avctx->internal_buffer_count <= 0 || !avctx->internal_buffer)
        return;
    const int last = avctx->internal_buffer_count - 1;
    for (int i = 0; i <= last; ++i) {
        WkInternalBuffer* b = &avctx->internal_buffer[i];
        // Records are matched by data[0]. The match is swapped with the last in-use record, so the
        // in-use ones stay at the front. The planes stay with the record for the next get_buffer.
        if (b->data[0] == pic->data[0]) {
            const WkInternalBuffer tmp = *b;
            *b = avctx->internal_buffer[last];
            avctx->internal_buffer[last] = tmp;
            avctx->internal_buffer_count--;
            for (int k = 0; k < 4; ++k)
                pic->data[k] = nullptr;
            return;
        }
    }
}

uint8_t* const* picture_samples_wk(WkCodecContext* avctx, WkPicture* pic)
{
    if (!pic->data[0] || !avctx->internal_buffer)
        return nullptr;
    for (int i = 0; i < avctx->internal_buffer_count; ++i) {
        WkInternalBuffer* b = &avctx->internal_buffer[i];
        if (b->data[0] != pic->data[0])
            continue;
        // The grey fill covers each plane's full plane_bytes, edges included. It happens once per
        // record, on first access.
        if (b->grey_pending) {
            for (int k = 0; k < 3; ++k)
                std::memset(b->base[k], 128, b->plane_bytes);
            b->grey_pending = 0;
        }
        return pic->data;
    }
    // A picture whose data[0] matches no in-use record gets null.
    return nullptr;
}

static void free_internal_buffers_wk(WkCodecContext* avctx)
{
    if (!avctx->internal_buffer)
        return;
    // The loop includes the extra counter record, whose base pointers are null.
    for (int i = 0; i <= WK_INTERNAL_BUFFERS; ++i)
        let_go_of_planes_wk(&avctx->internal_buffer[i]);
    freep_wk(&avctx->internal_buffer);
    avctx->internal_buffer_count = 0;
}

// ---- picture stores ------------------------------------------------------

int setup_picture_stores_wk(WkParserContext* h)
{
    if (h->avctx->thread_count > 8) {
        log_wk(h, WK_LOG_ERROR, "too many threads\n");
        return -1;
    }
    if (check_dimensions_wk(h, static_cast<unsigned>(h->width), static_cast<unsigned>(h->height)))
        return -1;
    // The cropped size is rounded up to whole macroblocks.
    h->mb_width = (h->width + 15) / 16;
    h->mb_height = (h->height + 15) / 16;
    if (h->avctx->thread_count > h->mb_height) {
        log_wk(h, WK_LOG_ERROR, "too many threads\n");
        return -1;
    }
    // Each stride has one extra column, so rows do not run into each other.
    h->mb_stride = h->mb_width + 1;
    h->b8_stride = 2 * h->mb_width + 1;
    h->b4_stride = 4 * h->mb_width + 1;
    h->mb_num = h->mb_width * h->mb_height;
    h->mb_index2xy = static_cast<int32_t*>(mallocz_wk(sizeof(int32_t) * (h->mb_num + 1)));
    if (!h->mb_index2xy) {
        log_wk(h, WK_LOG_ERROR, "Cannot allocate memory.");
        free_picture_stores_wk(h);
        return -1;
    }
    // mb_index2xy maps a raster macroblock index to its strided position. For example, with
    // mb_width 45, index 50 (x 5, y 1) maps to 5 + 46 = 51.
    for (int y = 0; y < h->mb_height; ++y)
        for (int x = 0; x < h->mb_width; ++x)
            h->mb_index2xy[x + y * h->mb_width] = x + y * h->mb_stride;
    // The extra entry at mb_num points one past the last macroblock of the last row.
    // er_add_slice_wk may look up that end position.
    h->mb_index2xy[h->mb_num] = (h->mb_height - 1) * h->mb_stride + h->mb_width;
    h->context_initialized = 1;
    return 0;
}

void free_picture_stores_wk(WkParserContext* h)
{
    for (WkPicture& p : h->picture) {
        // Shared buffers are not released here. mb_type is freed for every slot.
        if (p.data[0] && p.type != FF_BUFFER_TYPE_SHARED)
            release_buffer_wk(h->avctx, &p);
        freep_wk(&p.mb_type_base);
        p.mb_type = nullptr;
    }
    freep_wk(&h->mb_index2xy);
    h->context_initialized = 0;
    h->current_picture_ptr = h->last_picture_ptr = h->next_picture_ptr = nullptr;
    h->linesize = h->uvlinesize = 0;
    // The internal buffers are freed last; their planes may be kept as spares by
    // let_go_of_planes_wk.
    free_internal_buffers_wk(h->avctx);
}

int alloc_size_tables_wk(WkParserContext* h)
{
    // One spare row is added, matching the mb_stride * (mb_height + 1) layout used for mb_type.
    const size_t slots = static_cast<size_t>(h->mb_stride) * (h->mb_height + 1);
    h->slice_table = static_cast<int32_t*>(mallocz_wk(sizeof(int32_t) * slots));
    h->non_zero_count = static_cast<uint8_t(*)[24]>(mallocz_wk(24 * slots));
    if (!h->slice_table || !h->non_zero_count) {
        log_wk(h, WK_LOG_ERROR, "Cannot allocate memory.");
        free_size_tables_wk(h);
        return -1;
    }
    h->size_tables_ready = 1;
    return 0;
}

void free_size_tables_wk(WkParserContext* h)
{
    freep_wk(&h->slice_table);
    freep_wk(&h->non_zero_count);
    h->size_tables_ready = 0;
    // Stored parameter sets are freed together with the size tables, so after a size change only a
    // header's by-value copies remain.
    for (WkSps*& s : h->sps_buffers)
        freep_wk(&s);
    for (WkPps*& p : h->pps_buffers)
        freep_wk(&p);
}

// ---- picture start -------------------------------------------------------

static int start_picture_once_wk(WkParserContext* h)
{
    WkCodecContext* avctx = h->avctx;
    // Buffers of non-reference pictures are given back before a slot is chosen.
    for (WkPicture& p : h->picture)
        if (p.data[0] && !p.reference)
            release_buffer_wk(avctx, &p);

    WkPicture* pic = nullptr;
    // A working picture that has no buffer yet is reused.
    if (h->current_picture_ptr && !h->current_picture_ptr->data[0]) {
        pic = h->current_picture_ptr;
    } else {
        // Empty slots that already have a buffer type are preferred over any other empty slot.
        for (WkPicture& p : h->picture)
            if (!p.data[0] && p.type) {
                pic = &p;
                break;
            }
        if (!pic)
            for (WkPicture& p : h->picture)
                if (!p.data[0]) {
                    pic = &p;
                    break;
                }
    }
    if (!pic) {
        log_wk(h, WK_LOG_ERROR, "Internal error, picture buffer overflow\n");
        return -1;
    }
    // A reference picture records its structure as its reference value; a droppable one records 0.
    pic->reference = h->droppable ? 0 : h->picture_structure;

    const int r = avctx->get_buffer(avctx, pic);
    // A zero age or type, or no samples, counts as failure even when the callback returned 0.
    if (r || !pic->age || !pic->type || !pic->data[0]) {
        log_wk(h, WK_LOG_ERROR, "get_buffer() failed (%d %d %d %p)\n", r, pic->age, pic->type,
               static_cast<void*>(pic->data[0]));
        return -1;
    }
    // Once set, the line sizes must stay the same for every later picture.
    if (h->linesize && (h->linesize != pic->linesize[0] || h->uvlinesize != pic->linesize[1])) {
        log_wk(h, WK_LOG_ERROR, "get_buffer() failed (stride changed)\n");
        avctx->release_buffer(avctx, pic);
        return -1;
    }
    if (pic->linesize[1] != pic->linesize[2]) {
        log_wk(h, WK_LOG_ERROR, "get_buffer() failed (uv stride mismatch)\n");
        avctx->release_buffer(avctx, pic);
        return -1;
    }
    h->linesize = pic->linesize[0];
    h->uvlinesize = pic->linesize[1];

    if (!pic->mb_type_base) {
        const size_t n = static_cast<size_t>(h->mb_stride) * (h->mb_height + 1);
        pic->mb_type_base = static_cast<uint32_t*>(mallocz_wk(sizeof(uint32_t) * n));
        if (!pic->mb_type_base) {
            log_wk(h, WK_LOG_ERROR, "Cannot allocate memory.");
            avctx->release_buffer(avctx, pic);
            return -1;
        }
        pic->mb_type = pic->mb_type_base;
    }
    h->current_picture_ptr = pic;
    pic->pict_type = h->pict_type;
    pic->key_frame = (h->pict_type == FF_I_TYPE);
    // Only non-B pictures shift the pointers: last takes next, and next takes this picture unless
    // it is droppable.
    if (h->pict_type != FF_B_TYPE) {
        h->last_picture_ptr = h->next_picture_ptr;
        if (!h->droppable)
            h->next_picture_ptr = pic;
    }
    return 0;
}

int start_picture_wk(WkParserContext* h)
{
    if (start_picture_once_wk(h))
        return -1;
    // Trace: the first call sets next to pic1. Here last is still empty, so a second call keeps
    // pic1 (it is a reference), moves it to last, and makes pic2 both next and the working
    // picture.
    if (h->pict_type != FF_I_TYPE && (!h->last_picture_ptr || !h->last_picture_ptr->data[0]) && !h->droppable) {
        log_wk(h, WK_LOG_ERROR, "warning: first frame is no keyframe\n");
        // The grey picture just started becomes the reference; a second one
        // becomes the working picture.
        if (start_picture_once_wk(h))
            return -1;
    }
    return 0;
}

void er_add_slice_wk(WkParserContext* h, int startx, int starty, int endx, int endy, int)
{
    if (!h->mb_index2xy || h->mb_width <= 0 || h->mb_height <= 0)
        return;
    // Both ends are clipped. The end may equal mb_num, which reads the extra entry of mb_index2xy.
    const int start_i = clip_wk(startx + starty * h->mb_width, 0, h->mb_num - 1);
    const int end_i = clip_wk(endx + endy * h->mb_width, 0, h->mb_num);
    const int start_xy = h->mb_index2xy[start_i];
    const int end_xy = h->mb_index2xy[end_i];
    if (start_xy > end_xy)
        log_wk(h, WK_LOG_ERROR, "internal error, slice end before start\n");
    // Error resilience is off: nothing is recorded.
}

// ---- open / decode / close -------------------------------------------------

static int h264_init_wk(WkCodecContext* avctx)
{
    WkParserContext* h = avctx->priv_data;
    h->avctx = avctx;
    // low_delay 1 makes split_nal_units_wk set has_b_frames to 0 on each SPS, unless it is already
    // 2 or more.
    h->low_delay = 1;
    avctx->pix_fmt = 0;
    if (build_vlc_tables_wk(h))
        return -1;
    h->is_avc = 0;
    h->intra_gb_ptr = h->inter_gb_ptr = &h->gb;
    return 0;
}

// Whether the slices of this call covered every macroblock of the picture
// (of the field, for field pictures).
static bool picture_covered_wk(const WkParserContext* h)
{
    if (!h->slice_table || h->mb_width <= 0 || h->mb_height <= 0)
        return false;
    int covered = 0;
    for (int y = 0; y < h->mb_height; ++y)
        for (int x = 0; x < h->mb_width; ++x)
            if (h->slice_table[x + y * h->mb_stride] >= h->wk_first_slice)
                ++covered;
    // A field picture needs only half the frame's macroblocks.
    const int needed = h->picture_structure == PICT_FRAME ? h->mb_num : h->mb_num / 2;
    return covered >= needed;
}

static int h264_decode_wk(WkCodecContext* avctx, void*, int* got_picture, const uint8_t* buf, int size)
{
    WkParserContext* h = avctx->priv_data;
    h->wk = avctx->wk;
    *got_picture = 0;
    // Empty input returns 0 with no picture.
    if (size <= 0 || !buf)
        return 0;  // nothing is ever delayed, so there is nothing to hand back

    WatermarkContext* wk = h->wk;
    const bool checking = wk && wk->enabled;
    if (checking) {
        // A frame is judged as a whole: mismatches of every slice add up.
        wk->mismatch_count = 0;
        h->wk_slices_seen = h->wk_mbs_tested = h->wk_unverifiable = 0;
        // Slice numbers above those of earlier calls mark the slices of this call. For example,
        // current_slice 10 makes the first slice here number 11.
        h->wk_first_slice = h->current_slice + 1;
        // The records are cleared so that prepare_slice_buffers allocates a fresh bitmap and mark
        // array for this call.
        h->wk_marks_alloc = nullptr;
        h->wk_bitmap_alloc = nullptr;
        h->wk_marks_count = h->wk_bitmap_words = 0;
    }
    const int consumed = split_nal_units_wk(h, buf, size);
    if (checking && !h->wk_unverifiable && h->wk_mbs_tested && !picture_covered_wk(h))
        h->wk_unverifiable = 1;  // a slice is missing: part of the picture went unchecked
    if (checking) {
        // A frame handed to the check says it carries the mark; one that
        // cannot be checked in full is never passed.
        if (consumed < 0 || h->wk_unverifiable || h->wk_mbs_tested == 0) {
            wk->mismatch_count += 1;
        }
        wk->result = wk->mismatch_count ? -1 : 0;
        // A frame that parsed but could not be fully checked returns -1 as well.
        if (consumed >= 0 && (h->wk_unverifiable || h->wk_mbs_tested == 0))
            return -1;
    }
    if (consumed < 0)
        return -1;
    // At least one byte is reported consumed. When fewer than 10 bytes would be left, the whole
    // buffer is claimed; for example, size 100 and consumed 95 return 100.
    int r = consumed ? consumed : 1;
    if (r + 10 > size)
        r = size;
    return r;
}

static int h264_close_wk(WkCodecContext* avctx)
{
    WkParserContext* h = avctx->priv_data;
    for (int i = 0; i < 3; ++i) {
        // The three RBSP buffers, one per partition kind, are freed here.
        freep_wk(&h->rbsp_buffer[i]);
        h->rbsp_buffer_size[i] = 0;
    }
    free_size_tables_wk(h);
    free_picture_stores_wk(h);
    return 0;
}

static int h264_flush_wk(WkCodecContext*)
{
    return 0;
}

// The size entry lets open_codec_wk allocate one zeroed WkParserContext for each opened instance.
const WkCodecDescriptor h264_wk_decoder = {
    "h264", 0, WK_CODEC_ID_H264, static_cast<int32_t>(sizeof(WkParserContext)),
    h264_init_wk, h264_decode_wk, h264_close_wk, h264_flush_wk, 1,
};

int open_codec_wk(WkCodecContext* avctx, const WkCodecDescriptor* codec)
{
    // A non-zero value before the increment means another open or close is running. The counter is
    // restored and the call fails.
    if (open_close_in_progress_wk++) {
        log_wk(avctx, WK_LOG_ERROR, "insufficient thread locking around avcodec_open/close()\n");
        open_close_in_progress_wk--;
        return -1;
    }
    int ret = -1;
    // Opening works only on a context with no codec yet.
    if (!avctx->codec && codec) {
        avctx->priv_data = static_cast<WkParserContext*>(mallocz_wk(static_cast<size_t>(codec->priv_data_size)));
        if (avctx->priv_data) {
            avctx->codec = codec;
            avctx->codec_id = codec->id;
            avctx->frame_number = 0;
            avctx->thread_count = 1;
            // If init fails, the tables are let go of and the private data is freed, leaving the
            // context unopened.
            if (codec->init(avctx) < 0) {
                free_vlc_tables_wk(avctx->priv_data);
                freep_wk(&avctx->priv_data);
                avctx->codec = nullptr;
            } else {
                ret = 0;
            }
        }
    }
    open_close_in_progress_wk--;
    return ret;
}

int close_codec_wk(WkCodecContext* avctx)
{
    if (open_close_in_progress_wk++) {
        log_wk(avctx, WK_LOG_ERROR, "insufficient thread locking around avcodec_open/close()\n");
        open_close_in_progress_wk--;
        return -1;
    }
    if (avctx->codec && avctx->priv_data)
        avctx->codec->close(avctx);
    // Buffers are freed again after close; those close already freed are null and are passed over.
    free_internal_buffers_wk(avctx);
    freep_wk(&avctx->priv_data);
    avctx->codec = nullptr;
    open_close_in_progress_wk--;
    return 0;
}

int decode_video_wk(WkCodecContext* avctx, WkFrame* frame, int* got_picture, const uint8_t* buf, int size)
{
    *got_picture = 0;
    if (!avctx->codec)
        return -1;
    const int r = avctx->codec->decode(avctx, frame, got_picture, buf, size);
    // frame_number counts only calls that produced a picture, and h264_decode_wk leaves
    // *got_picture at 0.
    if (*got_picture)
        avctx->frame_number++;
    return r;
}
