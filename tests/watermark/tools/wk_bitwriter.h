// Bit writer and Annex B packaging for the test stream tools.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace wktest {

// Packs bits MSB-first into bytes_. bits_ counts the bits written so far, and a fresh zero byte is
// appended whenever bits_ is a multiple of 8.
class BitWriter {
public:
    void u(int n, uint32_t v)
    {
        for (int i = n - 1; i >= 0; --i)
            bit((v >> i) & 1u);
    }
    void bit(uint32_t b)
    {
        if ((bits_ & 7) == 0)
            bytes_.push_back(0);
        if (b)
            bytes_.back() |= static_cast<uint8_t>(0x80u >> (bits_ & 7));
        ++bits_;
    }
    void ue(uint32_t v)
    {
        // Exp-Golomb code: with x = v+1 and len = floor(log2 x), it writes len zeros and then the
        // len+1 bits of x. For v=3, x=4 (100) and len=2, giving 00100.
        const uint64_t x = uint64_t(v) + 1;
        int len = 0;
        while ((x >> len) > 1)
            ++len;
        for (int i = 0; i < len; ++i)
            bit(0);
        for (int i = len; i >= 0; --i)
            bit(static_cast<uint32_t>((x >> i) & 1u));
    }
    void se(int32_t v)
    {
        // Positive v maps to 2v-1 and the rest to -2v, so 2 becomes 3 and -2 becomes 4. The int64
        // arithmetic keeps INT32_MIN from overflowing.
        ue(v > 0 ? static_cast<uint32_t>(2 * int64_t(v) - 1) : static_cast<uint32_t>(-2 * int64_t(v)));
    }
    void align_zero()
    {
        while (bits_ & 7)
            bit(0);
    }
    void trailing()
    {
        bit(1);
        align_zero();
    }
    size_t bits() const { return bits_; }
    const std::vector<uint8_t>& bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    size_t bits_ = 0;
};

// Inserts emulation prevention bytes into an RBSP.
inline std::vector<uint8_t> escape_rbsp(const std::vector<uint8_t>& rbsp)
{
    std::vector<uint8_t> out;
    out.reserve(rbsp.size() + rbsp.size() / 64 + 4);
    int zeros = 0;
    for (uint8_t b : rbsp) {
        // After two zero bytes, any byte 0..3 gets a 0x03 in front and the zero run restarts. For
        // example, 00 00 01 becomes 00 00 03 01.
        if (zeros >= 2 && b <= 3) {
            out.push_back(3);
            zeros = 0;
        }
        out.push_back(b);
        zeros = b == 0 ? zeros + 1 : 0;
    }
    return out;
}

// One NAL unit behind a start code (4 bytes unless short_start_code).
inline void append_nal(std::vector<uint8_t>& out, int nal_ref_idc, int nal_unit_type,
                       const std::vector<uint8_t>& rbsp, bool short_start_code = false)
{
    // A four-byte start code is the default, and short_start_code drops its leading zero.
    if (!short_start_code)
        out.push_back(0);
    out.push_back(0);
    out.push_back(0);
    out.push_back(1);
    out.push_back(static_cast<uint8_t>((nal_ref_idc << 5) | nal_unit_type));
    const std::vector<uint8_t> esc = escape_rbsp(rbsp);
    out.insert(out.end(), esc.begin(), esc.end());
}

}  // namespace wktest
