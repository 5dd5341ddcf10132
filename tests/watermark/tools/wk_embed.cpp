/*
 * Re-writes CAVLC baseline slices so that one key-chosen luma coefficient of every coded
 * macroblock takes the parity of a key bit. Each access unit is split into NAL units and
 * unescaped. SPS and PPS units are parsed into maps that persist across units. Each slice's header
 * is parsed to its end, all macroblocks are decoded into Mb records by read_mb, and each record is
 * changed by mark. The slice is then re-encoded by write_mb behind a bit-for-bit copy of the
 * header. Counts holds per-block coefficient totals for nC prediction. Any exception counts as a
 * failure and leaves that NAL unit unchanged.
 */
#include "wk_embed.h"

#include <array>
#include <cstdlib>
#include <map>
#include <stdexcept>

#include "watermark/wk_cavlc_tables.h"
#include "watermark/wk_key.h"
#include "wk_bitwriter.h"
#include "wk_stream_gen.h"

namespace wktest {

namespace {

// Marks a neighbour as unavailable in nc. It lies above any real total, which is at most 16.
constexpr uint8_t kNone = 64;

// Reads MSB-first from unescaped RBSP, with pos as the bit index. size_bits marks where the
// payload ends before the stop bit, and bit() throws only at the end of the bytes.
struct Reader {
    std::vector<uint8_t> d;
    size_t pos = 0;
    size_t size_bits = 0;
    uint32_t bit()
    {
        if (pos >= d.size() * 8)
            throw std::runtime_error("read past end");
        const uint32_t b = (d[pos >> 3] >> (7 - (pos & 7))) & 1u;
        ++pos;
        return b;
    }
    uint32_t u(int n)
    {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = (v << 1) | bit();
        return v;
    }
    uint32_t ue()
    {
        int lz = 0;
        while (!bit())
            if (++lz > 31)
                throw std::runtime_error("bad ue");
        // The value is 2^lz - 1 plus lz suffix bits. For example, 00101 gives lz=2 and suffix 1,
        // so the result is 4.
        return (1u << lz) - 1 + u(lz);
    }
    int se()
    {
        const uint32_t k = ue();
        // Odd codes map to positive values and even codes to negative ones. For example, k=3 gives
        // 2 and k=4 gives -2.
        return (k & 1) ? static_cast<int>((k + 1) / 2) : -static_cast<int>(k / 2);
    }
    // Matches the next bits against a code table, slowly but independently.
    int code(const WkCode* codes, int count)
    {
        // Extends v by one bit at a time up to 16 bits and returns the index of the first entry
        // whose length and bits both match. That index is the decoded symbol.
        uint32_t v = 0;
        for (int len = 1; len <= 16; ++len) {
            v = (v << 1) | bit();
            for (int s = 0; s < count; ++s)
                if (codes[s].length == len && codes[s].bits == v)
                    return s;
        }
        throw std::runtime_error("no such code");
    }
};

std::vector<uint8_t> unescape(const std::vector<uint8_t>& nal, size_t from)
{
    std::vector<uint8_t> out;
    int zeros = 0;
    for (size_t i = from; i < nal.size(); ++i) {
        // Drops each 0x03 that follows two zero bytes, then restarts the count. Passing from=1
        // skips the NAL header byte.
        if (zeros >= 2 && nal[i] == 3) {
            zeros = 0;
            continue;
        }
        out.push_back(nal[i]);
        zeros = nal[i] == 0 ? zeros + 1 : 0;
    }
    return out;
}

// Strips trailing zero bytes and finds the lowest set bit of the last byte, which is the stop bit.
// It returns the number of bits before that bit. For a 3-byte RBSP ending in 0x80, t=8, so the
// result is 24-8=16. Empty or all-zero input gives 0.
size_t rbsp_bits(const std::vector<uint8_t>& rbsp)
{
    size_t n = rbsp.size();
    while (n && rbsp[n - 1] == 0)
        --n;
    if (!n)
        return 0;
    int t = 1;
    while (!(rbsp[n - 1] & (1u << (t - 1))))
        ++t;
    return 8 * n - static_cast<size_t>(t);
}

struct Sps {
    // Defaults apply until parse_sps fills them. mb_width and mb_height count macroblocks.
    int log2_max_frame_num = 4, poc_type = 0, log2_max_poc_lsb = 4, delta_always_zero = 0;
    int mb_width = 0, mb_height = 0;
};
struct Pps {
    int sps_id = 0, cabac = 0, pic_order_present = 0, ref_l0 = 1, weighted_pred = 0, deblocking = 0,
        redundant = 0, transform_8x8 = 0;
};

Sps parse_sps(Reader& r, int* id)
{
    Sps s;
    const uint32_t profile = r.u(8);
    r.u(16);
    *id = static_cast<int>(r.ue());
    // Profiles 100 and above put more syntax before log2_max_frame_num than this reader parses.
    if (profile >= 100)
        throw std::runtime_error("not baseline");
    s.log2_max_frame_num = static_cast<int>(r.ue()) + 4;
    s.poc_type = static_cast<int>(r.ue());
    if (s.poc_type == 0) {
        s.log2_max_poc_lsb = static_cast<int>(r.ue()) + 4;
    } else if (s.poc_type == 1) {
        s.delta_always_zero = static_cast<int>(r.bit());
        r.se();
        r.se();
        const uint32_t n = r.ue();
        for (uint32_t i = 0; i < n; ++i)
            r.se();
    }
    // Skips max_num_ref_frames and the frame-num-gaps flag.
    r.ue();
    r.bit();
    s.mb_width = static_cast<int>(r.ue()) + 1;
    s.mb_height = static_cast<int>(r.ue()) + 1;
    // frame_mbs_only_flag must be set. Nothing after it is read.
    if (!r.bit())
        throw std::runtime_error("fields are not handled");
    return s;
}

Pps parse_pps(Reader& r, int* id)
{
    Pps p;
    *id = static_cast<int>(r.ue());
    p.sps_id = static_cast<int>(r.ue());
    p.cabac = static_cast<int>(r.bit());
    p.pic_order_present = static_cast<int>(r.bit());
    // Any slice-group count other than one would add syntax that is not parsed here.
    if (r.ue() != 0)
        throw std::runtime_error("slice groups");
    p.ref_l0 = static_cast<int>(r.ue()) + 1;
    // Skips the list-1 default. Then, in order, bipred idc, pic_init_qp, pic_init_qs and the
    // chroma QP offset are skipped.
    r.ue();
    p.weighted_pred = static_cast<int>(r.bit());
    r.u(2);
    r.se();
    r.se();
    r.se();
    // The deblocking control flag decides whether slice headers carry filter fields. The next bit,
    // constrained intra, is ignored.
    p.deblocking = static_cast<int>(r.bit());
    r.bit();
    p.redundant = static_cast<int>(r.bit());
    return p;
}

// Holds the syntax elements of one macroblock, enough to write it back bit for bit. prev and rem
// are the sixteen I_NxN prediction-mode fields, mvds stores x/y pairs, and the cdc/cac arrays hold
// chroma DC and AC per plane.
struct Mb {
    bool skip = false;
    bool intra = false;
    int itype = 0;  // 0 I_NxN, 1..24 I16x16, 25 PCM
    int ptype = 0;  // 0..4
    std::array<int, 16> prev{}, rem{};
    int chroma_pred = 0;
    std::array<int, 4> sub{};
    std::vector<int> refs, mvds;
    int cbp = 0;
    int qp_delta = 0;
    bool has_qp = false;
    std::array<std::array<int, 16>, 16> luma{};  // scan order (I16x16 AC: index 0..14)
    std::array<int, 16> dc{};
    std::array<std::array<int, 4>, 2> cdc{};
    std::array<std::array<std::array<int, 15>, 4>, 2> cac{};
    std::vector<uint8_t> pcm;
};

// nz keeps per-macroblock coefficient totals: entries 0..15 are luma at x+4y, 16..19 are Cb and
// 20..23 are Cr. slice records which slice each address belongs to, so neighbours in other slices
// count as unavailable.
struct Counts {
    int mb_width, mb_height;
    std::vector<int> slice;
    std::vector<std::array<uint8_t, 24>> nz;
    int nc(int addr, int sid, const std::array<uint8_t, 24>& own, int plane, int bx, int by) const
    {
        // Chroma base is 12+4*plane, so plane 1 starts at 16 and plane 2 at 20.
        const int w4 = plane == 0 ? 4 : 2, base = plane == 0 ? 0 : 12 + 4 * plane;
        const int x = addr % mb_width, y = addr / mb_width;
        int left = kNone, top = kNone;
        if (bx > 0)
            left = own[static_cast<size_t>(base + by * w4 + bx - 1)];
        else if (x > 0 && slice[static_cast<size_t>(addr - 1)] == sid)
            left = nz[static_cast<size_t>(addr - 1)][static_cast<size_t>(base + by * w4 + w4 - 1)];
        if (by > 0)
            top = own[static_cast<size_t>(base + (by - 1) * w4 + bx)];
        else if (y > 0 && slice[static_cast<size_t>(addr - mb_width)] == sid)
            top = nz[static_cast<size_t>(addr - mb_width)][static_cast<size_t>(base + (w4 - 1) * w4 + bx)];
        // With both neighbours present the result is their rounded mean. For example, left 3 and
        // top 6 give (3+6+1)>>1 = 5. With neither present it is 0.
        if (left != kNone && top != kNone)
            return (left + top + 1) >> 1;
        if (left != kNone)
            return left;
        if (top != kNone)
            return top;
        return 0;
    }
};

// Reads one residual block in scan order.
int read_block(Reader& r, int* out, int max_coeff, int nc)
{
    for (int i = 0; i < max_coeff; ++i)
        out[i] = 0;
    int token;
    // Negative nc selects the chroma DC token table. Otherwise nC ranges 0-1, 2-3, 4-7 and 8+ pick
    // one of four tables. A token holds total<<2 | trailing ones.
    if (nc < 0)
        token = r.code(kWkCavlc.chroma_dc_coeff_token, 20);
    else
        token = r.code(kWkCavlc.coeff_token[nc < 2 ? 0 : (nc < 4 ? 1 : (nc < 8 ? 2 : 3))], 68);
    const int total = token >> 2, t1 = token & 3;
    if (!total)
        return 0;
    int level[16];
    for (int i = 0; i < t1; ++i)
        level[i] = r.bit() ? -1 : 1;
    // suffixLength starts at 1 only when there are more than ten coefficients and fewer than three
    // trailing ones.
    int sl = (total > 10 && t1 < 3) ? 1 : 0;
    for (int i = t1; i < total; ++i) {
        int prefix = 0;
        while (!r.bit())
            ++prefix;
        if (prefix > 15)
            throw std::runtime_error("prefix");
        int size = sl;
        // A prefix of 14 with suffixLength 0 takes a 4-bit suffix. A prefix of 15 always takes 12
        // bits, and with suffixLength 0 it is offset by 15.
        if (prefix == 14 && sl == 0)
            size = 4;
        if (prefix == 15)
            size = 12;
        int code = (prefix << sl) + (size ? static_cast<int>(r.u(size)) : 0);
        if (prefix == 15 && sl == 0)
            code += 15;
        // When there are fewer than three trailing ones, the first remaining level cannot be ±1,
        // so its code is shifted by 2.
        if (i == t1 && t1 < 3)
            code += 2;
        // Even codes map to positive values and odd codes to negative ones: 0 gives 1, 1 gives -1
        // and 2 gives 2.
        level[i] = (code & 1) ? -((code + 1) >> 1) : (code + 2) >> 1;
        if (!sl)
            sl = 1;
        // suffixLength grows when the magnitude exceeds 3<<(sl-1), which is 3 when sl=1, and it
        // stops at 6.
        if (sl < 6 && std::abs(level[i]) > (3 << (sl - 1)))
            ++sl;
    }
    int zeros = 0;
    if (total < max_coeff)
        zeros = nc < 0 ? r.code(kWkCavlc.chroma_dc_total_zeros[total - 1], 4)
                       : r.code(kWkCavlc.total_zeros[total - 1], 16);
    // Levels are placed from the highest scan position downward. For total=2 and zeros=1, level[0]
    // goes to index 2, and a run_before read with one zero left puts level[1] at 1 or 0.
    int idx = zeros + total - 1;
    out[idx] = level[0];
    for (int i = 1; i < total; ++i) {
        int run = 0;
        if (zeros > 0)
            run = r.code(kWkCavlc.run_before[zeros > 6 ? 6 : zeros - 1], 16);
        zeros -= run;
        idx -= 1 + run;
        if (idx < 0)
            throw std::runtime_error("run");
        out[idx] = level[i];
    }
    return total;
}

// refs is the active list-0 size, and it picks how ref_idx is coded. sid numbers the slices of one
// access unit from 1 upward.
struct SliceCtx {
    bool p_slice;
    int refs;
    int sid;
};

Mb read_mb(Reader& r, const SliceCtx& sc, Counts& c, int addr)
{
    Mb m;
    std::array<uint8_t, 24> own{};
    uint32_t t = r.ue();
    if (sc.p_slice && t < 5) {
        m.ptype = static_cast<int>(t);
    } else {
        m.intra = true;
        m.itype = static_cast<int>(sc.p_slice ? t - 5 : t);
        if (m.itype > 25)
            throw std::runtime_error("mb_type");
    }
    if (m.intra && m.itype == 25) {
        // I_PCM aligns to a byte and carries 384 samples. Every block then counts as having 16
        // coefficients for its neighbours.
        while (r.pos & 7)
            r.bit();
        for (int i = 0; i < 384; ++i)
            m.pcm.push_back(static_cast<uint8_t>(r.u(8)));
        own.fill(16);
        c.nz[static_cast<size_t>(addr)] = own;
        return m;
    }
    if (m.intra) {
        if (m.itype == 0)
            for (int i = 0; i < 16; ++i) {
                m.prev[static_cast<size_t>(i)] = static_cast<int>(r.bit());
                if (!m.prev[static_cast<size_t>(i)])
                    m.rem[static_cast<size_t>(i)] = static_cast<int>(r.u(3));
            }
        m.chroma_pred = static_cast<int>(r.ue());
    } else {
        // ptype 0 is one partition, 1 and 2 are two, and 3 and 4 are four 8x8 parts, each with its
        // own sub-type.
        const int parts = m.ptype == 0 ? 1 : (m.ptype < 3 ? 2 : 4);
        std::vector<int> sub_parts(static_cast<size_t>(parts), 1);
        if (parts == 4)
            for (int i = 0; i < 4; ++i) {
                m.sub[static_cast<size_t>(i)] = static_cast<int>(r.ue());
                const int s = m.sub[static_cast<size_t>(i)];
                sub_parts[static_cast<size_t>(i)] = s == 0 ? 1 : (s < 3 ? 2 : 4);
            }
        // ptype 4 carries no ref_idx. With two references, ref_idx is one inverted bit. With one
        // reference, nothing is read.
        const int range = m.ptype == 4 ? 1 : sc.refs;
        for (int i = 0; i < parts; ++i) {
            if (range == 2)
                m.refs.push_back(static_cast<int>(r.bit() ^ 1u));
            else if (range > 2)
                m.refs.push_back(static_cast<int>(r.ue()));
        }
        for (int i = 0; i < parts; ++i)
            for (int k = 0; k < sub_parts[static_cast<size_t>(i)]; ++k) {
                m.mvds.push_back(r.se());
                m.mvds.push_back(r.se());
            }
    }
    const bool i16 = m.intra && m.itype >= 1;
    if (i16) {
        const int t16 = m.itype - 1;
        // I16x16 carries cbp in its type. For example, itype 14 gives t16=13, so chroma is (3%3)=0
        // and luma is 15, and cbp is 15.
        m.cbp = ((t16 / 4) % 3) << 4 | (t16 >= 12 ? 15 : 0);
    } else {
        const uint32_t code = r.ue();
        if (code > 47)
            throw std::runtime_error("cbp");
        m.cbp = m.intra ? kWkGolombToIntraCbp[code] : kWkGolombToInterCbp[code];
    }
    if (m.cbp || i16) {
        m.has_qp = true;
        m.qp_delta = r.se();
        if (i16) {
            // The DC block takes the nC of block 0, but its total is not stored in own.
            read_block(r, m.dc.data(), 16, c.nc(addr, sc.sid, own, 0, 0, 0));
            if (m.cbp & 15)
                for (int b = 0; b < 16; ++b)
                    own[static_cast<size_t>(kWkBlkX[b] + 4 * kWkBlkY[b])] = static_cast<uint8_t>(read_block(
                        r, m.luma[static_cast<size_t>(b)].data(), 15, c.nc(addr, sc.sid, own, 0, kWkBlkX[b], kWkBlkY[b])));
        } else {
            for (int b = 0; b < 16; ++b)
                if (m.cbp & (1 << (b / 4)))
                    own[static_cast<size_t>(kWkBlkX[b] + 4 * kWkBlkY[b])] = static_cast<uint8_t>(read_block(
                        r, m.luma[static_cast<size_t>(b)].data(), 16, c.nc(addr, sc.sid, own, 0, kWkBlkX[b], kWkBlkY[b])));
        }
        if (m.cbp & 0x30)
            for (int k = 0; k < 2; ++k)
                read_block(r, m.cdc[static_cast<size_t>(k)].data(), 4, -1);
        if (m.cbp & 0x20)
            for (int k = 0; k < 2; ++k)
                for (int b = 0; b < 4; ++b)
                    own[static_cast<size_t>(16 + 4 * k + b)] = static_cast<uint8_t>(
                        read_block(r, m.cac[static_cast<size_t>(k)][static_cast<size_t>(b)].data(), 15,
                                   c.nc(addr, sc.sid, own, 1 + k, b & 1, b >> 1)));
    }
    // Stored after decoding so that later macroblocks in the same slice can use these totals as
    // neighbours.
    c.nz[static_cast<size_t>(addr)] = own;
    return m;
}

// Inverts the Golomb-to-cbp tables once, so write_mb can turn a cbp back into its code number.
struct CbpInv {
    uint8_t intra[48], inter[48];
    CbpInv()
    {
        for (int i = 0; i < 48; ++i) {
            intra[kWkGolombToIntraCbp[i]] = static_cast<uint8_t>(i);
            inter[kWkGolombToInterCbp[i]] = static_cast<uint8_t>(i);
        }
    }
};

// Mirrors read_mb step by step, with the same nC derivation on its own Counts. A total changed by
// mark therefore moves the coeff_token tables chosen for later neighbours as the decoder will see
// them.
void write_mb(BitWriter& w, const Mb& m, const SliceCtx& sc, Counts& c, int addr)
{
    static const CbpInv inv;
    std::array<uint8_t, 24> own{};
    const int intra_offset = sc.p_slice ? 5 : 0;
    if (m.intra) {
        w.ue(static_cast<uint32_t>(m.itype + intra_offset));
    } else {
        w.ue(static_cast<uint32_t>(m.ptype));
    }
    if (m.intra && m.itype == 25) {
        w.align_zero();
        for (uint8_t b : m.pcm)
            w.u(8, b);
        own.fill(16);
        c.nz[static_cast<size_t>(addr)] = own;
        return;
    }
    const int parts = m.ptype == 0 ? 1 : (m.ptype < 3 ? 2 : 4);
    if (m.intra) {
        if (m.itype == 0)
            for (int i = 0; i < 16; ++i) {
                w.bit(static_cast<uint32_t>(m.prev[static_cast<size_t>(i)]));
                if (!m.prev[static_cast<size_t>(i)])
                    w.u(3, static_cast<uint32_t>(m.rem[static_cast<size_t>(i)]));
            }
        w.ue(static_cast<uint32_t>(m.chroma_pred));
    } else {
        if (parts == 4)
            for (int i = 0; i < 4; ++i)
                w.ue(static_cast<uint32_t>(m.sub[static_cast<size_t>(i)]));
        const int range = m.ptype == 4 ? 1 : sc.refs;
        for (int ref : m.refs) {
            if (range == 2)
                w.bit(ref ? 0 : 1);
            else
                w.ue(static_cast<uint32_t>(ref));
        }
        for (int v : m.mvds)
            w.se(v);
    }
    const bool i16 = m.intra && m.itype >= 1;
    if (!i16)
        w.ue(m.intra ? inv.intra[m.cbp] : inv.inter[m.cbp]);
    if (m.cbp || i16) {
        w.se(m.qp_delta);
        if (i16) {
            write_residual_block(w, m.dc.data(), 16, c.nc(addr, sc.sid, own, 0, 0, 0));
            if (m.cbp & 15)
                for (int b = 0; b < 16; ++b)
                    own[static_cast<size_t>(kWkBlkX[b] + 4 * kWkBlkY[b])] = static_cast<uint8_t>(write_residual_block(
                        w, m.luma[static_cast<size_t>(b)].data(), 15, c.nc(addr, sc.sid, own, 0, kWkBlkX[b], kWkBlkY[b])));
        } else {
            for (int b = 0; b < 16; ++b)
                if (m.cbp & (1 << (b / 4)))
                    own[static_cast<size_t>(kWkBlkX[b] + 4 * kWkBlkY[b])] = static_cast<uint8_t>(write_residual_block(
                        w, m.luma[static_cast<size_t>(b)].data(), 16, c.nc(addr, sc.sid, own, 0, kWkBlkX[b], kWkBlkY[b])));
        }
        if (m.cbp & 0x30)
            for (int k = 0; k < 2; ++k)
                write_residual_block(w, m.cdc[static_cast<size_t>(k)].data(), 4, -1);
        if (m.cbp & 0x20)
            for (int k = 0; k < 2; ++k)
                for (int b = 0; b < 4; ++b)
                    own[static_cast<size_t>(16 + 4 * k + b)] = static_cast<uint8_t>(
                        write_residual_block(w, m.cac[static_cast<size_t>(k)][static_cast<size_t>(b)].data(), 15,
                                             c.nc(addr, sc.sid, own, 1 + k, b & 1, b >> 1)));
    }
    c.nz[static_cast<size_t>(addr)] = own;
}

// Gives the carrier of `m` the parity `bit`; returns whether anything changed.
bool mark(Mb& m, uint32_t key, int bit)
{
    // Skipped and PCM macroblocks have no coefficients to carry a bit.
    if (m.skip || (m.intra && m.itype == 25))
        return false;
    const int blk = wk_key_carrier_block(key);
    const WkCoefPosition cp = kWkCoefPositions[wk_key_coef_selector(key)];
    // The key picks a raster position (column + 4*row), which the loop turns into a zigzag scan
    // index.
    const int raster = cp.column + 4 * cp.row;
    int scan_index = 0;
    while (kWkZigzag4x4[scan_index] != raster)
        ++scan_index;
    const bool i16 = m.intra && m.itype >= 1;
    // I16x16 AC blocks store scan positions 1..15 at indices 0..14, hence the shift by one.
    int& v = m.luma[static_cast<size_t>(blk)][static_cast<size_t>(i16 ? scan_index - 1 : scan_index)];
    if ((v & 1) == bit)
        return false;
    // Moves the magnitude one step away from zero, which flips the parity. For example, 2 becomes
    // 3 and -2 becomes -3, while 0 becomes 1.
    v = v == 0 ? 1 : (v > 0 ? v + 1 : v - 1);
    if (i16) {
        // When luma AC was not coded, adding 12 to itype selects the same prediction with all luma
        // AC coded, matching cbp luma 15.
        if (!(m.cbp & 15)) {
            m.cbp |= 15;
            m.itype += 12;
        }
    } else {
        // Marks the carrier's 8x8 quadrant as coded, because blocks are held in coding order and
        // b/4 is the quadrant.
        m.cbp |= 1 << (blk / 4);
    }
    return true;
}

}  // namespace

// Payloads run from each 00 00 01 to the next one. Trailing zeros are stripped, which also removes
// the leading zero of a following 4-byte start code.
std::vector<std::vector<uint8_t>> split_annexb(const std::vector<uint8_t>& au)
{
    std::vector<std::vector<uint8_t>> nals;
    size_t i = 0;
    std::vector<size_t> starts;
    while (i + 3 <= au.size()) {
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 1) {
            starts.push_back(i + 3);
            i += 3;
        } else {
            ++i;
        }
    }
    for (size_t k = 0; k < starts.size(); ++k) {
        size_t end = k + 1 < starts.size() ? starts[k + 1] - 3 : au.size();
        while (end > starts[k] && au[end - 1] == 0)
            --end;
        nals.emplace_back(au.begin() + static_cast<long>(starts[k]), au.begin() + static_cast<long>(end));
    }
    return nals;
}

std::vector<std::vector<uint8_t>> embed_watermark(const std::vector<std::vector<uint8_t>>& units, uint32_t key,
                                                  EmbedStats* stats)
{
    EmbedStats local;
    // stats is optional, and a local sink takes the counts when it is null.
    EmbedStats& st = stats ? *stats : local;
    std::map<int, Sps> spss;
    std::map<int, Pps> ppss;
    std::vector<std::vector<uint8_t>> out;
    for (const auto& au : units) {
        std::vector<uint8_t> res;
        // Counts start empty for every access unit, so the first slice allocates them.
        Counts counts{0, 0, {}, {}};
        int sid = 0;
        for (const auto& nal : split_annexb(au)) {
            if (nal.empty())
                continue;
            const int type = nal[0] & 31, ref_idc = nal[0] >> 5;
            Reader r;
            r.d = unescape(nal, 1);
            r.size_bits = rbsp_bits(r.d);
            try {
                if (type == 7) {
                    int id;
                    const Sps s = parse_sps(r, &id);
                    spss[id] = s;
                } else if (type == 8) {
                    int id;
                    const Pps p = parse_pps(r, &id);
                    ppss[id] = p;
                } else if (type == 1 || type == 5) {
                    const uint32_t first_mb = r.ue();
                    // Slice types 5..9 mean the same as 0..4.
                    const uint32_t slice_type = r.ue() % 5;
                    const Pps& pps = ppss.at(static_cast<int>(r.ue()));
                    const Sps& sps = spss.at(pps.sps_id);
                    if (pps.cabac || slice_type > 2 || slice_type == 1)
                        throw std::runtime_error("unsupported slice");
                    r.u(sps.log2_max_frame_num);
                    if (type == 5)
                        r.ue();
                    if (sps.poc_type == 0) {
                        r.u(sps.log2_max_poc_lsb);
                        if (pps.pic_order_present)
                            r.se();
                    } else if (sps.poc_type == 1 && !sps.delta_always_zero) {
                        r.se();
                        if (pps.pic_order_present)
                            r.se();
                    }
                    if (pps.redundant)
                        r.ue();
                    SliceCtx sc{slice_type == 0, pps.ref_l0, ++sid};
                    if (sc.p_slice) {
                        // If the override flag is set, the active list size is replaced. The
                        // modification loop ends at idc 3, and each other idc carries one value.
                        if (r.bit())
                            sc.refs = static_cast<int>(r.ue()) + 1;
                        if (r.bit())
                            for (;;) {
                                const uint32_t idc = r.ue();
                                if (idc == 3)
                                    break;
                                r.ue();
                            }
                        if (pps.weighted_pred)
                            throw std::runtime_error("weighted prediction");
                    }
                    // Reference marking exists only when nal_ref_idc is nonzero. IDR slices have
                    // two flags here. Otherwise the adaptive operations end at 0, and ops 1 and 3
                    // through 6 carry fields, with op 3 carrying two.
                    if (ref_idc) {
                        if (type == 5) {
                            r.u(2);
                        } else if (r.bit()) {
                            for (;;) {
                                const uint32_t op = r.ue();
                                if (op == 0)
                                    break;
                                if (op == 1 || op == 3)
                                    r.ue();
                                if (op == 2 || op == 3 || op == 6 || op == 4)
                                    r.ue();
                            }
                        }
                    }
                    // Skips slice_qp_delta. A disable_deblocking_filter_idc other than 1 brings
                    // alpha and beta offsets.
                    r.se();
                    if (pps.deblocking) {
                        if (r.ue() != 1) {
                            r.se();
                            r.se();
                        }
                    }
                    // Everything before this bit position is later copied unchanged.
                    const size_t header_bits = r.pos;
                    if (counts.mb_width != sps.mb_width) {
                        counts = Counts{sps.mb_width, sps.mb_height,
                                        std::vector<int>(static_cast<size_t>(sps.mb_width * sps.mb_height), 0),
                                        std::vector<std::array<uint8_t, 24>>(
                                            static_cast<size_t>(sps.mb_width * sps.mb_height))};
                    }
                    // The copy starts from the same state. Reading keeps the original totals,
                    // while writing gets the marked ones. Earlier slices never enter nC, since sid
                    // differs.
                    Counts written = counts;
                    // Parse the slice data.
                    std::vector<Mb> mbs;
                    const int mb_count = sps.mb_width * sps.mb_height;
                    int addr = static_cast<int>(first_mb);
                    // P slices code a skip run before each macroblock. Skipped ones get zero
                    // totals. The loop stops once the payload end is reached.
                    while (addr < mb_count) {
                        if (sc.p_slice) {
                            uint32_t run = r.ue();
                            for (; run > 0 && addr < mb_count; --run, ++addr) {
                                Mb s;
                                s.skip = true;
                                counts.slice[static_cast<size_t>(addr)] = sc.sid;
                                counts.nz[static_cast<size_t>(addr)] = {};
                                mbs.push_back(s);
                            }
                            if (r.pos >= r.size_bits || addr >= mb_count)
                                break;
                        }
                        counts.slice[static_cast<size_t>(addr)] = sc.sid;
                        mbs.push_back(read_mb(r, sc, counts, addr));
                        ++addr;
                        if (r.pos >= r.size_bits)
                            break;
                    }
                    // Decoding must end exactly at the stop bit. Otherwise the slice is counted as
                    // a failure and kept as it was.
                    if (r.pos != r.size_bits)
                        throw std::runtime_error("slice data out of step");
                    // Mark and write it again.
                    BitWriter w;
                    Reader hr = r;
                    hr.pos = 0;
                    for (size_t b = 0; b < header_bits; ++b)
                        w.bit(hr.bit());
                    int skip = 0;
                    addr = static_cast<int>(first_mb);
                    for (size_t k = 0; k < mbs.size(); ++k, ++addr) {
                        Mb& m = mbs[k];
                        // The key bit is indexed by position within the slice, skipped macroblocks
                        // included, not by address.
                        if (mark(m, key, wk_key_expected_bit(key, static_cast<int>(k))))
                            ++st.changed;
                        ++st.macroblocks;
                        written.slice[static_cast<size_t>(addr)] = sc.sid;
                        // Skipped macroblocks add to the run that is written before the next coded
                        // one, or at the end of the slice.
                        if (m.skip) {
                            written.nz[static_cast<size_t>(addr)] = {};
                            ++skip;
                            continue;
                        }
                        if (sc.p_slice) {
                            w.ue(static_cast<uint32_t>(skip));
                            skip = 0;
                        }
                        write_mb(w, m, sc, written, addr);
                    }
                    if (skip)
                        w.ue(static_cast<uint32_t>(skip));
                    // Adds the stop bit and zero padding to a byte boundary.
                    w.trailing();
                    // Makes the written totals the state for the next slice of the access unit.
                    counts = written;
                    append_nal(res, ref_idc, type, w.bytes());
                    ++st.slices;
                    continue;
                }
            } catch (const std::exception&) {
                ++st.failures;
            }
            // Non-slice NAL units and failed slices are written back from their unescaped RBSP,
            // escaped again behind a 4-byte start code.
            append_nal(res, ref_idc, type, r.d);
        }
        out.push_back(std::move(res));
    }
    return out;
}

}  // namespace wktest
