/*
 * Holds one setup database record as a fixed-size byte array, with a flag saying whether its
 * multi-byte fields are in network or host order. Converting between the two reverses each field
 * listed in setupdb::kSwapRuns, and only little-endian hosts need it. Typed getters and setters
 * take field descriptors with counts and offsets; an index outside the field yields 0, an empty
 * string or false. The account and live-channel blocks are copied raw to and from fixed offsets.
 * An answer is accepted only when the big-endian CRC-32 in its first 4 bytes matches the rest. An
 * update starts from the received payload, overlays the record's network-order bytes and writes a
 * fresh CRC.
 */
#include "net/SetupDbRecord.h"

#include "video/Crc32.h"

#include <algorithm>
#include <bit>
#include <cstring>

namespace {

std::uint16_t Swap16(std::uint16_t v)
{
    return static_cast<std::uint16_t>((v >> 8) | (v << 8));
}

std::uint32_t Swap32(std::uint32_t v)
{
    return (v >> 24) | ((v >> 8) & 0xFF00u) | ((v << 8) & 0xFF0000u) | (v << 24);
}

void SwapAll(std::uint8_t* bytes)
{
    // Each run names `count` fields of `width` bytes starting at `offset`. Reversing a field's
    // bytes is its own inverse, so the same pass serves both directions: 12 34 56 78 becomes 78 56
    // 34 12 and back.
    for (const auto& run : setupdb::kSwapRuns) {
        for (int i = 0; i < run.count; ++i) {
            std::uint8_t* p = bytes + run.offset + i * run.width;
            std::reverse(p, p + run.width);
        }
    }
}

std::string ReadString(const char* p, std::size_t size)
{
    // strnlen stops at the first NUL or at `size`, so a slot filled without a terminator yields
    // exactly `size` characters.
    return std::string(p, strnlen(p, size));
}

} // namespace

bool AccountBlock::HasRight(int account, AccountRight r) const
{
    // The table is indexed right-first, then account, and only the value 1 grants a right.
    if (account < 0 || account >= 8 || r < 0 || r >= 8)
        return false;
    return right[r][account] == 1;
}

bool AccountBlock::IsEnabled(int account) const
{
    return account >= 0 && account < 8 && enable[account] == 1;
}

std::string AccountBlock::Name(int account) const
{
    if (account < 0 || account >= 8)
        return {};
    return ReadString(name[account], sizeof name[account]);
}

bool AccountBlock::Parse(const std::uint8_t* data, std::size_t length, AccountBlock& out)
{
    if (data == nullptr || length < kSize)
        return false;
    // The whole block is copied byte for byte; any bytes past kSize are ignored.
    std::memcpy(&out, data, kSize);
    return true;
}

bool LiveChannelTable::IsAllowed(int account, int channel) const
{
    return account >= 0 && account < 8 && channel >= 0 && channel < 16 && allowed[account][channel] == 1;
}

bool LiveChannelTable::Parse(const std::uint8_t* data, std::size_t length, LiveChannelTable& out)
{
    if (data == nullptr || length < kSize)
        return false;
    std::memcpy(&out, data, kSize);
    return true;
}

SetupDbRecord::SetupDbRecord()
{
    m_bytes.fill(0);
}

void SetupDbRecord::Assign(const std::uint8_t* data, std::size_t length)
{
    // Zero-filling first leaves the tail zero when the payload is short, while a longer payload is
    // cut at kSize. Received bytes are in wire order, hence Network.
    m_bytes.fill(0);
    if (data != nullptr)
        std::memcpy(m_bytes.data(), data, std::min(length, kSize));
    m_order = Order::Network;
}

void SetupDbRecord::Wipe()
{
    // Stores through a volatile pointer cannot be dropped by the compiler as dead writes.
    volatile std::uint8_t* p = m_bytes.data();
    for (std::size_t i = 0; i < kSize; ++i)
        p[i] = 0;
    m_order = Order::Network;
}

void SetupDbRecord::ToHostOrder()
{
    // Calling it twice does nothing the second time. On a big-endian host only the flag changes,
    // because wire order is already native.
    if (m_order == Order::Host)
        return;
    if constexpr (std::endian::native == std::endian::little)
        SwapAll(m_bytes.data());
    m_order = Order::Host;
}

void SetupDbRecord::ToNetworkOrder()
{
    if (m_order == Order::Network)
        return;
    if constexpr (std::endian::native == std::endian::little)
        SwapAll(m_bytes.data());
    m_order = Order::Network;
}

std::array<std::uint8_t, SetupDbRecord::kSize> SetupDbRecord::NetworkBytes() const
{
    // Works on a copy, so the record keeps its current order.
    std::array<std::uint8_t, kSize> out = m_bytes;
    if (m_order == Order::Host && std::endian::native == std::endian::little)
        SwapAll(out.data());
    return out;
}

bool SetupDbRecord::IsNative() const
{
    // The stored bytes already match the host when converted, or always on a big-endian host.
    return m_order == Order::Host || std::endian::native == std::endian::big;
}

std::uint8_t SetupDbRecord::Get(setupdb::Bytes f, int i) const
{
    // An out-of-range index reads as 0, which cannot be told apart from a stored 0.
    return (i >= 0 && i < f.count) ? m_bytes[f.offset + i] : 0;
}

bool SetupDbRecord::Set(setupdb::Bytes f, int i, std::uint8_t v)
{
    if (i < 0 || i >= f.count)
        return false;
    m_bytes[f.offset + i] = v;
    return true;
}

std::uint8_t SetupDbRecord::Get(setupdb::ByteGrid f, int row, int col) const
{
    if (row < 0 || row >= f.rows || col < 0 || col >= f.cols)
        return 0;
    // The grid is row-major: with 8 columns, row 2, column 3 is offset + 19.
    return m_bytes[f.offset + row * f.cols + col];
}

bool SetupDbRecord::Set(setupdb::ByteGrid f, int row, int col, std::uint8_t v)
{
    if (row < 0 || row >= f.rows || col < 0 || col >= f.cols)
        return false;
    m_bytes[f.offset + row * f.cols + col] = v;
    return true;
}

std::uint16_t SetupDbRecord::Get(setupdb::Word16 f, int i) const
{
    if (i < 0 || i >= f.count)
        return 0;
    std::uint16_t v;
    // Copied out byte-wise to avoid an unaligned read. Bytes 01 02 still in network order read as
    // 0x0201 on a little-endian host, and the swap makes that 0x0102.
    std::memcpy(&v, &m_bytes[f.offset + 2 * i], 2);
    return IsNative() ? v : Swap16(v);
}

bool SetupDbRecord::Set(setupdb::Word16 f, int i, std::uint16_t v)
{
    if (i < 0 || i >= f.count)
        return false;
    // The value is stored in whatever order the record currently holds, so a later ToHostOrder or
    // NetworkBytes converts it like every other field.
    const std::uint16_t stored = IsNative() ? v : Swap16(v);
    std::memcpy(&m_bytes[f.offset + 2 * i], &stored, 2);
    return true;
}

std::uint32_t SetupDbRecord::Get(setupdb::Word32 f, int i) const
{
    if (i < 0 || i >= f.count)
        return 0;
    std::uint32_t v;
    std::memcpy(&v, &m_bytes[f.offset + 4 * i], 4);
    return IsNative() ? v : Swap32(v);
}

bool SetupDbRecord::Set(setupdb::Word32 f, int i, std::uint32_t v)
{
    if (i < 0 || i >= f.count)
        return false;
    const std::uint32_t stored = IsNative() ? v : Swap32(v);
    std::memcpy(&m_bytes[f.offset + 4 * i], &stored, 4);
    return true;
}

std::string SetupDbRecord::Get(setupdb::Text f, int i) const
{
    if (i < 0 || i >= f.count)
        return {};
    return ReadString(reinterpret_cast<const char*>(&m_bytes[f.offset + i * f.size]), f.size);
}

bool SetupDbRecord::Set(setupdb::Text f, int i, const std::string& v)
{
    if (i < 0 || i >= f.count || f.size == 0)
        return false;
    std::uint8_t* slot = &m_bytes[f.offset + i * f.size];
    // Text is cut to size - 1 so at least one NUL remains. A size of 0 is rejected earlier,
    // because size - 1 would wrap around.
    const std::size_t n = std::min<std::size_t>(v.size(), f.size - 1u);
    // The whole slot is cleared, so no earlier text survives past the terminator.
    std::memset(slot, 0, f.size);
    std::memcpy(slot, v.data(), n);
    return true;
}

bool SetupDbRecord::SetTextInPlace(setupdb::Text f, int i, const std::string& v)
{
    if (i < 0 || i >= f.count || f.size == 0)
        return false;
    std::uint8_t* slot = &m_bytes[f.offset + i * f.size];
    const std::size_t n = std::min<std::size_t>(v.size(), f.size - 1u);
    // Only the new text and one NUL are written, and later bytes keep their old content:
    // "ABCDEFGH" overwritten with "XY" becomes "XY\0DEFGH", which still reads as "XY".
    std::memcpy(slot, v.data(), n);
    slot[n] = 0;
    return true;
}

std::uint8_t SetupDbRecord::MotionCell(int channel, int row, int col) const
{
    // Only row and column are checked here; the channel is the grid row, checked by the ByteGrid
    // Get, and the cell number kMotionCols * row + col is its column.
    if (row < 0 || row >= setupdb::kMotionRows || col < 0 || col >= setupdb::kMotionCols)
        return 0;
    return Get(setupdb::kMotionArea, channel, setupdb::kMotionCols * row + col);
}

bool SetupDbRecord::SetMotionCell(int channel, int row, int col, std::uint8_t v)
{
    if (row < 0 || row >= setupdb::kMotionRows || col < 0 || col >= setupdb::kMotionCols)
        return false;
    return Set(setupdb::kMotionArea, channel, setupdb::kMotionCols * row + col, v);
}

AccountBlock SetupDbRecord::GetAccounts() const
{
    AccountBlock block;
    // A raw copy from the fixed offset, with no byte-order conversion.
    std::memcpy(&block, &m_bytes[setupdb::kAccountTableOffset], AccountBlock::kSize);
    return block;
}

void SetupDbRecord::SetAccounts(const AccountBlock& block)
{
    std::memcpy(&m_bytes[setupdb::kAccountTableOffset], &block, AccountBlock::kSize);
}

LiveChannelTable SetupDbRecord::GetLiveChannels() const
{
    LiveChannelTable table;
    std::memcpy(&table, &m_bytes[setupdb::kLiveChannelTableOffset], LiveChannelTable::kSize);
    return table;
}

void SetupDbRecord::SetLiveChannels(const LiveChannelTable& table)
{
    std::memcpy(&m_bytes[setupdb::kLiveChannelTableOffset], &table, LiveChannelTable::kSize);
}

bool ReadSetupDbAnswer(const std::uint8_t* payload, std::size_t length, SetupDbRecord& out)
{
    if (payload == nullptr || length < 4)
        return false;
    // The CRC covers every byte after the first four; on a mismatch `out` is left untouched.
    const std::uint32_t expected = (std::uint32_t(payload[0]) << 24) | (std::uint32_t(payload[1]) << 16)
                                   | (std::uint32_t(payload[2]) << 8) | payload[3];
    if (CalcCrc32(0, payload + 4, length - 4) != expected)
        return false;
    out.Assign(payload + 4, length - 4);
    return true;
}

std::vector<std::uint8_t> BuildSetupDbUpdate(const SetupDbRecord& record, const std::uint8_t* received,
                                             std::size_t receivedLength)
{
    // A payload must be at least 4 bytes and at most 65535 bytes long.
    if (received == nullptr || receivedLength < 4 || receivedLength > 65535)
        return {};
    // Starting from the received payload keeps any bytes past the record's size unchanged; only
    // min(receivedLength - 4, kSize) bytes are overlaid.
    std::vector<std::uint8_t> out(received, received + receivedLength);
    const auto wire = record.NetworkBytes();
    std::memcpy(out.data() + 4, wire.data(), std::min(receivedLength - 4, SetupDbRecord::kSize));
    // The CRC is written big-endian over the same span ReadSetupDbAnswer checks, so the update
    // passes that check.
    const std::uint32_t crc = CalcCrc32(0, out.data() + 4, out.size() - 4);
    out[0] = std::uint8_t(crc >> 24);
    out[1] = std::uint8_t(crc >> 16);
    out[2] = std::uint8_t(crc >> 8);
    out[3] = std::uint8_t(crc);
    return out;
}
