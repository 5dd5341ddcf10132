/*
 * Applies the frame-budget rules to one record mode's rate, audio and resolution arrays, reading
 * and writing the configuration record on every call. RateGridContext::Of and RateArrays::Mode or
 * AlarmProfile gather what a RateGrid is built from. SetRate picks the grouped or the general
 * rule, and both end in Write, which caps the rate, applies the zero-total rule and writes the
 * rows. SetResolution rewrites every channel's resolution and, for 4, 8 or 16 channels, the rates
 * as well.
 */
#include "setup/RateGrid.h"

#include "net/NetClient.h"
#include "setup/SetupPage.h"

#include <algorithm>

RateGridContext RateGridContext::Of(const SetupDbRecord& db, const CNetClient* client, bool subProduct6, int channels)
{
    RateGridContext c;
    c.channels = std::clamp(channels, 1, 16);
    c.pal = db.Get(setupdb::kVideoStandard) != 0;
    c.connected = client != nullptr;
    // With a null client both flags stay false, so the connection is read only when one exists.
    c.minorZero = client && client->m_hello.sub_product_num_minor == 0;
    c.featureA3 = client && client->m_bFeatureA3.load();
    c.subProduct6 = subProduct6;
    return c;
}

RateArrays RateArrays::Mode(int mode)
{
    // Out-of-range modes fall back to the nearest end, e.g. 7 reads mode 5's arrays; mode m's
    // resolution row starts cols * m bytes past the grid's offset.
    const int m = std::clamp(mode, 0, 5);
    const setupdb::ByteGrid& r = setupdb::kRecModeResolution;
    return {setupdb::kRecModeRate[m], setupdb::kRecModeAudio[m],
            setupdb::Bytes{std::uint16_t(r.offset + r.cols * m), r.cols}};
}

RateArrays RateArrays::AlarmProfile(int profile)
{
    const int p = std::clamp(profile, 0, 3);
    auto row = [p](const setupdb::ByteGrid& g) { return setupdb::Bytes{std::uint16_t(g.offset + g.cols * p), g.cols}; };
    return {row(setupdb::kAlarmProfileRate), row(setupdb::kAlarmProfileAudio), row(setupdb::kAlarmProfileResolution)};
}

RateGrid::RateGrid(SetupDbRecord& db, const RateArrays& arrays, const RateGridContext& ctx)
    : m_db(db), m_arrays(arrays), m_ctx(ctx)
{
    // A context built directly rather than through Of is clamped here too, which keeps every loop
    // over channels inside the 16-byte arrays.
    m_ctx.channels = std::clamp(m_ctx.channels, 1, 16);
}

int RateGrid::Weight(int res)
{
    switch (res) {
    case 1: return 2;
    case 2: return 1;
    default: return 4; // 4CIF, and any value the recorder should not send
    }
}

int RateGrid::MaxRateForBudget(int weight, int rows, int others, int budget)
{
    // Example: NTSC budget 120, other rows 90, one 2CIF row gives (120 - 90) / 2 = 15. With others
    // at 130 the quotient is -5, since division truncates toward zero, and max returns 0. Weight
    // and rows are floored at 1 so the divisor is never 0.
    const int per = std::max(weight, 1) * std::max(rows, 1);
    return std::max(0, (budget - others) / per);
}

std::vector<int> RateGrid::EvenSplit(int budget, int weight, int n)
{
    std::vector<int> rates;
    if (n <= 0)
        return rates;
    // Example: PAL budget 100 at CIF over 16 channels gives 100 / 16 = 6 remainder 4, so channels
    // 0-3 get 7 and the rest 6, which adds back to 100.
    const int total = budget / std::max(weight, 1);
    for (int j = 0; j < n; ++j)
        rates.push_back(total / n + (j < total % n ? 1 : 0));
    return rates;
}

bool RateGrid::GroupedRule() const
{
    return m_ctx.minorZero && m_ctx.channels > 4 && Res(0) == 2;
}

int RateGrid::Load(int ch) const
{
    int rate = Rate(ch);
    if (m_arrays.paired.count)
        rate = std::max(rate, int(m_db.Get(m_arrays.paired, ch)));
    return Weight(Res(ch)) * rate;
}

RateGrid::Change RateGrid::Write(std::vector<int> rows, int shares, int requested, int others, bool limit,
                                 bool zeroBecomesOne)
{
    Change change;
    // Callers pass a non-empty list, and its first row's resolution sets the weight of the cap;
    // the grouped rule moves the edited row to the front for this.
    const int row = rows.front();
    int p = std::max(0, requested);
    if (limit) {
        const int cap = MaxRateForBudget(Weight(Res(row)), shares, others, Budget());
        p = std::min(p, cap);
    }
    int total = 0;
    for (int j = 0; j < m_ctx.channels; ++j)
        total += std::find(rows.begin(), rows.end(), j) != rows.end() ? p : Rate(j);
    if (total == 0 && zeroBecomesOne)
        p = 1;
    for (int j : rows) {
        SetRateByte(j, p);
        if (p == 0)
            SetAudio(j, 0);
    }
    change.rows = std::move(rows);
    change.rate = p;
    return change;
}

namespace {

// Ticks of all 16 rows (missing ones unticked).
std::vector<bool> AllRows(const std::vector<bool>& ticked)
{
    // Padding to 16 lets ApplyGeneral index ticked by any channel without a size check; entries
    // past 16 are dropped.
    std::vector<bool> all(16, false);
    for (std::size_t j = 0; j < all.size() && j < ticked.size(); ++j)
        all[j] = ticked[j];
    return all;
}

} // namespace

RateGrid::Change RateGrid::ApplyGeneral(int row, int requested, const std::vector<bool>& tickedIn, bool limit,
                                        bool zeroBecomesOne)
{
    const std::vector<bool> ticked = AllRows(tickedIn);
    std::vector<int> rows = TickedRowTargets(row, ticked, m_ctx.channels);
    // One row: every other row counts; several: the unticked rows.
    int others = 0;
    for (int j = 0; j < m_ctx.channels; ++j)
        if (rows.size() == 1 ? j != row : !ticked[std::size_t(j)])
            others += Load(j);
    const int shares = int(rows.size());
    return Write(std::move(rows), shares, requested, others, limit, zeroBecomesOne);
}

RateGrid::Change RateGrid::ApplyRate(int row, int requested, const std::vector<bool>& ticked, bool limit)
{
    if (row < 0 || row >= m_ctx.channels)
        return {};
    // The zero-total rule applies only when a connection exists and featureA3 is false.
    return ApplyGeneral(row, requested, ticked, limit, m_ctx.connected && !m_ctx.featureA3);
}

RateGrid::Change RateGrid::ApplyRateGrouped(int row, int requested, const std::vector<bool>& ticked)
{
    if (row < 0 || row >= m_ctx.channels)
        return {};
    if (!GroupedRule())
        return ApplyGeneral(row, requested, ticked, true, true); // a total of 0 is never kept
    // Example: row 6 gives first 4 and rows 4-7. The swap turns {4, 5, 6, 7} into {6, 5, 4, 7},
    // and the sort after Write restores ascending order for the caller.
    const int first = row / 4 * 4;
    std::vector<int> rows;
    for (int j = first; j < first + 4 && j < m_ctx.channels; ++j)
        rows.push_back(j);
    // The group's row first: the limit is taken with its weight.
    std::iter_swap(rows.begin(), std::find(rows.begin(), rows.end(), row));
    int others = 0;
    // Rows outside the group count in full. The group's own current rates are left out because
    // Write gives all of them the same new rate.
    for (int j = 0; j < m_ctx.channels; ++j)
        if (j < first || j >= first + 4)
            others += Load(j);
    // A group shares the budget four ways, even where the recorder's channels end inside it.
    Change change = Write(rows, 4, requested, others, true, true);
    std::sort(change.rows.begin(), change.rows.end());
    return change;
}

RateGrid::Change RateGrid::SetRate(int row, int requested, const std::vector<bool>& ticked, bool limit)
{
    if (m_ctx.minorZero)
        return ApplyRateGrouped(row, requested, ticked);
    return ApplyRate(row, requested, ticked, limit);
}

void RateGrid::SetResolution(int res, setupdb::Bytes mirror)
{
    for (int j = 0; j < m_ctx.channels; ++j)
        m_db.Set(m_arrays.res, j, std::uint8_t(res));
    const int n = m_ctx.channels;
    if (n != 4 && n != 8 && n != 16)
        return;
    // The split uses the new resolution's weight. Example: NTSC at 4CIF over 8 channels gives 120
    // / 4 = 30 and 30 / 8 = 3 remainder 6, so six channels get 4 and two get 3.
    const std::vector<int> split = EvenSplit(Budget(), Weight(res), n);
    for (int j = 0; j < n; ++j) {
        SetRateByte(j, split[std::size_t(j)]);
        if (mirror.count)
            m_db.Set(mirror, j, std::uint8_t(split[std::size_t(j)]));
    }
}
