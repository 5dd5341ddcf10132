// Parameter sets whose values lie far outside what a recorder writes: picture
// sizes beyond the display or the stream's level are refused before anything
// is allocated for them, and out-of-range fields are held without overflow.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstddef>
#include <vector>

#include "watermark/wk_internal.h"
#include "wk_stream_gen.h"
#include "wk_test_util.h"

using namespace wktest;

namespace {

std::vector<uint8_t> sps_unit(const SpsParams& sps)
{
    std::vector<uint8_t> au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    return au;
}

// A key frame of 2 x 2 macroblocks, each marked with the bit the check
// expects, after its parameter sets (the slice itself is written with the
// default picture parameters).
std::vector<uint8_t> marked_frame(const PpsParams& pps)
{
    SpsParams sps;
    sps.mb_width = 2;
    sps.mb_height = 2;
    std::vector<Macroblock> mbs(4);
    for (size_t i = 0; i < mbs.size(); ++i)
        mark_macroblock(mbs[i], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, static_cast<int>(i)));
    std::vector<uint8_t> au = sps_unit(sps);
    append_nal(au, 3, 8, pps_rbsp(pps));
    Picture pic(2, 2);
    append_nal(au, 3, 5, slice_rbsp(sps, PpsParams{}, SliceParams{}, mbs, pic));
    return au;
}

TEST(WkLimits, PictureSizesBeyondTheDisplayOrTheLevelAreRefused)
{
    struct Case {
        const char* name;
        SpsParams sps;
        bool allowed;
    };
    auto shape = [](int level, int w, int h, bool frames = true, unsigned constraints = 0) {
        SpsParams s;
        s.level_idc = level;
        s.mb_width = w;
        s.mb_height = h;
        s.frame_mbs_only = frames;
        s.constraints = constraints;
        return s;
    };
    const Case cases[] = {
        {"720x576", shape(30, 45, 36), true},
        {"736x576", shape(40, 46, 36), false},
        {"720x592", shape(40, 45, 37), false},
        {"720x576 in field pairs", shape(30, 45, 18, false), true},
        {"720x608 in field pairs", shape(40, 45, 19, false), false},
        {"1920x1088", shape(40, 120, 68), false},
        {"16000x16000", shape(51, 1000, 1000), false},
        {"level 1: 176x144", shape(10, 11, 9), true},
        {"level 1: 192x144", shape(10, 12, 9), false},
        {"level 1: 29 macroblocks wide", shape(10, 29, 3), false},  // 87 macroblocks, but wider than the level's side
        {"level 1: 28 macroblocks wide", shape(10, 28, 3), true},
        {"level 1.1: 352x288", shape(11, 22, 18), true},
        {"level 1b: 352x288", shape(11, 22, 18, true, 0x10), false},
        {"level 1b: 176x144", shape(11, 11, 9, true, 0x10), true},
        {"level 2: 368x288", shape(20, 23, 18), false},
        {"level 2.1: 352x576", shape(21, 22, 36), true},
        {"unknown level: 720x576", shape(0, 45, 36), true},
    };
    for (const Case& c : cases) {
        Verifier v;
        v.check(sps_unit(c.sps));
        const WkParserContext* h = wk_parser_context(v.handle());
        ASSERT_NE(h->sps_buffers[0], nullptr) << c.name;
        // A refused size is not stored: the new slot keeps its zero size.
        EXPECT_EQ(h->sps_buffers[0]->mb_width, c.allowed ? c.sps.mb_width : 0) << c.name;
    }
}

// A P frame over a huge picture: one skip run over all of it. Accepted, it
// would allocate picture planes and tables of hundreds of megabytes and walk
// a million macroblocks per slice.
TEST(WkLimits, AHugePictureAllocatesNothing)
{
    SpsParams huge;
    huge.level_idc = 51;
    huge.mb_width = 1000;
    huge.mb_height = 1000;
    std::vector<uint8_t> au = sps_unit(huge);
    PpsParams pps;
    append_nal(au, 3, 8, pps_rbsp(pps));
    BitWriter w;
    w.ue(0);  // first_mb_in_slice
    w.ue(5);  // P
    w.ue(0);  // pic_parameter_set_id
    w.u(4, 1);
    w.bit(0);  // no reference count override
    w.bit(0);  // no list modification
    w.bit(0);  // sliding window
    w.se(0);
    w.ue(1);   // no deblocking
    w.ue(1000 * 1000);  // every macroblock skipped
    w.trailing();
    for (int i = 0; i < 4; ++i)
        append_nal(au, 2, 1, w.bytes());

    Verifier v;
    EXPECT_GT(v.check(au), 0);  // nothing could be checked
    const WkParserContext* h = wk_parser_context(v.handle());
    EXPECT_EQ(h->context_initialized, 0);
    EXPECT_EQ(h->slice_table, nullptr);
    EXPECT_EQ(h->avctx->internal_buffer, nullptr);
    EXPECT_EQ(h->current_slice, 0);
}

// The working picture starts grey wherever nothing was decoded into it, also
// when its planes are memory that a verifier closed before had drawn into.
TEST(WkLimits, PicturePlanesStartGrey)
{
    const std::vector<uint8_t> au = marked_frame(PpsParams{});

    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        Verifier v;
        ASSERT_EQ(v.check(au), 0);
        WkParserContext* h = wk_parser_context(v.handle());
        WkPicture* working = h->current_picture_ptr;
        ASSERT_NE(working, nullptr);
        uint8_t* const* samples = picture_samples_wk(h->avctx, working);
        ASSERT_EQ(samples, working->data);
        for (int k = 0; k < 3; ++k) {
            // The whole plane, its 16-sample edges included.
            const size_t bytes = static_cast<size_t>(working->linesize[k]) * (h->height + 32);
            const uint8_t* plane = working->base[k];
            EXPECT_EQ(std::count(plane, plane + bytes, uint8_t{128}), static_cast<std::ptrdiff_t>(bytes)) << k;
            // Whoever asked for the samples may draw into them.
            std::fill(working->base[k], working->base[k] + bytes, static_cast<uint8_t>(round));
        }
        EXPECT_EQ(picture_samples_wk(h->avctx, working), working->data);
        EXPECT_EQ(working->data[0][0], round);  // filled once, not at every request
    }
}

TEST(WkLimits, OutOfRangeFieldsAreHeldWithoutOverflow)
{
    // The list's first delta brings it to 238, the next adds INT_MAX: taken
    // modulo 256 that is 237, and the deltas after it keep it there.
    PpsParams base;
    base.extended = true;
    base.scaling_deltas = {230, INT_MAX};
    base.scaling_deltas.resize(16, 0);
    struct Case {
        const char* name;
        int64_t qp_minus26, qs_minus26;
        int want_qp, want_qs;
        bool verifies;
    };
    const Case cases[] = {
        {"plain", 0, 0, 26, 26, true},
        {"huge initial QP", INT_MAX, 0, INT_MAX, 26, false},  // no slice QP can reach 0..51 from there
        {"huge initial QS", 0, INT_MAX, 26, INT_MAX, true},   // QS plays no part in a P or I slice
        {"lowest initial QP", INT_MIN + 1, 0, INT_MIN + 27, 26, false},
    };
    for (const Case& c : cases) {
        Verifier v;
        PpsParams pps = base;
        pps.init_qp = 26 + c.qp_minus26;
        pps.init_qs = 26 + c.qs_minus26;
        const int mismatches = v.check(marked_frame(pps));
        const WkParserContext* h = wk_parser_context(v.handle());
        ASSERT_NE(h->pps_buffers[0], nullptr) << c.name;
        EXPECT_EQ(h->pps_buffers[0]->init_qp, c.want_qp) << c.name;
        EXPECT_EQ(h->pps_buffers[0]->init_qs, c.want_qs) << c.name;
        EXPECT_EQ(h->pps_buffers[0]->scaling_matrix4[0][0], 238) << c.name;
        EXPECT_EQ(h->pps_buffers[0]->scaling_matrix4[0][1], 237) << c.name;
        EXPECT_EQ(h->pps_buffers[0]->scaling_matrix4[0][15], 237) << c.name;
        if (c.verifies)
            EXPECT_EQ(mismatches, 0) << c.name;
        else
            EXPECT_GT(mismatches, 0) << c.name;
    }
}

}  // namespace
