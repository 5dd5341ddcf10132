// The stream hash and the per-unit output line, against a straight
// re-statement of the hash over the bytes as they stand in the stream.
#include <gtest/gtest.h>

#include <vector>

#include "wk_stream_gen.h"
#include "wk_test_util.h"

using namespace wktest;

namespace {

struct RefHash {
    uint32_t reg;
    std::vector<uint8_t> group;
    void byte(uint8_t b)
    {
        group.push_back(b);
        if (group.size() == 4) {
            const uint32_t word = (uint32_t(group[0]) << 24) | (uint32_t(group[1]) << 16) |
                                  (uint32_t(group[2]) << 8) | group[3];
            const int n = static_cast<int>((reg >> kWkHashSelectShift) & 31u);
            uint32_t next = (reg << 1) | ((word >> n) & 1u);
            if (reg & 0x80000000u)
                next ^= kWkHashPolynomial;
            reg = next;
            group.clear();
        }
    }
};

TEST(WkStreamHash, ParameterSetsAndFirstIdrSliceFormOneStream)
{
    SpsParams sps;
    sps.mb_width = 2;
    sps.mb_height = 2;
    PpsParams pps;
    std::vector<Macroblock> mbs(4);
    for (size_t i = 0; i < mbs.size(); ++i)
        mark_macroblock(mbs[i], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, static_cast<int>(i)));
    std::vector<uint8_t> au;
    append_nal(au, 3, 7, sps_rbsp(sps));
    append_nal(au, 3, 8, pps_rbsp(pps));
    Picture pic(2, 2);
    append_nal(au, 3, 5, slice_rbsp(sps, pps, SliceParams{}, mbs, pic));

    // Reference: every byte from the first start code on, the register
    // restarted from the key when the slice starts, the last group filled.
    RefHash ref{kWkKeyWord, {}};
    size_t slice_start = 0;
    int units = 0;
    for (size_t i = 0; i + 3 < au.size(); ++i)
        if (au[i] == 0 && au[i + 1] == 0 && au[i + 2] == 0 && au[i + 3] == 1 && ++units == 3)
            slice_start = i;
    for (size_t i = 0; i < au.size(); ++i) {
        if (i == slice_start)
            ref.reg = kWkKeyWord;
        ref.byte(au[i]);
    }
    while (!ref.group.empty())
        ref.byte(0);

    Verifier v;
    testing::internal::CaptureStdout();
    EXPECT_EQ(v.check(au), 0);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_EQ(v.context().hash_register, ref.reg);
    // One "consumed" line per NAL unit, the unit's length in hexadecimal.
    int lines = 0;
    for (size_t at = out.find("consumed = "); at != std::string::npos; at = out.find("consumed = ", at + 1))
        ++lines;
    EXPECT_EQ(lines, 3);
}

TEST(WkStreamHash, EscapedBytesAreHashedAsTheyStand)
{
    // The same frame with and without an emulation prevention sequence in a
    // unit the parser skips: the hash sees the escape, the check does not.
    SpsParams sps;
    sps.mb_width = 1;
    sps.mb_height = 1;
    PpsParams pps;
    std::vector<Macroblock> mbs(1);
    mark_macroblock(mbs[0], kWkKeyWord, wk_key_expected_bit(kWkKeyWord, 0));
    auto frame = [&](const std::vector<uint8_t>& sps_tail) {
        std::vector<uint8_t> au;
        std::vector<uint8_t> s = sps_rbsp(sps);
        s.insert(s.end(), sps_tail.begin(), sps_tail.end());  // trailing zero bytes after the stop bit
        append_nal(au, 3, 7, s);
        append_nal(au, 3, 8, pps_rbsp(pps));
        Picture pic(1, 1);
        append_nal(au, 3, 5, slice_rbsp(sps, pps, SliceParams{}, mbs, pic));
        return au;
    };
    Verifier a, b;
    EXPECT_EQ(a.check(frame({})), 0);
    EXPECT_EQ(b.check(frame({0, 0, 0})), 0);  // written as 00 00 03 00
    EXPECT_NE(a.context().hash_register, b.context().hash_register);
}

}  // namespace
