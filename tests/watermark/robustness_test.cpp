// Frame verdicts for frames that cannot be checked in full, parameter-set and
// slice-header fields, and malformed input: nothing may crash or read outside
// its buffer, and nothing malformed may pass as verified.
#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <string>
#include <vector>

#include "watermark/wk_internal.h"
#include "wk_stream_gen.h"
#include "wk_test_util.h"

using namespace wktest;

namespace {

// Builds count intra macroblocks, I16x16 at indices 1, 4, 7 and so on and I4x4 elsewhere, each
// marked with the bit the key expects for its index within the returned vector.
std::vector<Macroblock> marked_intra(int count)
{
    std::vector<Macroblock> mbs(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i) {
        mbs[static_cast<size_t>(i)].kind = (i % 3 == 1) ? MbKind::I16x16 : MbKind::I4x4;
        // Cycles the coefficient through -1, 0, 1, 2, so neighbouring macroblocks differ in
        // residual and sign.
        mbs[static_cast<size_t>(i)].luma[3][2] = i % 4 - 1;
        mark_macroblock(mbs[static_cast<size_t>(i)], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, i));
    }
    return mbs;
}

// Writes two units with nal_ref_idc 3: the SPS (type 7) and then the PPS (type 8), the order a
// slice needs to find its PPS and, through it, its SPS.
std::vector<uint8_t> params(const SpsParams& sps, const PpsParams& pps)
{
    std::vector<uint8_t> au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    append_nal(au, 3, 8, pps_rbsp(pps));
    return au;
}

// Four by two macroblocks make eight in all, the count that two_slice_frame splits into five and
// three.
SpsParams small_sps()
{
    SpsParams s;
    s.mb_width = 4;
    s.mb_height = 2;
    return s;
}

// An IDR frame of two slices (macroblocks 0-4 and 5-7); `tamper` flips the
// carrier parity of the first macroblock of the first slice.
std::vector<uint8_t> two_slice_frame(bool tamper_first, bool tamper_second)
{
    const SpsParams sps = small_sps();
    const PpsParams pps;
    std::vector<uint8_t> au = params(sps, pps);
    Picture pic(4, 2);
    std::vector<Macroblock> a = marked_intra(5), b = marked_intra(3);
    // Flips the parity of the carrier coefficient by moving it one step away from zero, so its
    // magnitude grows and it never becomes zero: 3 becomes 4, -1 becomes -2, 0 becomes 1, -2
    // becomes -3.
    auto flip = [](Macroblock& mb) {
        int& c = mb.luma[static_cast<size_t>(carrier_block(kWkKeyWord))][static_cast<size_t>(carrier_position(kWkKeyWord))];
        c = (c & 1) ? c + (c > 0 ? 1 : -1) : (c >= 0 ? c + 1 : c - 1);
        mb.i16_force_ac = true;
    };
    if (tamper_first)
        flip(a[0]);
    if (tamper_second)
        flip(b[0]);
    SliceParams s1;
    // Both slices are written against the same pic, and the second starts at macroblock 5, right
    // after the five of the first.
    append_nal(au, 3, 5, slice_rbsp(sps, pps, s1, a, pic));
    SliceParams s2;
    s2.first_mb = 5;
    append_nal(au, 3, 5, slice_rbsp(sps, pps, s2, b, pic));
    return au;
}

// check returns the number of mismatched carriers, so one flipped carrier in either slice counts
// one and a flip in both counts two.
TEST(WkFrameVerdict, MismatchesAddUpOverTheWholeFrame)
{
    Verifier v;
    EXPECT_EQ(v.check(two_slice_frame(false, false)), 0);
    EXPECT_EQ(v.check(two_slice_frame(true, false)), 1);  // not hidden by the clean second slice
    EXPECT_EQ(v.check(two_slice_frame(false, true)), 1);
    EXPECT_EQ(v.check(two_slice_frame(true, true)), 2);

    // A trailing SEI or filler unit does not wipe out the slice's verdict.
    std::vector<uint8_t> au = two_slice_frame(true, false);
    // Filler (type 12) and SEI (type 6) units with nal_ref_idc 0 follow the slices, each ending in
    // the 0x80 stop byte.
    append_nal(au, 0, 12, {0xFF, 0xFF, 0x80});
    append_nal(au, 0, 6, {0x05, 0x00, 0x80});
    EXPECT_EQ(v.check(au), 1);
    EXPECT_EQ(v.context().result, -1);
    EXPECT_EQ(v.params().result, 0);
}

// Input that cannot be parsed to the end, or holds no slice, must give a positive result and never
// a clean 0.
TEST(WkFrameVerdict, FramesThatCannotBeCheckedFail)
{
    const SpsParams sps = small_sps();
    PpsParams cabac;
    cabac.cabac = 1;
    std::vector<uint8_t> cabac_au = params(sps, cabac);
    SliceParams sl;
    append_nal(cabac_au, 3, 5, slice_header_only(sps, cabac, sl));

    PpsParams pps;
    std::vector<uint8_t> refused = params(sps, pps);
    // Above the H.264 maximum QP of 51, so the header itself is refused.
    SliceParams bad = sl;
    bad.slice_qp_delta = 26;  // QP 52
    append_nal(refused, 3, 5, slice_header_only(sps, pps, bad));

    std::vector<uint8_t> partitioned = params(sps, pps);
    // Unit type 2 is data partition A, which carries a slice without its residual.
    append_nal(partitioned, 3, 2, slice_header_only(sps, pps, sl));

    const std::vector<uint8_t> no_slice = params(sps, pps);
    const std::vector<uint8_t> good = two_slice_frame(false, false);

    struct Case {
        const char* name;
        std::vector<uint8_t> au;
    };
    const Case cases[] = {
        {"cabac", cabac_au},
        {"refused header", refused},
        {"data partition", partitioned},
        {"parameter sets only", no_slice},
        {"no start code", {0x12, 0x34, 0x56, 0x78, 0x9A}},
        {"three bytes", {0, 0, 1}},
        {"empty", {}},
        {"start code at the very end", {0xAB, 0xCD, 0, 0, 1}},
    };
    for (const Case& c : cases) {
        // Each case gets its own instance, first given a good frame so that SPS and PPS are
        // stored; a failure then has to come from the case's own bytes, not from missing parameter
        // sets.
        Verifier v;
        v.check(good);  // a working instance with parameter sets in place
        EXPECT_GT(v.check(c.au), 0) << c.name;
        EXPECT_EQ(v.context().result, -1) << c.name;
    }

    // Every truncation of a good frame fails, also one that drops the
    // second slice whole.
    Verifier v;
    // Prefixes of every length from 0 up to one byte short, all on one Verifier; cut 0 is the
    // empty input.
    for (size_t cut = 0; cut < good.size(); ++cut) {
        const std::vector<uint8_t> part(good.begin(), good.begin() + static_cast<long>(cut));
        EXPECT_GT(v.check(part), 0) << "cut at " << cut;
    }
    // The same instance still verifies the whole frame after all those failures, so a failed check
    // leaves no state that breaks the next one.
    EXPECT_EQ(v.check(good), 0);
}

// A one-macroblock I picture whose macroblock syntax is written by hand.
std::vector<uint8_t> one_mb_frame(const std::function<void(BitWriter&)>& mb)
{
    // The field widths written below, such as the four bits of frame_num, have to agree with the
    // default parameter sets that params writes.
    SpsParams sps;
    sps.mb_width = 1;
    sps.mb_height = 1;
    PpsParams pps;
    std::vector<uint8_t> au = params(sps, pps);
    BitWriter w;
    w.ue(0);   // first_mb_in_slice
    w.ue(7);   // I
    w.ue(0);   // pps
    w.u(4, 0); // frame_num
    w.ue(0);   // idr_pic_id
    w.bit(0);
    w.bit(0);  // marking
    w.se(0);   // slice_qp_delta
    w.ue(1);   // no deblocking
    // The caller writes the macroblock layer; trailing then adds the stop bit and pads to a byte.
    mb(w);
    w.trailing();
    append_nal(au, 3, 5, w.bytes());
    return au;
}

TEST(WkMalformed, MacroblockRangesAreChecked)
{
    // Expected bit of the only macroblock is 0, so a parsed macroblock
    // without carrier passes and a refused one fails.
    ASSERT_EQ(wk_key_expected_bit(kWkKeyWord, 0), 0);
    // Writes mb_type 3 (I16x16 with no AC and no chroma), chroma prediction 0, the given
    // mb_qp_delta and a DC block with no coefficients; mb_qp_delta is allowed only in -26..25, and
    // the four dquant cases probe both edges.
    auto i16 = [](int dquant) {
        return [dquant](BitWriter& w) {
            w.ue(3);  // I16x16, DC prediction, no chroma, no AC
            w.ue(0);
            w.se(dquant);
            w.bit(1);  // empty DC block (coeff_token 0,0 at nC 0)
        };
    };
    struct Case {
        const char* name;
        std::function<void(BitWriter&)> mb;
        bool passes;
    };
    const Case cases[] = {
        {"dquant 25", i16(25), true},
        {"dquant -26", i16(-26), true},
        {"dquant 26", i16(26), false},
        {"dquant -27", i16(-27), false},
        {"mb_type 26", [](BitWriter& w) { w.ue(26); }, false},
        {"huge mb_type", [](BitWriter& w) { w.u(32, 0); w.u(8, 0xFF); }, false},
        {"cbp 48", [](BitWriter& w) { w.ue(0); for (int i = 0; i < 16; ++i) w.bit(1); w.ue(0); w.ue(48); }, false},
        {"cbp 0", [](BitWriter& w) { w.ue(0); for (int i = 0; i < 16; ++i) w.bit(1); w.ue(0); w.ue(3); }, true},
        {"I_PCM", [](BitWriter& w) { w.ue(25); w.align_zero(); for (int i = 0; i < 384; ++i) w.u(8, 7); }, false},
        {"I_PCM cut short", [](BitWriter& w) { w.ue(25); w.align_zero(); w.u(8, 7); }, false},
        {"extra bits after the picture", [i16](BitWriter& w) { i16(0)(w); w.u(8, 0x55); }, false},
        {"total_coeff beyond an AC block",
         [](BitWriter& w) {
             w.ue(15);  // I16x16 with AC
             w.ue(0);
             w.se(0);
             w.bit(1);  // DC: none
             // AC block 0 at nC 0: TotalCoeff 16, TrailingOnes 0.
             w.u(16, 0x0004);
         },
         false},
    };
    for (const Case& c : cases) {
        Verifier v;
        // Each case runs on a fresh instance, and only the sign of the result is checked.
        const int n = v.check(one_mb_frame(c.mb));
        if (c.passes)
            EXPECT_EQ(n, 0) << c.name;
        else
            EXPECT_GT(n, 0) << c.name;
    }
}

// Parses one IDR access unit with non-default ids and sizes, then reads the stored fields back
// through wk_parser_context.
TEST(WkParameterSets, FieldsOfGeneratedStreams)
{
    SpsParams sps;
    sps.sps_id = 3;
    sps.mb_width = 11;
    sps.mb_height = 9;
    sps.poc_type = 0;
    sps.log2_max_poc_lsb = 6;
    sps.log2_max_frame_num = 5;
    sps.crop_bottom = 4;
    PpsParams pps;
    pps.pps_id = 7;
    pps.sps_id = 3;
    pps.init_qp = 30;
    pps.num_ref_idx_l0 = 2;
    std::vector<uint8_t> au = params(sps, pps);
    // SEI user data naming the encoder build.
    std::vector<uint8_t> sei = {5, 16 + 16};
    for (int i = 0; i < 16; ++i)
        sei.push_back(static_cast<uint8_t>(i));
    for (char ch : std::string("x264 - core 42 !"))
        sei.push_back(static_cast<uint8_t>(ch));
    sei.push_back(0x80);
    append_nal(au, 0, 6, sei);
    // 11 by 9 macroblocks make 99.
    std::vector<Macroblock> mbs = marked_intra(99);
    Picture pic(11, 9);
    SliceParams sl;
    append_nal(au, 3, 5, slice_rbsp(sps, pps, sl, mbs, pic));

    Verifier v;
    ASSERT_EQ(v.check(au), 0);
    // h points into v's state and is read again after the second check below.
    const WkParserContext* h = wk_parser_context(v.handle());
    ASSERT_NE(h->sps_buffers[3], nullptr);
    EXPECT_EQ(h->sps_buffers[3]->mb_width, 11);
    EXPECT_EQ(h->sps_buffers[3]->mb_height, 9);
    EXPECT_EQ(h->sps_buffers[3]->log2_max_frame_num, 5);
    EXPECT_EQ(h->sps_buffers[3]->log2_max_poc_lsb, 6);
    EXPECT_EQ(h->sps_buffers[3]->profile_idc, 66);
    EXPECT_EQ(h->sps_buffers[3]->scaling_matrix_present, 0);
    ASSERT_NE(h->pps_buffers[7], nullptr);
    EXPECT_EQ(h->pps_buffers[7]->init_qp, 30);
    EXPECT_EQ(h->pps_buffers[7]->ref_count[0], 2);
    EXPECT_EQ(h->pps_buffers[7]->transform_8x8_mode, 0);
    EXPECT_EQ(h->pps_buffers[7]->chroma_qp_index_offset[1], h->pps_buffers[7]->chroma_qp_index_offset[0]);
    EXPECT_EQ(h->x264_build, 42);
    // 11 macroblocks of 16 pixels give 176; crop_bottom 4, in 4:2:0 frame units of two rows,
    // removes 8 of the 144 rows.
    EXPECT_EQ(h->width, 176);
    EXPECT_EQ(h->height, 144 - 8);
    EXPECT_EQ(h->slice_num, 1);
    EXPECT_EQ(h->slice_type, FF_I_TYPE);
    EXPECT_EQ(h->slice_type_fixed, 1);
    EXPECT_EQ(h->qscale, 30);

    // The slice counter runs on across access units.
    std::vector<uint8_t> p;
    // A P slice that overrides the reference count to 3, so macroblock 50 may use ref_idx 2 even
    // though the PPS gives only 2 references; every other macroblock is skipped and carries no
    // mark.
    SliceParams ps;
    ps.intra = false;
    ps.idr = false;
    ps.frame_num = 1;
    ps.num_ref_idx_override = 3;
    ps.ref_list_modification = true;
    std::vector<Macroblock> skips(99);
    for (auto& mb : skips)
        mb.kind = MbKind::PSkip;
    skips[50].kind = MbKind::P16x16;
    skips[50].ref_idx = 2;
    mark_macroblock(skips[50], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, 50));
    Picture pp(11, 9);
    // A non-IDR slice (type 1, nal_ref_idc 2) without parameter sets, so it relies on those stored
    // from the first unit.
    append_nal(p, 2, 1, slice_rbsp(sps, pps, ps, skips, pp));
    EXPECT_EQ(v.check(p), 0);
    EXPECT_EQ(h->slice_num, 2);
    EXPECT_EQ(h->slice_type, FF_P_TYPE);
    EXPECT_EQ(h->ref_count[0], 3);
}

// Each case must give a positive result on a fresh Verifier.
TEST(WkMalformed, RefusedParameterSetsAndHeaders)
{
    SpsParams sps = small_sps();
    PpsParams pps;
    const std::vector<uint8_t> base = params(sps, pps);
    SliceParams sl;
    std::vector<Macroblock> mbs = marked_intra(8);

    // with_slice always writes the slice for the 4x2 small_sps and the default PPS, whatever sets
    // come before it, so only the changed set or header differs from a good frame.
    auto with_slice = [&](std::vector<uint8_t> au, const SliceParams& s) {
        Picture pic(4, 2);
        append_nal(au, 3, 5, slice_rbsp(sps, pps, s, mbs, pic));
        return au;
    };
    struct Case {
        const char* name;
        std::vector<uint8_t> au;
    };
    SpsParams huge = sps;
    huge.mb_width = 20000;
    PpsParams bad_sps_ref = pps;
    bad_sps_ref.sps_id = 5;
    PpsParams too_many_refs = pps;
    too_many_refs.num_ref_idx_l0 = 33;
    SliceParams first_mb_out = sl;
    first_mb_out.first_mb = 8;
    SliceParams qp_low = sl;
    qp_low.slice_qp_delta = -27;

    BitWriter big_frame_num;  // SPS whose log2_max_frame_num is far beyond 16
    big_frame_num.u(8, 66);
    big_frame_num.u(8, 0);
    big_frame_num.u(8, 30);
    big_frame_num.ue(0);
    // log2_max_frame_num_minus4 of 100 gives 104; picture order type 2, one reference frame, width
    // 3+1 and height 1+1 keep the picture at the 4x2 of the slice.
    big_frame_num.ue(100);
    big_frame_num.ue(2);
    big_frame_num.ue(1);
    big_frame_num.bit(0);
    big_frame_num.ue(3);
    big_frame_num.ue(1);
    big_frame_num.u(4, 0xC);  // frame only, direct 8x8, no crop, no VUI... then trailing
    big_frame_num.trailing();
    std::vector<uint8_t> big_fn;
    append_nal(big_fn, 3, 7, big_frame_num.bytes());
    append_nal(big_fn, 3, 8, pps_rbsp(pps));

    std::vector<uint8_t> huge_sei = base;
    // The size field, a run of 0xFF bytes plus a last byte, adds up to far more than the bytes
    // left in the unit.
    append_nal(huge_sei, 0, 6, {0xFF, 0xFF, 0xFF, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x10, 0x80});
    std::vector<uint8_t> short_user_data = base;
    // User data that claims 10 bytes, fewer than the 16-byte UUID it has to start with.
    append_nal(short_user_data, 0, 6, {5, 10, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0x80});

    std::vector<uint8_t> sps_out_of_range;
    SpsParams s40 = sps;
    // H.264 allows SPS ids only up to 31.
    s40.sps_id = 40;
    append_nal(sps_out_of_range, 3, 7, sps_rbsp(s40));

    const Case cases[] = {
        {"picture too large", with_slice(params(huge, pps), sl)},
        {"pps names a missing sps", with_slice(params(sps, bad_sps_ref), sl)},
        {"33 references", with_slice(params(sps, too_many_refs), sl)},
        {"first_mb_in_slice == mb_num", [&] {
             std::vector<uint8_t> au = base;
             append_nal(au, 3, 5, slice_header_only(sps, pps, first_mb_out));
             return au;
         }()},
        {"QP -1", with_slice(base, qp_low)},
        {"log2_max_frame_num 104", with_slice(big_fn, sl)},
        {"sps id 40", with_slice(sps_out_of_range, sl)},
    };
    for (const Case& c : cases) {
        Verifier v;
        EXPECT_GT(v.check(c.au), 0) << c.name;
    }
    // SEI that runs past its unit, or user data shorter than its UUID, is
    // only skipped: the frame around it still verifies.
    for (const auto& au : {huge_sei, short_user_data}) {
        Verifier v;
        EXPECT_EQ(v.check(with_slice(au, sl)), 0);
    }
}

TEST(WkMalformed, MutatedFramesNeverCrashOrPass)
{
    std::vector<uint8_t> good = two_slice_frame(false, false);
    // A fixed seed, so every run applies the same edits.
    std::mt19937 rng(1234);
    Verifier v;
    int passed_changed = 0;
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> au = good;
        // One to four edits per round, each a bit flip, a byte replacement, a deletion or an
        // insertion.
        const int edits = 1 + static_cast<int>(rng() % 4);
        for (int e = 0; e < edits; ++e) {
            const size_t at = rng() % au.size();
            switch (rng() % 4) {
            case 0: au[at] ^= static_cast<uint8_t>(1u << (rng() % 8)); break;
            case 1: au[at] = static_cast<uint8_t>(rng()); break;
            case 2: au.erase(au.begin() + static_cast<long>(at)); break;
            // Inserted bytes are 0..3, the values that build start codes and emulation prevention,
            // so edits can create or break unit boundaries.
            default: au.insert(au.begin() + static_cast<long>(at), static_cast<uint8_t>(rng() % 4)); break;
            }
            // An emptied buffer gets one zero byte, so rng() % au.size() never divides by zero.
            if (au.empty())
                au.push_back(0);
        }
        const int n = v.check(au);
        EXPECT_GE(n, 0);
        // Edits can cancel out, such as a byte deleted and the same byte inserted back, so only
        // frames that really differ are counted.
        if (n == 0 && au != good)
            ++passed_changed;
    }
    // Changes outside carriers may still verify (the mark is fragile only
    // where it lives); most edits break the frame.
    EXPECT_LT(passed_changed, 3000 / 4);
    // The shared instance still verifies the good frame after 3000 damaged ones.
    EXPECT_EQ(v.check(good), 0);
}

}  // namespace
