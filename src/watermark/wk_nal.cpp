// Splitting an access unit into NAL units, extracting their payloads, the
// stream hash and the dispatch to the parameter-set and slice parsers.
#include <cstdio>
#include <cstring>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include "watermark/wk_internal.h"

// Sixteen places are tested at once where the vector unit allows; the rest
// hops from zero byte to zero byte (zero bytes are rare in coded data).
int find_zero_pair_wk(const uint8_t* src, int from, int length)
{
#if defined(__SSE2__)
    // Places from .. from + 15 need bytes up to from + 17.
    const __m128i zero = _mm_setzero_si128();
    // _mm_min_epu8(c, three) equals c exactly when the third byte is 0 to 3. Each lane of hit is
    // therefore set where the bytes read 00 00 0x with x <= 3. For example, bytes 00 00 01 at from
    // + 5 set lane 5.
    const __m128i three = _mm_set1_epi8(3);
    // The loop needs from >= 0 and at least 18 bytes from `from`, so the last load ends at from +
    // 17 inside the buffer. Shorter tails are left to the scalar loop below.
    while (from >= 0 && length - from >= 18) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from + 1));
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + from + 2));
        const __m128i hit = _mm_and_si128(_mm_and_si128(_mm_cmpeq_epi8(a, zero), _mm_cmpeq_epi8(b, zero)),
                                          _mm_cmpeq_epi8(_mm_min_epu8(c, three), c));
        // movemask puts lane k's top bit into bit k, so the lowest set bit is the first matching
        // place. In the example above, the mask has bit 5 set and the function returns from + 5.
        const unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit));
        if (mask)
            return from + __builtin_ctz(mask);
        from += 16;
    }
#endif
    while (from + 2 < length) {
        // memchr searches length - 2 - from bytes, so any zero it finds is at most at length - 3.
        // That keeps src[i + 1] and src[i + 2] inside the buffer.
        const void* zero = std::memchr(src + from, 0, static_cast<size_t>(length - 2 - from));
        if (!zero)
            break;
        const int i = static_cast<int>(static_cast<const uint8_t*>(zero) - src);
        if (src[i + 1] == 0 && src[i + 2] <= 3)
            return i;
        // A zero that does not start 00 00 0x may still be the first zero of a pair at i + 1, so
        // the search resumes one byte later rather than at i + 2.
        from = i + 1;
    }
    // Returning length means no 00 00 0x exists. Callers take this to mean the unit runs to the
    // end of the buffer.
    return length;
}

namespace {

// The first place p >= from with 00 00 01 at p and a byte after it
// (p + 3 < size), or -1. The 01 bytes are looked for with memchr.
int find_start_code(const uint8_t* buf, int from, int size)
{
    int one = from + 2;  // where the 01 of a code at `from` stands
    // p = one - 2 must satisfy p + 3 < size, which is the same as one + 1 < size.
    while (one + 1 < size) {
        // The search window stops one byte short of the end, so any 01 found has a byte after it.
        const void* hit = std::memchr(buf + one, 1, static_cast<size_t>(size - 1 - one));
        if (!hit)
            return -1;
        one = static_cast<int>(static_cast<const uint8_t*>(hit) - buf);
        // one never drops below from + 2, so one - 2 is always at or past `from`. For example,
        // from 0 and bytes 00 00 01 65 give one = 2 and return 0.
        if (buf[one - 1] == 0 && buf[one - 2] == 0)
            return one - 2;
        // A 01 without two zeros before it is not a start code, so the search goes on after it.
        ++one;
    }
    return -1;
}

// Finds the unit's end: the first 00 00 0x (x <= 3) after the header. Sets
// *escaped when that place is an emulation prevention sequence.
int find_unit_end(const uint8_t* src, int length, bool* escaped)
{
    // src starts after the header byte. The first 00 00 0x found decides the outcome. If it is 00
    // 00 03, the real end lies further on and only unescape can find it, so the whole length is
    // returned as an upper bound.
    const int i = find_zero_pair_wk(src, 0, length);
    *escaped = i < length && src[i + 2] == 3;
    return *escaped ? length : i;
}

// Copies the payload without its emulation prevention bytes up to the
// unit's end; returns the RBSP length and the bytes consumed.
int unescape(const uint8_t* src, int length, uint8_t* dst, int* consumed)
{
    // si reads the source and di writes dst. di never exceeds si, so dst needs room for at most
    // length bytes.
    int si = 0, di = 0;
    while (si < length) {
        const int i = find_zero_pair_wk(src, si, length);
        std::memcpy(dst + di, src + si, static_cast<size_t>(i - si));
        di += i - si;
        si = i;
        // Reaching length, or a pair followed by 00 to 02, ends the unit. si is left there, and
        // that position becomes *consumed.
        if (i == length || src[i + 2] != 3)
            break;
        // For 00 00 03, the two zeros are kept and the 03 is dropped. For example, AA 00 00 03 01
        // becomes AA 00 00 01, because the 01 is copied on the next pass.
        dst[di++] = 0;
        dst[di++] = 0;
        si += 3;
    }
    *consumed = si;
    return di;
}

// Gives wk a zeroed mismatch bitmap and a zeroed per-macroblock mark array sized for the frame.
// Arrays this parser allocated are reused for later slices as long as wk still points at them and
// the size has not changed.
void prepare_slice_buffers(WkParserContext* h, WatermarkContext* wk)
{
    const int mb_num = h->mb_num > 0 ? h->mb_num : 0;
    // One bit per macroblock plus a spare word. For example, 99 macroblocks need 4 words (128
    // bits), and exactly 64 macroblocks get 3 words.
    const int words = mb_num / 32 + 1;
    // h264_decode_wk clears wk_bitmap_alloc at the start of each checked call. The first slice of
    // a call therefore always allocates, and later slices of the same call reuse that allocation.
    if (!h->wk_bitmap_alloc || wk->mismatch_bitmap != h->wk_bitmap_alloc || h->wk_bitmap_words != words) {
        // Memory is freed only when wk still points at this parser's own allocation. A bitmap wk
        // received from somewhere else is not freed here.
        if (h->wk_bitmap_alloc && wk->mismatch_bitmap == h->wk_bitmap_alloc)
            free_wk(h->wk_bitmap_alloc);
        h->wk_bitmap_alloc = static_cast<uint32_t*>(mallocz_wk(sizeof(uint32_t) * static_cast<size_t>(words)));
        // If the allocation fails, the recorded word count becomes 0, so bitmap_words never
        // describes memory that does not exist.
        h->wk_bitmap_words = h->wk_bitmap_alloc ? words : 0;
        wk->mismatch_bitmap = h->wk_bitmap_alloc;
    }
    wk->bitmap_words = h->wk_bitmap_words;
    // The marks cover the whole frame: a later slice keeps the marks of the
    // earlier ones.
    if (!h->wk_marks_alloc || wk->mb_marks != h->wk_marks_alloc || h->wk_marks_count != mb_num) {
        if (h->wk_marks_alloc && wk->mb_marks == h->wk_marks_alloc)
            free_wk(h->wk_marks_alloc);
        // mallocz_wk zero-fills, so every macroblock of a newly sized frame starts unmarked.
        h->wk_marks_alloc = static_cast<uint8_t*>(mallocz_wk(static_cast<size_t>(mb_num)));
        h->wk_marks_count = h->wk_marks_alloc ? mb_num : 0;
        wk->mb_marks = h->wk_marks_alloc;
    }
}

void ensure_frame_ready(WatermarkContext* wk)
{
    // The frame is initialised and the four-entry, zeroed hash_group is allocated only while
    // frame_ready is 0.
    if (!wk->frame_ready) {
        wk_init_frame(wk);
        wk->hash_group = static_cast<int32_t*>(mallocz_wk(4 * sizeof(int32_t)));
    }
}

void run_slices_wk(WkParserContext* h)
{
    // Slice data is parsed for every queued slice, checked or not. Only a negative result while
    // checking is on affects the outcome, and then only through wk_unverifiable.
    const int r = parse_slice_data_wk(h->avctx, h);
    if (r < 0 && h->wk && h->wk->enabled)
        h->wk_unverifiable = 1;
}

}  // namespace

// Walks buf from one start code to the next. For each unit it reads the header byte, finds where
// the unit ends, and builds the RBSP, copying it into a per-type buffer only when emulation
// prevention bytes occur. It then derives the payload's bit length and dispatches on the unit
// type. The return value is the offset just past the last unit handled, or -1 when a buffer cannot
// be grown or a length would overflow.
int split_nal_units_wk(WkParserContext* h, const uint8_t* buf, int buf_size)
{
    WatermarkContext* wk = h->wk;
    const bool enabled = wk && wk->enabled;
    int pos = 0;

    for (;;) {
        // A start code counts as four bytes when anything stands before it.
        const int found = find_start_code(buf, pos, buf_size);
        if (found < 0)
            break;
        // For example, with pos 0, a start code found at 1 (after a leading zero) counts 4 bytes,
        // and one found at 0 counts 3.
        const int start_code_length = found > pos ? 4 : 3;
        pos = found + 3;
        if (wk)
            wk->start_code_length = start_code_length;

        // Extraction.
        const uint8_t* unit = buf + pos;
        // find_start_code guarantees a byte after 00 00 01, so avail is at least 1 and unit[0] can
        // be read.
        const int avail = buf_size - pos;
        const uint8_t header = unit[0];
        // For example, header 0x65 gives nal_ref_idc 3 (0x65 >> 5) and unit type 5 (0x65 & 0x1F).
        h->nal_ref_idc = header >> 5;
        h->nal_unit_type = header & 0x1F;
        const uint8_t* src = unit + 1;
        int length = avail - 1;
        bool escaped = false;
        length = find_unit_end(src, length, &escaped);
        const uint8_t* rbsp = src;
        int rbsp_length = length;
        // The +1 accounts for the header byte. It is not part of src, but it is consumed and
        // hashed.
        int consumed = length + 1;
        if (escaped) {
            // Partition B (type 3) gets buffer 2, partition C (type 4) gets buffer 1, and every
            // other type uses buffer 0. Partition A's RBSP, read through gb, therefore stays valid
            // while B and C are unescaped and read through intra_gb and inter_gb.
            const int bi = h->nal_unit_type == 4 ? 1 : (h->nal_unit_type == 3 ? 2 : 0);
            void* p = fast_realloc_wk(h->rbsp_buffer[bi], &h->rbsp_buffer_size[bi], static_cast<size_t>(length) + 1);
            // On failure the whole call returns -1. fast_realloc_wk has already set the recorded
            // size to 0, so the next call will allocate again.
            if (!p)
                return -1;
            h->rbsp_buffer[bi] = static_cast<uint8_t*>(p);
            int used = 0;
            rbsp_length = unescape(src, length, h->rbsp_buffer[bi], &used);
            rbsp = h->rbsp_buffer[bi];
            // The unit ends where unescape stopped in the source, not where the shorter RBSP ends.
            // consumed counts source bytes plus the header.
            consumed = used + 1;
        }
        std::printf("consumed = %x\n", consumed);
        if (rbsp_length < 0)
            return -1;
        // Trailing zero bytes are not payload. They are stripped first so that the last byte left
        // holds the stop bit.
        while (rbsp_length > 0 && rbsp[rbsp_length - 1] == 0)
            --rbsp_length;
        int bit_length = 0;
        if (rbsp_length > 0) {
            const unsigned last = rbsp[rbsp_length - 1];
            // trailing counts the stop bit and the zero bits below it. For example, a last byte of
            // 0x80 gives 8 and 0x01 gives 1, so bit_length stops just before the stop bit. The
            // stripping above guarantees the byte is non-zero, so this loop ends.
            int trailing = 1;
            while (!(last & (1u << (trailing - 1))))
                ++trailing;
            // This guard keeps 8 * rbsp_length within int range.
            if (rbsp_length > (0x7FFFFFFF - 8) / 8)
                return -1;
            bit_length = 8 * rbsp_length - trailing;
        }
        // The unit's start is saved so that the raw bytes, header and emulation prevention bytes
        // included, can be hashed after pos moves on.
        const int unit_start = pos;
        pos += consumed;

        if (enabled) {
            wk->slice_index = 0;
            wk->result = 0;
        }
        const int type = h->nal_unit_type;
        // Any unit other than partition B or C ends a pending partition A, so a later C cannot be
        // paired with a stale A.
        if (type != 3 && type != 4)
            h->partition_a_pending = 0;

        bool refused = false;
        bool queued = false;
        switch (type) {
        case 5:
            // An IDR slice drops all references, then goes on as an ordinary slice.
            release_references_wk(h);
            [[fallthrough]];
        case 1:
            init_bit_reader_wk(&h->gb, rbsp, bit_length);
            // A non-partitioned slice reads its residual data through gb as well, so both
            // partition readers point at it.
            h->intra_gb_ptr = h->inter_gb_ptr = &h->gb;
            h->data_partitioning = 0;
            if (enabled)
                h->wk_slices_seen++;
            if (decode_slice_header_wk(h, h) < 0) {
                refused = true;
                break;
            }
            if (type == 5 && h->current_picture_ptr)
                h->current_picture_ptr->key_frame = 1;
            // Only primary slices, those with redundant_pic_count 0, have their slice data parsed.
            queued = h->redundant_pic_count == 0;
            if (enabled) {
                ensure_frame_ready(wk);
                prepare_slice_buffers(h, wk);
                wk->nal_type = type;
                wk->slice_type = h->slice_type;
                // slice_num is 1-based and counts the headers accepted so far, so slice_index is
                // 0-based.
                wk->slice_index = h->slice_num - 1;
                wk_select_slice(wk);
                if (wk->slice_selected) {
                    // wk_set_hash and wk_reload_slice run before wk_hash_nal below, so this unit's
                    // bytes go into the hash only after the selected slice is set up.
                    wk_set_hash(wk, wk->key_word);
                    wk_reload_slice(wk);
                }
                // The raw unit is hashed exactly as it appears in the stream, including the header
                // byte and any 03 escape bytes. The last argument is 1 for slices and 0 for
                // parameter sets.
                wk_hash_nal(wk, buf + unit_start, consumed, 1);
                wk->result = 0;
                if (h->pps.cabac)
                    h->wk_unverifiable = 1;  // a CABAC slice cannot be checked
            }
            break;
        case 2:
            init_bit_reader_wk(&h->gb, rbsp, bit_length);
            // Partition A carries no residual reader of its own. Partitions B and C set
            // intra_gb_ptr and inter_gb_ptr when they arrive.
            h->intra_gb_ptr = h->inter_gb_ptr = nullptr;
            h->data_partitioning = 1;
            h->seen_partition_b = 0;
            if (enabled) {
                h->wk_slices_seen++;
                wk->slice_selected = 0;
                h->wk_unverifiable = 1;  // partitioned slices carry no checked bits
            }
            if (decode_slice_header_wk(h, h) < 0)
                refused = true;
            else
                h->partition_a_pending = 1;
            if (enabled)
                wk->slice_selected = 0;
            break;
        case 3:
            init_bit_reader_wk(&h->intra_gb, rbsp, bit_length);
            h->intra_gb_ptr = &h->intra_gb;
            h->seen_partition_b = 1;
            break;
        case 4:
            init_bit_reader_wk(&h->inter_gb, rbsp, bit_length);
            h->inter_gb_ptr = &h->inter_gb;
            // The slice data runs only after A, B and C have all been seen with the context
            // initialised. Clearing partition_a_pending stops the same A from being run twice.
            if (h->redundant_pic_count == 0 && h->seen_partition_b && h->data_partitioning &&
                h->partition_a_pending && h->context_initialized && h->intra_gb_ptr) {
                queued = true;
                h->partition_a_pending = 0;
            }
            break;
        case 6:
            init_bit_reader_wk(&h->gb, rbsp, bit_length);
            decode_sei_wk(h);
            break;
        case 7:
            if (enabled) {
                wk->nal_type = 7;
                ensure_frame_ready(wk);
                wk_hash_nal(wk, buf + unit_start, consumed, 0);
                wk->result = 0;
            }
            init_bit_reader_wk(&h->gb, rbsp, bit_length);
            decode_sps_wk(h);
            // A value of 2 or more is kept. Otherwise it becomes 0 for low-delay streams and 1 for
            // others.
            if (h->avctx->has_b_frames < 2)
                h->avctx->has_b_frames = h->low_delay ? 0 : 1;
            break;
        case 8:
            if (enabled) {
                wk->nal_type = 8;
                ensure_frame_ready(wk);
                wk_hash_nal(wk, buf + unit_start, consumed, 0);
                wk->result = 0;
            }
            init_bit_reader_wk(&h->gb, rbsp, bit_length);
            decode_pps_wk(h, bit_length);
            break;
        case 9:
        // Access unit delimiters, sequence and stream ends, filler, SPS extensions and auxiliary
        // slices need no parsing here.
        case 10:
        case 11:
        case 12:
        case 13:
        case 19:
            break;
        default:
            log_wk(h, WK_LOG_DEBUG, "Unknown NAL code: %d (%d bits)\n", type, bit_length);
            break;
        }
        if (queued)
            run_slices_wk(h);
        if (enabled)
            wk->result = wk->mismatch_count ? -1 : 0;
        if (refused) {
            log_wk(h, WK_LOG_ERROR, "decode_slice_header_wk error\n");
            if (enabled)
                h->wk_unverifiable = 1;
        }
    }
    // When the last unit runs to the end of buf, pos equals buf_size.
    return pos;
}
