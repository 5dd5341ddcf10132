// End-to-end checks of the verifier on synthetic CAVLC streams whose every
// carrier bit is known by construction; libavcodec decodes each generated
// stream strictly as an independent check of the writer.
#include <gtest/gtest.h>

#include <cstdio>
#include <vector>

#include "wk_av.h"
#include "wk_stream_gen.h"
#include "wk_test_util.h"

using namespace wktest;

namespace {

// Deterministic coefficients that leave the carrier to the marking step.
void fill_coefficients(Macroblock& mb, int seed)
{
    for (int b = 0; b < 16; ++b)
        for (int p = 0; p < 16; ++p) {
            const int v = (seed * 31 + b * 7 + p * 3) % 23;
            mb.luma[b][p] = (p < 6 && v < 5) ? v - 2 : 0;
        }
    mb.luma_dc[0] = 3;
    mb.chroma_dc[0][1] = -1;
    mb.chroma_ac[1][2][3] = (seed & 1) ? 2 : 0;
}

Macroblock make_mb(MbKind kind, int seed, bool coefficients = true)
{
    Macroblock mb;
    mb.kind = kind;
    if (coefficients && kind != MbKind::PSkip && kind != MbKind::IPCM)
        fill_coefficients(mb, seed);
    return mb;
}

// Marks every macroblock of a slice with the bit the check expects of it.
void mark_slice(std::vector<Macroblock>& mbs, uint32_t key = kWkKeyWord)
{
    for (size_t i = 0; i < mbs.size(); ++i)
        mark_macroblock(mbs[i], key, wk_key_expected_bit(key, static_cast<int>(i)));
}

std::vector<uint8_t> param_sets(const SpsParams& sps, const PpsParams& pps)
{
    std::vector<uint8_t> au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    append_nal(au, 3, 8, pps_rbsp(pps));
    return au;
}

struct Stream {
    SpsParams sps;
    PpsParams pps;
    std::vector<std::vector<uint8_t>> units;
};

// An IDR frame of the given macroblocks, then P frames of the given ones.
Stream make_stream(int mbw, int mbh, std::vector<Macroblock> idr, std::vector<std::vector<Macroblock>> p_frames)
{
    Stream s;
    s.sps.mb_width = mbw;
    s.sps.mb_height = mbh;
    mark_slice(idr);
    std::vector<uint8_t> au = param_sets(s.sps, s.pps);
    Picture pic(mbw, mbh);
    SliceParams sl;
    append_nal(au, 3, 5, slice_rbsp(s.sps, s.pps, sl, idr, pic));
    s.units.push_back(au);
    int frame_num = 1;
    for (auto& mbs : p_frames) {
        mark_slice(mbs);
        SliceParams ps;
        ps.intra = false;
        ps.idr = false;
        ps.frame_num = frame_num++ % 16;
        Picture pp(mbw, mbh);
        std::vector<uint8_t> pu;
        append_nal(pu, 2, 1, slice_rbsp(s.sps, s.pps, ps, mbs, pp));
        s.units.push_back(pu);
    }
    return s;
}

std::vector<Macroblock> intra_mix(int count)
{
    std::vector<Macroblock> mbs;
    const MbKind kinds[] = {MbKind::I4x4, MbKind::I16x16, MbKind::I4x4, MbKind::IPCM, MbKind::I16x16};
    for (int i = 0; i < count; ++i)
        mbs.push_back(make_mb(kinds[i % 5], i));
    return mbs;
}

std::vector<Macroblock> inter_mix(int count, int seed)
{
    std::vector<Macroblock> mbs;
    const MbKind kinds[] = {MbKind::P16x16, MbKind::PSkip, MbKind::PSkip, MbKind::P16x8, MbKind::P8x16,
                            MbKind::P8x8,   MbKind::I4x4,  MbKind::PSkip, MbKind::I16x16};
    for (int i = 0; i < count; ++i) {
        Macroblock mb = make_mb(kinds[(i + seed) % 9], i + seed, (i % 4) != 2);
        mb.mvd_x = (i % 3) - 1;
        mbs.push_back(mb);
    }
    return mbs;
}

TEST(WkVerifier, MarkedSyntheticStreamsVerifyAndDecode)
{
    // 5 x 4 macroblocks: 20 per picture, so bits wrap inside a slice only in
    // the larger picture below.
    const Stream small = make_stream(5, 4, intra_mix(20), {inter_mix(20, 0), inter_mix(20, 4)});
    const Stream large = make_stream(9, 5, intra_mix(45), {inter_mix(45, 1), inter_mix(45, 7)});
    for (const Stream* s : {&small, &large}) {
        const DecodeResult oracle = decode_strict(s->units);
        EXPECT_TRUE(oracle.ok) << "errors " << oracle.errors << " frames " << oracle.frames;
        Verifier v;
        ASSERT_TRUE(v.open());
        for (size_t i = 0; i < s->units.size(); ++i) {
            EXPECT_EQ(v.check(s->units[i]), 0) << "frame " << i;
            EXPECT_EQ(v.params().result, 0);
        }
    }
}

TEST(WkVerifier, OneFlippedCarrierGivesOneMismatch)
{
    for (int victim : {0, 1, 6, 33}) {  // includes a macroblock past the first 32 bits
        std::vector<Macroblock> idr = intra_mix(45);
        mark_slice(idr);
        Macroblock& mb = idr[static_cast<size_t>(victim)];
        if (mb.kind == MbKind::IPCM)
            continue;
        const int pos = carrier_position(kWkKeyWord);
        int& c = mb.luma[static_cast<size_t>(carrier_block(kWkKeyWord))][static_cast<size_t>(pos)];
        c = c == 0 ? 1 : (c == 1 ? 2 : (c > 0 ? c + 1 : c - 1));  // flips the parity
        if (mb.kind == MbKind::I16x16)
            mb.i16_force_ac = true;
        SpsParams sps;
        sps.mb_width = 9;
        sps.mb_height = 5;
        PpsParams pps;
        std::vector<uint8_t> au = param_sets(sps, pps);
        Picture pic(9, 5);
        append_nal(au, 3, 5, slice_rbsp(sps, pps, SliceParams{}, idr, pic));
        Verifier v;
        EXPECT_EQ(v.check(au), 1) << "victim " << victim;
        EXPECT_EQ(v.context().result, -1);
        ASSERT_EQ(v.marks().size(), 45u);
        for (int i = 0; i < 45; ++i)
            EXPECT_EQ(v.marks()[static_cast<size_t>(i)], i == victim ? 1 : 0) << "victim " << victim;
    }
}

}  // namespace
