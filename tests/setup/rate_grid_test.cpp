// The record-rate rules on their own: budget limits, the ticked and grouped
// rows, the zero-total rule, even splits and a record already over budget.
#include "setup/RateGrid.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// Builds a context with the given channel count and video standard, marked connected. Every other
// field keeps its default, so tests set featureA3 or minorZero afterwards.
RateGridContext Ctx(int channels, bool pal = false)
{
    RateGridContext c;
    c.channels = channels;
    c.pal = pal;
    c.connected = true;
    return c;
}

// Writes all 16 rows of the rate, resolution and audio arrays. Rows past the given rates get rate
// 0, every row gets the same resolution, and all audio starts at 1, so any audio 0 after an edit
// was written by the grid.
void Fill(SetupDbRecord& db, const RateArrays& a, const std::vector<int>& rates, int res)
{
    for (int j = 0; j < 16; ++j) {
        db.Set(a.rate, j, std::uint8_t(j < int(rates.size()) ? rates[std::size_t(j)] : 0));
        db.Set(a.res, j, std::uint8_t(res));
        db.Set(a.audio, j, 1);
    }
}

// Reads back only the first n entries of one array, so a comparison covers just the channels in
// use.
std::vector<int> Rates(const SetupDbRecord& db, const setupdb::Bytes& f, int n)
{
    std::vector<int> v;
    for (int j = 0; j < n; ++j)
        v.push_back(db.Get(f, j));
    return v;
}

// Marks the listed rows in an n-long vector. A listed row outside 0..n-1 would index past the end,
// so callers pass only rows below n.
std::vector<bool> Ticks(int n, std::initializer_list<int> rows)
{
    std::vector<bool> t(std::size_t(n), false);
    for (int r : rows)
        t[std::size_t(r)] = true;
    return t;
}

} // namespace

TEST(RateGrid, WeightsBudgetsAndLimits)
{
    EXPECT_EQ(RateGrid::Weight(0), 4);
    EXPECT_EQ(RateGrid::Weight(1), 2);
    EXPECT_EQ(RateGrid::Weight(2), 1);
    EXPECT_EQ(RateGrid::Weight(3), 4); // unknown: as 4CIF, never free
    EXPECT_EQ(RateGrid::Weight(255), 4);
    EXPECT_EQ(RateGrid::Budget(false), 120);
    EXPECT_EQ(RateGrid::Budget(true), 100);
    // The other rows use 88 of 120, which leaves 32, and 32 / 4 = 8 at weight 4. In the next line,
    // 64 remain for two rows at weight 4, so 64 / 8 = 8.
    EXPECT_EQ(RateGrid::MaxRateForBudget(4, 1, 88, 120), 8);
    EXPECT_EQ(RateGrid::MaxRateForBudget(4, 2, 56, 120), 8);
    EXPECT_EQ(RateGrid::MaxRateForBudget(4, 1, 130, 120), 0); // over budget already: 0, not negative
    EXPECT_EQ(RateGrid::MaxRateForBudget(1, 1, 121, 120), 0);
}

TEST(RateGrid, RateEditsFromTheEdgeList)
{
    const RateArrays a = RateArrays::Mode(0);
    struct Case {
        const char* what;
        std::vector<int> rates;
        int res;
        int row, requested;
        std::initializer_list<int> ticked;
        bool a3;
        std::vector<int> want;
        int wantRate;
    };
    // Each case holds the start rates, resolution code, edited row, requested rate, ticked rows,
    // A3 flag, the expected four rates and the reported rate. For example, with a zero channel the
    // others use (0 + 7 + 7) x 4 = 56, so the limit is (120 - 56) / 4 = 16.
    const Case cases[] = {
        {"8,8,7,7: 30 snaps to 8", {8, 8, 7, 7}, 0, 0, 30, {}, false, {8, 8, 7, 7}, 8},
        {"a zero channel leaves 16", {8, 0, 7, 7}, 0, 0, 30, {}, false, {16, 0, 7, 7}, 16},
        {"two ticked share the rest", {8, 8, 7, 7}, 0, 0, 30, {0, 1}, false, {8, 8, 7, 7}, 8},
        {"two ticked, both lower", {8, 8, 7, 7}, 0, 1, 3, {0, 1}, false, {3, 3, 7, 7}, 3},
        {"unticked row alone", {8, 8, 7, 7}, 0, 2, 1, {0, 1}, false, {8, 8, 1, 7}, 1},
        {"only non-zero to 0 gives 1", {5, 0, 0, 0}, 0, 0, 0, {}, false, {1, 0, 0, 0}, 1},
        {"with A3 all 0 is kept", {5, 0, 0, 0}, 0, 0, 0, {}, true, {0, 0, 0, 0}, 0},
        {"CIF full budget", {0, 0, 0, 0}, 2, 3, 30, {}, false, {0, 0, 0, 30}, 30},
        {"over budget record: limit 0", {30, 30, 30, 30}, 0, 0, 30, {}, false, {0, 30, 30, 30}, 0},
        {"unknown resolution weighs 4", {8, 8, 7, 7}, 9, 0, 30, {}, false, {8, 8, 7, 7}, 8},
    };
    for (const Case& c : cases) {
        SetupDbRecord db;
        Fill(db, a, c.rates, c.res);
        RateGridContext ctx = Ctx(4);
        ctx.featureA3 = c.a3;
        RateGrid grid(db, a, ctx);
        const RateGrid::Change ch = grid.ApplyRate(c.row, c.requested, Ticks(4, c.ticked));
        EXPECT_EQ(Rates(db, a.rate, 4), c.want) << c.what;
        EXPECT_EQ(ch.rate, c.wantRate) << c.what;
        // Each row the change touched must have audio off when the written rate is 0, and on
        // otherwise.
        for (int j : ch.rows)
            EXPECT_EQ(db.Get(a.audio, j), ch.rate == 0 ? 0 : 1) << c.what << " audio of " << j;
    }
}

TEST(RateGrid, MinorZeroRecordersEditCifInGroupsAndNeverKeepAllZero)
{
    const RateArrays a = RateArrays::Mode(0);
    SetupDbRecord db;
    Fill(db, a, {15, 15, 15, 15, 15, 15, 15, 15}, 2);
    RateGridContext ctx = Ctx(8);
    ctx.minorZero = true;
    ctx.featureA3 = true;
    RateGrid grid(db, a, ctx);
    // Here minorZero is set and every row is at resolution 2. After the refill at resolution 0
    // below, GroupedRule is false.
    EXPECT_TRUE(grid.GroupedRule());
    // Row 6 (channel 6) moves channels 5-8; the other group uses 60 of 120.
    RateGrid::Change ch = grid.SetRate(5, 30, Ticks(8, {0}));
    // Row 5 moves rows 4-7 together. The other group uses 4 x 15 = 60, which leaves 60 / 4 = 15
    // per row at weight 1, so the request for 30 changes nothing. The tick on row 0 does not join
    // that row to the group.
    EXPECT_EQ(ch.rows, (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(Rates(db, a.rate, 8), (std::vector<int>{15, 15, 15, 15, 15, 15, 15, 15}));
    grid.SetRate(5, 2, {});
    EXPECT_EQ(Rates(db, a.rate, 8), (std::vector<int>{15, 15, 15, 15, 2, 2, 2, 2}));

    // Not at CIF: the general rows, but a zero total becomes 1 even with A3.
    Fill(db, a, {3, 0, 0, 0, 0, 0, 0, 0}, 0);
    EXPECT_FALSE(grid.GroupedRule());
    // The grid is not rebuilt, so it reads the record as refilled.
    ch = grid.SetRate(0, 0, {});
    EXPECT_EQ(ch.rows, (std::vector<int>{0}));
    EXPECT_EQ(ch.rate, 1);
}

TEST(RateGrid, EvenSplitOnAResolutionChange)
{
    struct Case {
        int channels;
        bool pal;
        int res;
        std::vector<int> want;
    };
    const Case cases[] = {
        {4, false, 0, {8, 8, 7, 7}},
        {4, true, 0, {7, 6, 6, 6}},
        {4, true, 1, {13, 13, 12, 12}},
        {8, false, 0, {4, 4, 4, 4, 4, 4, 3, 3}},
        {8, true, 2, {13, 13, 13, 13, 12, 12, 12, 12}},
        {16, false, 0, {2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 2, 1, 1}},
        {16, true, 1, {4, 4, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3}},
        {16, true, 2, {7, 7, 7, 7, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6, 6}},
    };
    // Every row starts at rate 9 and resolution 0, so the split visibly rewrites the rates. Any
    // leftover frames go to the first rows: 4 channels NTSC at weight 4 gives 120 / 4 = 30, split
    // as 8, 8, 7, 7.
    const RateArrays a = RateArrays::Mode(3);
    for (const Case& c : cases) {
        SetupDbRecord db;
        Fill(db, a, std::vector<int>(16, 9), 0);
        RateGrid grid(db, a, Ctx(c.channels, c.pal));
        grid.SetResolution(c.res);
        EXPECT_EQ(Rates(db, a.rate, c.channels), c.want) << c.channels << " " << c.pal << " " << c.res;
        EXPECT_EQ(Rates(db, a.res, c.channels), std::vector<int>(std::size_t(c.channels), c.res));
        EXPECT_EQ(Rates(db, a.audio, c.channels), std::vector<int>(std::size_t(c.channels), 1));
        // Each split uses the budget exactly.
        int used = 0;
        for (int r : c.want)
            used += r * RateGrid::Weight(c.res);
        // The unused budget stays below one weight step. For 16 channels PAL at resolution 1: (2 x
        // 4 + 14 x 3) x 2 = 100, which leaves 0.
        EXPECT_LE(RateGrid::Budget(c.pal) - used, RateGrid::Weight(c.res) - 1);
    }
    // Other channel counts keep their rates.
    SetupDbRecord db;
    Fill(db, a, std::vector<int>(16, 9), 0);
    // A temporary grid is enough, because its edits land in db, which outlives it.
    RateGrid(db, a, Ctx(6)).SetResolution(2);
    EXPECT_EQ(Rates(db, a.rate, 6), std::vector<int>(6, 9));
}

TEST(RateGrid, APairedSetCountsTheLargerRate)
{
    // Mode 2 shown, mode 4 paired: channel 1 counts with its mode-4 rate 15.
    RateArrays a = RateArrays::Mode(2);
    // Pairing makes each row count the larger of its shown rate and its mode-4 rate, so row 0
    // weighs 15 rather than 8.
    a.paired = setupdb::kRecModeRate[4];
    SetupDbRecord db;
    Fill(db, a, {8, 8, 7, 7}, 0);
    db.Set(a.paired, 0, 15);
    RateGrid grid(db, a, Ctx(4));
    const RateGrid::Change ch = grid.ApplyRate(1, 30, {});
    EXPECT_EQ(ch.rate, 1); // (120 - 60 - 28 - 28) / 4
    // Unlimited: the requested rate stays.
    EXPECT_EQ(grid.ApplyRate(1, 30, {}, false).rate, 30);
}
