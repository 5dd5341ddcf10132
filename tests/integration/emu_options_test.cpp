// The live options as the emulator's command line and the display bench read
// them: what either takes, and what both refuse; the rate steps the emulator
// takes.
#include "EmuOptions.h"

#include <gtest/gtest.h>

#include <vector>

// Each case starts the output at a sentinel (99, or 7 for jitter). A refused text must leave that
// sentinel as it was, and an accepted one must replace it whole, so a half-read list can never
// leak out.
TEST(EmulatorOptions, LiveRatesAndJitterAreReadWholeOrRefused)
{
    struct Rates {
        const char* text;
        const char* joiners;
        // An empty list marks a text that must be refused; otherwise it holds the rates the text
        // should yield, in order.
        std::vector<int> rates; // empty: refused
    };
    // The joiners set which separators count: "30:15" is refused with "," alone but read with
    // ",:". Rates outside 1 to 60 ("0", "61", "-5"), an empty piece ("30,,15", "30,"), an empty
    // text and trailing letters are all refused.
    for (const Rates& c : {Rates{"30", ",", {30}}, Rates{"30,15,7,2", ",", {30, 15, 7, 2}},
                          Rates{"30:15:7:2", ",:", {30, 15, 7, 2}}, Rates{"1,60", ",:", {1, 60}},
                          Rates{"30:15", ",", {}}, Rates{"7x", ",:", {}}, Rates{"", ",", {}},
                          Rates{"30,,15", ",", {}}, Rates{"30,", ",", {}}, Rates{"0", ",", {}},
                          Rates{"61", ",", {}}, Rates{"-5", ",", {}}}) {
        SCOPED_TRACE(c.text);
        std::vector<int> rates{99};
        EXPECT_EQ(emu::ParseLiveRates(c.text, c.joiners, &rates), !c.rates.empty());
        EXPECT_EQ(rates, c.rates.empty() ? std::vector<int>{99} : c.rates);
    }

    struct Jitter {
        const char* text;
        int ms; // -1: refused
    };
    // Jitter is whole milliseconds from 0 up to 10000. One past the bound, a sign or a unit suffix
    // is refused.
    for (const Jitter c : {Jitter{"0", 0}, Jitter{"40", 40}, Jitter{"10000", 10000}, Jitter{"10001", -1},
                           Jitter{"-5", -1}, Jitter{"40ms", -1}, Jitter{"", -1}}) {
        SCOPED_TRACE(c.text);
        int ms = 7;
        EXPECT_EQ(emu::ParseLiveJitterMs(c.text, &ms), c.ms >= 0);
        EXPECT_EQ(ms, c.ms >= 0 ? c.ms : 7);
    }
}

TEST(EmulatorOptions, RateStepsAreReadWholeOrRefused)
{
    struct Step {
        const char* text;
        long long atMs; // -1: refused
        std::vector<int> rates;
    };
    // A step is seconds, then an optional fraction of one to three digits, then a colon and rates
    // joined by commas. For example "2.5" gives 2500 ms and "08.05" gives 8050. A fourth fraction
    // digit, a sign, a space, exponents, a bare dot, more than 86400 s, a rate of 0 and a second
    // colon are all refused.
    for (const Step& c : {Step{"8:2", 8000, {2}}, Step{"2.5:30,15", 2500, {30, 15}}, Step{"0:7", 0, {7}},
                          Step{"0.125:1", 125, {1}}, Step{"08.05:60", 8050, {60}}, Step{"86400:2", 86400000, {2}},
                          Step{"8", -1, {}}, Step{":2", -1, {}}, Step{"8:", -1, {}}, Step{"-1:2", -1, {}},
                          Step{"+8:2", -1, {}}, Step{" 8:2", -1, {}}, Step{"8.:2", -1, {}}, Step{".5:2", -1, {}},
                          Step{"2.5000:2", -1, {}}, Step{"1e3:2", -1, {}}, Step{"86400.5:2", -1, {}},
                          Step{"86401:2", -1, {}}, Step{"8:0", -1, {}}, Step{"8:30:15", -1, {}},
                          Step{"8:30,", -1, {}}}) {
        SCOPED_TRACE(c.text);
        // Comparing whole steps needs LiveRateStep's operator==, so a refusal is proven to leave
        // both the time and the rates untouched.
        const emu::LiveRateStep untouched{99, {99}};
        emu::LiveRateStep step = untouched;
        EXPECT_EQ(emu::ParseLiveRateStep(c.text, &step), c.atMs >= 0);
        const emu::LiveRateStep expected = c.atMs >= 0 ? emu::LiveRateStep{c.atMs, c.rates} : untouched;
        EXPECT_EQ(step, expected);
    }
}
