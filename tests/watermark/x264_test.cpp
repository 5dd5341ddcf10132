// Real encoder output: libx264 baseline streams re-written by the embedder
// must verify with no mismatch, decode cleanly in libavcodec, and still look
// like the original; the unmarked original must fail the check.
#include <gtest/gtest.h>

#include "wk_av.h"
#include "wk_embed.h"
#include "wk_test_util.h"

using namespace wktest;

namespace {

// name becomes the test suffix; opt is passed to encode_x264.
struct EncodeCase {
    const char* name;
    EncodeOptions opt;
};

class WkX264 : public ::testing::TestWithParam<EncodeCase> {};

TEST_P(WkX264, EmbeddedStreamVerifiesAndUnmarkedFails)
{
    const EncodeOptions& opt = GetParam().opt;
    const auto original = encode_x264(opt);
    // An empty result is treated as the encoder being unavailable, and the case is skipped.
    if (original.empty())
        GTEST_SKIP() << "libx264 encoder not available";
    // The encoder must give one access unit per frame.
    ASSERT_EQ(original.size(), static_cast<size_t>(opt.frames));

    EmbedStats stats;
    const auto marked = embed_watermark(original, kWkKeyWord, &stats);
    EXPECT_EQ(stats.failures, 0);
    // Each frame must have been split into opt.slices slices, and every slice must have been
    // processed without failure.
    EXPECT_EQ(stats.slices, opt.frames * opt.slices);
    EXPECT_GT(stats.changed, 0);

    const DecodeResult before = decode_strict(original, true);
    const DecodeResult after = decode_strict(marked, true);
    ASSERT_TRUE(before.ok);
    EXPECT_TRUE(after.ok) << "errors " << after.errors << " frames " << after.frames;
    ASSERT_EQ(before.luma.size(), after.luma.size());
    for (size_t i = 0; i < before.luma.size(); ++i)
        EXPECT_GT(psnr(before.luma[i], after.luma[i]), 25.0) << "frame " << i;

    Verifier v;
    ASSERT_TRUE(v.open());
    int unmarked_total = 0;
    for (size_t i = 0; i < marked.size(); ++i)
        EXPECT_EQ(v.check(marked[i]), 0) << "frame " << i;
    // A separate verifier checks the original stream; every unmarked access unit must give at
    // least one mismatch.
    Verifier u;
    for (const auto& au : original) {
        const int n = u.check(au);
        EXPECT_GT(n, 0);
        unmarked_total += n;
    }
    // Roughly half the macroblocks of an unmarked frame disagree.
    EXPECT_GT(unmarked_total, stats.macroblocks / 8);
}

// Builds options for one case; extra is passed through unchanged.
EncodeOptions make(int w, int h, int frames, int qp, int slices, const char* extra = "")
{
    EncodeOptions o;
    o.width = w;
    o.height = h;
    o.frames = frames;
    o.qp = qp;
    o.slices = slices;
    o.extra = extra;
    return o;
}

// Cases cover normal, low and high QP, three slices with three references, and a height that needs
// cropping.
INSTANTIATE_TEST_SUITE_P(
    Streams, WkX264,
    ::testing::Values(EncodeCase{"qcif", make(176, 144, 8, 26, 1)},
                      EncodeCase{"low_qp_many_coefficients", make(176, 144, 4, 8, 1)},
                      EncodeCase{"high_qp_many_skips", make(176, 144, 6, 44, 1)},
                      EncodeCase{"three_slices_multi_ref", make(352, 288, 6, 28, 3, "ref=3")},
                      EncodeCase{"cropped_height", make(176, 120, 4, 30, 2)}),
    [](const ::testing::TestParamInfo<EncodeCase>& info) { return std::string(info.param.name); });

}  // namespace
