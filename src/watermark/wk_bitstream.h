// Bit reading for the verifier: fixed-length fields, Exp-Golomb codes and the
// table-driven CAVLC code reader. Reads past the end of a payload yield zero
// bits and never touch memory outside it.
#pragma once

#include <cstdint>
#include <cstring>

// The bit window's steps are forced inline, so that the residual parser's
// window stays in registers even in an instrumented build, where the
// compiler would otherwise call them (and check the window's address at
// every call). The reader's steps, called from many more places, are left
// to the compiler.
#define WK_INLINE __attribute__((always_inline)) static inline

struct WkBitReader {
    const uint8_t* buffer;
    const uint8_t* buffer_end;  // first byte after the payload
    int32_t index;              // bits consumed so far
    int32_t size_in_bits;
    int32_t index_limit;        // the position never grows beyond this
};

struct WkVlc {
    int32_t bits;
    int16_t (*table)[2];  // [symbol, length]
    int32_t table_size;
    int32_t table_allocated;
};

void init_bit_reader_wk(WkBitReader* r, const uint8_t* buffer, int bit_count);

// The big-endian word of `bytes` (4 or 8) bytes at `at` of a payload of
// `avail` bytes, zero bytes standing in for those past its end. Taken out of
// line: only the last few bytes of a payload, and reads past it, come here.
uint64_t wk_load_tail(const uint8_t* buffer, uint64_t at, uint64_t avail, int bytes);

static inline uint32_t wk_fetch32(const WkBitReader* r)
{
    // The position is at most INT_MAX bits, so the sum cannot wrap.
    const uint32_t byte = static_cast<uint32_t>(r->index) >> 3;
    const uint32_t avail = static_cast<uint32_t>(r->buffer_end - r->buffer);
    uint32_t w;
    if (__builtin_expect(byte + 4 <= avail, 1)) {
        std::memcpy(&w, r->buffer + byte, 4);
        w = __builtin_bswap32(w);
    } else {
        w = static_cast<uint32_t>(wk_load_tail(r->buffer, byte, avail, 4));
    }
    return w << (r->index & 7);
}

// The next 57 bits or more, most significant first (the low bits below
// them are zero).
static inline uint64_t wk_fetch64(const WkBitReader* r)
{
    const uint32_t byte = static_cast<uint32_t>(r->index) >> 3;
    const uint32_t avail = static_cast<uint32_t>(r->buffer_end - r->buffer);
    uint64_t w;
    if (__builtin_expect(byte + 8 <= avail, 1)) {
        std::memcpy(&w, r->buffer + byte, 8);
        w = __builtin_bswap64(w);
    } else {
        w = wk_load_tail(r->buffer, byte, avail, 8);
    }
    return w << (r->index & 7);
}

static inline void wk_advance(WkBitReader* r, int n)
{
    r->index = (n > r->index_limit - r->index) ? r->index_limit : r->index + n;
}

static inline unsigned show_bits_wk(const WkBitReader* r, int n)
{
    return wk_fetch32(r) >> (32 - n);
}

static inline unsigned read_bits_wk(WkBitReader* r, int n)
{
    const unsigned v = wk_fetch32(r) >> (32 - n);
    wk_advance(r, n);
    return v;
}

static inline unsigned read_bit_wk(WkBitReader* r)
{
    return read_bits_wk(r, 1);
}

static inline void skip_bits_wk(WkBitReader* r, int n)
{
    if (n > 0)
        wk_advance(r, n);
}

static inline int bits_read_wk(const WkBitReader* r)
{
    return r->index;
}

static inline int bits_left_wk(const WkBitReader* r)
{
    return r->size_in_bits - r->index;
}

static inline void align_bits_wk(WkBitReader* r)
{
    const int n = (-r->index) & 7;
    if (n)
        wk_advance(r, n);
}

unsigned read_bits_long_wk(WkBitReader* r, int n);
// ue(v); codes longer than 63 bits read as 0xFFFFFFFF.
unsigned read_ue_wk(WkBitReader* r);
int read_se_wk(WkBitReader* r);

__attribute__((always_inline)) static inline int read_vlc_wk(WkBitReader* r, const int16_t (*table)[2], int bits, int max_depth)
{
    unsigned idx = show_bits_wk(r, bits);
    int code = table[idx][0];
    int n = table[idx][1];
    if (max_depth > 1 && n < 0) {
        wk_advance(r, bits);
        const int nb = -n;
        idx = show_bits_wk(r, nb) + static_cast<unsigned>(code);
        code = table[idx][0];
        n = table[idx][1];
    }
    if (n < 0)  // deeper than the caller allows: not a code of this table
        return -1;
    wk_advance(r, n);
    return code;
}

// A 64-bit window over a reader, for the residual parser's tight loop. A
// refill tops the window up to at least 56 real bits with one unaligned
// 8-byte load and no branch on the data, so a code never waits for a bounded
// fetch of its own. It reads exactly the bits the reader would (zero bits
// past the payload), and wk_window_end hands the position back.
struct WkBitWindow {
    uint64_t bits;      // the next bits, most significant first
    uint64_t next;      // byte offset of the first byte not yet in `bits`
    uint32_t count;     // real bits at the top of `bits`
    uint32_t avail;     // bytes in the payload
    const uint8_t* buffer;
};

WK_INLINE uint64_t wk_window_load(const WkBitWindow* w, uint64_t at)
{
    uint64_t v;
    if (__builtin_expect(at + 8 <= w->avail, 1)) {
        std::memcpy(&v, w->buffer + at, 8);
        return __builtin_bswap64(v);
    }
    return wk_load_tail(w->buffer, at, w->avail, 8);  // the payload's last bytes, zero bits behind them
}

WK_INLINE void wk_window_refill(WkBitWindow* w)
{
    w->bits |= wk_window_load(w, w->next) >> w->count;
    w->next += (63 - w->count) >> 3;
    w->count |= 56;
}

// The next n bits, 1 <= n <= 32; they must be real.
WK_INLINE unsigned wk_window_show(const WkBitWindow* w, int n)
{
    return static_cast<unsigned>(w->bits >> (64 - n));
}

WK_INLINE void wk_window_skip(WkBitWindow* w, int n)
{
    w->bits <<= n;
    w->count -= static_cast<uint32_t>(n);
}

WK_INLINE void wk_window_begin(WkBitWindow* w, const WkBitReader* r)
{
    w->buffer = r->buffer;
    w->avail = static_cast<uint32_t>(r->buffer_end - r->buffer);
    w->next = static_cast<uint32_t>(r->index) >> 3;
    w->bits = 0;
    w->count = 0;
    wk_window_refill(w);
    wk_window_skip(w, r->index & 7);
}

WK_INLINE void wk_window_end(const WkBitWindow* w, WkBitReader* r)
{
    const int64_t index = static_cast<int64_t>(8 * w->next) - w->count;
    r->index = index < r->index_limit ? static_cast<int32_t>(index) : r->index_limit;
}

// The second level of a window look-up, if the entry points there, and the
// skip of the code: `code` and `n` are the first level's entry.
__attribute__((always_inline)) static inline int wk_window_vlc_finish(WkBitWindow* w, const int16_t (*table)[2],
                                                                      int bits, int max_depth, int code, int n)
{
    if (max_depth > 1 && __builtin_expect(n < 0, 0)) {
        wk_window_skip(w, bits);
        const unsigned idx = wk_window_show(w, -n) + static_cast<unsigned>(code);
        code = table[idx][0];
        n = table[idx][1];
    }
    if (n < 0)
        return -1;
    wk_window_skip(w, n);
    return code;
}

// read_vlc_wk through the window: at least bits + 16 bits must be real.
__attribute__((always_inline)) static inline int wk_window_vlc(WkBitWindow* w, const int16_t (*table)[2], int bits,
                                                               int max_depth)
{
    const unsigned idx = wk_window_show(w, bits);
    return wk_window_vlc_finish(w, table, bits, max_depth, table[idx][0], table[idx][1]);
}

// wk_window_vlc with a refill on the way: the code is looked up in the bits
// already real (at least bits + 16 of them, as for wk_window_vlc), and the
// window is topped up before they are skipped. A refill only adds bits below
// the real ones, so the look-up sees what it would see after it, but it need
// not wait for the refill's load.
__attribute__((always_inline)) static inline int wk_window_vlc_refill(WkBitWindow* w, const int16_t (*table)[2],
                                                                      int bits, int max_depth)
{
    const unsigned idx = wk_window_show(w, bits);
    const int code = table[idx][0];
    const int n = table[idx][1];
    wk_window_refill(w);
    return wk_window_vlc_finish(w, table, bits, max_depth, code, n);
}

// Macroblock header fields read through a bit window, which the residual
// parser then goes on with. Before every read at least kWkHeaderBits bits
// of the window are real, and every read refills the window before it
// skips its bits, so as many are real afterwards. Exp-Golomb codes of up
// to 27 bits come from the window; longer ones (rare, and every read past
// the payload's end) go through the reader, the position handed back and
// taken up again.
constexpr int kWkHeaderBits = 28;
class WkHeaderBits {
public:
    explicit WkHeaderBits(WkBitReader* gb) : gb_(gb) { wk_window_begin(&w_, gb_); }
    ~WkHeaderBits() { wk_window_end(&w_, gb_); }
    WkHeaderBits(const WkHeaderBits&) = delete;
    WkHeaderBits& operator=(const WkHeaderBits&) = delete;

    WkBitWindow& window() { return w_; }
    // Hands the position back to the reader, and takes it up again.
    void hand_back() { wk_window_end(&w_, gb_); }
    void take_up() { wk_window_begin(&w_, gb_); }

    __attribute__((always_inline)) unsigned bit()
    {
        const unsigned v = static_cast<unsigned>(w_.bits >> 63);
        wk_window_refill(&w_);
        wk_window_skip(&w_, 1);
        return v;
    }

    // prev_intra4x4_pred_mode_flag, and rem_intra4x4_pred_mode when it is 0.
    __attribute__((always_inline)) void skip_intra4x4_mode()
    {
        const int flag = static_cast<int>(w_.bits >> 63);
        wk_window_refill(&w_);
        wk_window_skip(&w_, 4 - 3 * flag);
    }

    __attribute__((always_inline)) unsigned ue()
    {
        const int zeros = __builtin_clzll(w_.bits | 1u);
        if (__builtin_expect(zeros <= (kWkHeaderBits - 2) / 2, 1)) {
            const int length = 2 * zeros + 1;
            const unsigned v = static_cast<unsigned>(w_.bits >> (64 - length)) - 1u;
            wk_window_refill(&w_);
            wk_window_skip(&w_, length);
            return v;
        }
        hand_back();
        const unsigned v = read_ue_wk(gb_);
        take_up();
        return v;
    }

    __attribute__((always_inline)) int se()
    {
        const int zeros = __builtin_clzll(w_.bits | 1u);
        if (__builtin_expect(zeros <= (kWkHeaderBits - 2) / 2, 1)) {
            const unsigned k = ue();
            return (k & 1) ? static_cast<int>((k + 1) / 2) : -static_cast<int>(k / 2);
        }
        hand_back();
        const int v = read_se_wk(gb_);
        take_up();
        return v;
    }

    __attribute__((always_inline)) unsigned te(int range)
    {
        if (range <= 1)
            return 0;
        if (range == 2)
            return bit() ^ 1u;
        return ue();
    }

private:
    WkBitWindow w_;
    WkBitReader* gb_;
};

// Builds a table once; the codes are (length, bits) pairs, length 0 = absent.
// Returns 0, or -1 when the codes clash ("incorrect codes") or memory runs out.
struct WkCode;
int init_vlc_wk(WkVlc* vlc, int bits, int count, const WkCode* codes);
void free_vlc_wk(WkVlc* vlc);

static inline int clip_wk(int a, int amin, int amax)
{
    return a < amin ? amin : (a > amax ? amax : a);
}
