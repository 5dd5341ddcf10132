#pragma once
// RateGrid: the per-channel recording parameters of one record mode inside
// the configuration record, and the rules the record pages edit them by.
//
// A mode keeps three 16-byte arrays, one byte per channel: the frame rate,
// the audio switch and the resolution (0 4CIF, 1 2CIF, 2 CIF). The frame
// rates of all channels, each weighted by its resolution (4CIF 4, 2CIF 2,
// CIF 1; any other stored value weighs as 4CIF), may not add up to more than
// the budget of the video standard: 120 frames for NTSC, 100 for PAL. Only
// the rows being edited are held to it; rates as the recorder sent them are
// left as they are, and a record already over the budget gives those rows a
// limit of 0, never a negative rate.
//
// Recorders of sub-product minor number 0 edit CIF rates in groups of four
// channels (1-4, 5-8, ...) when they have more than four channels.
//
// The model reads and writes the record directly; it keeps no state of its
// own, so a page can make one whenever it needs it. Pure; any one thread.
#include "net/SetupDbRecord.h"

#include <vector>

class CNetClient;

// What the rules need to know of the recorder.
struct RateGridContext {
    int channels = 16;         // rows in use, 1..16
    bool pal = false;          // video standard byte is not 0
    bool connected = false;    // a connection object exists
    bool minorZero = false;    // connected, and its sub-product minor number is 0
    bool featureA3 = false;    // connected, and a mode may have all rates 0
    bool subProduct6 = false;  // cameras may be absent, audio inputs are mapped

    // From the record's video standard, the connection (may be null) and the
    // page's channel count.
    static RateGridContext Of(const SetupDbRecord& db, const CNetClient* client, bool subProduct6, int channels);
};

// The arrays of one record mode (each 16 bytes).
struct RateArrays {
    setupdb::Bytes rate;
    setupdb::Bytes audio;
    setupdb::Bytes res;
    // A second rate set that the budget counts each other row with, by the
    // larger of the two rates (count 0: none).
    setupdb::Bytes paired{0, 0};

    // Mode 0 to 5's arrays (mode 5's rate array is its record switch).
    static RateArrays Mode(int mode);
    // The alarm profile p's arrays (0..3).
    static RateArrays AlarmProfile(int profile);
};

class RateGrid {
public:
    static constexpr int kNtscBudget = 120;
    static constexpr int kPalBudget = 100;

    RateGrid(SetupDbRecord& db, const RateArrays& arrays, const RateGridContext& ctx);

    // Budget weight of a stored resolution: 0 -> 4, 1 -> 2, 2 -> 1, any other -> 4.
    static int Weight(int res);
    static int Budget(bool pal) { return pal ? kPalBudget : kNtscBudget; }
    // (budget - others) / (weight x rows), truncated, and never below 0.
    static int MaxRateForBudget(int weight, int rows, int others, int budget);
    // `budget` / `weight`, spread over `n` channels: each gets the quotient
    // and the first (remainder) channels one more.
    static std::vector<int> EvenSplit(int budget, int weight, int n);

    int Channels() const { return m_ctx.channels; }
    int Budget() const { return Budget(m_ctx.pal); }
    int TopRate() const { return m_ctx.pal ? 25 : 30; }
    const RateGridContext& Context() const { return m_ctx; }
    const RateArrays& Arrays() const { return m_arrays; }

    int Rate(int ch) const { return m_db.Get(m_arrays.rate, ch); }
    int Audio(int ch) const { return m_db.Get(m_arrays.audio, ch); }
    int Res(int ch) const { return m_db.Get(m_arrays.res, ch); }
    void SetAudio(int ch, int on) { m_db.Set(m_arrays.audio, ch, std::uint8_t(on)); }
    void SetRateByte(int ch, int rate) { m_db.Set(m_arrays.rate, ch, std::uint8_t(rate)); }

    // The grouped rule holds: minor 0, more than four channels, the mode at CIF.
    bool GroupedRule() const;
    // The row's share of the budget: its weight times its rate (or the larger
    // of its two rates when the mode has a paired set).
    int Load(int ch) const;

    // What a rate edit did: the rows it wrote and the rate they got.
    struct Change {
        std::vector<int> rows;
        int rate = 0;
    };
    // The general rule: row `row` and, when it is ticked, every ticked row.
    // `limit` false leaves the requested rate unlimited by the budget.
    Change ApplyRate(int row, int requested, const std::vector<bool>& ticked, bool limit = true);
    // The rule of minor-0 recorders: the row's group of four under the
    // grouped rule, else the general rows; a total of 0 always becomes 1.
    Change ApplyRateGrouped(int row, int requested, const std::vector<bool>& ticked);
    // The variant the recorder uses (grouped on minor 0).
    Change SetRate(int row, int requested, const std::vector<bool>& ticked, bool limit = true);

    // One resolution for every channel; with 4, 8 or 16 channels the rates
    // become the even split of the budget (written to `mirror` as well when
    // it has a count). Audio is not touched.
    void SetResolution(int res, setupdb::Bytes mirror = {0, 0});

private:
    // The general rows of a rate edit (the row, and the ticked rows when it is ticked).
    Change ApplyGeneral(int row, int requested, const std::vector<bool>& ticked, bool limit, bool zeroBecomesOne);
    // Limits the requested rate to the budget share of `shares` rows (when
    // `limit`), applies the zero-total rule and writes the rows.
    Change Write(std::vector<int> rows, int shares, int requested, int others, bool limit, bool zeroBecomesOne);

    SetupDbRecord& m_db;
    RateArrays m_arrays;
    RateGridContext m_ctx;
};
