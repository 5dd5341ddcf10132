#pragma once
// The display window as the connection's fuzz targets stand it in: it checks
// what it is told and keeps the shown channels.
#include "FuzzTarget.h"

#include "net/NetClientHost.h"
#include "media/MediaRecord.h"

#include <atomic>
#include <bit>
#include <cstdint>

namespace fuzz {

// Shows every channel it is given; the lowest shown channel counts as the one
// shown alone, so both audio paths (heard and suspended) are reached.
class ShowingDisplay : public NetDisplay {
public:
    bool SetActiveChannels(std::uint32_t mask, bool) override { return m_active.exchange(mask) != mask; }
    std::uint32_t GetActiveMask() const override { return m_active.load(); }
    void SelectLayout(int mode) override { FUZZ_CHECK(mode >= 0 && mode <= 14); }
    void SetPageCounts(const int counts[15]) override { FUZZ_CHECK(counts != nullptr); }
    void SetDisplayMode(int mode) override { FUZZ_CHECK(mode >= 0 && mode <= 3); }
    void ClearDrawnMask() override {}
    void Repaint() override {}
    bool IsChannelHidden(int channel) const override { return channel == 15; }
    void SetChannelHidden(int channel, bool) override { FUZZ_CHECK(channel >= 0 && channel < 16); }
    int GetPositionChannel(int pos) const override { return pos; }
    int GetSingleViewChannel(std::uint32_t mask, int* block) override
    {
        const int alone = Alone();
        if (alone < 0 || !(mask & (1u << alone)))
            return -1;
        *block = AudioBlockIndex(mask, alone);
        return alone;
    }
    bool IsSingleViewChannel(int channel, std::uint32_t mask) override
    {
        return channel >= 0 && channel < 16 && channel == Alone() && (mask & (1u << channel));
    }
    void ResetChannelState() override { m_active = 0; }

private:
    int Alone() const
    {
        const std::uint32_t active = m_active.load() & 0xFFFF;
        return active ? std::countr_zero(active) : -1;
    }
    std::atomic<std::uint32_t> m_active{0};
};

} // namespace fuzz
