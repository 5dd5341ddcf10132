// The live options as the emulator's command line and the display bench read
// them: what either takes, and what both refuse.
#include "EmuOptions.h"

#include <gtest/gtest.h>

#include <vector>

TEST(EmulatorOptions, LiveRatesAndJitterAreReadWholeOrRefused)
{
    struct Rates {
        const char* text;
        const char* joiners;
        std::vector<int> rates; // empty: refused
    };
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
    for (const Jitter c : {Jitter{"0", 0}, Jitter{"40", 40}, Jitter{"10000", 10000}, Jitter{"10001", -1},
                           Jitter{"-5", -1}, Jitter{"40ms", -1}, Jitter{"", -1}}) {
        SCOPED_TRACE(c.text);
        int ms = 7;
        EXPECT_EQ(emu::ParseLiveJitterMs(c.text, &ms), c.ms >= 0);
        EXPECT_EQ(ms, c.ms >= 0 ? c.ms : 7);
    }
}
