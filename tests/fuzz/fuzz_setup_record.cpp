// The recorder's configuration record and the account records that come with
// it: a DB_INFO_ACK payload (big-endian CRC-32, then the record) is read into
// the record the setup window edits, turned to host order and back, and built
// into the DB_UPDATE_REQ that goes back; the same bytes are read as the
// RIGHT_CHANGE and NETLIVE_CH_CHANGE records.
//
// Input: one byte; when its low bit is set the target writes the right CRC in
// front of the rest, so the record path is reached, else the rest goes as it is.
#include "FuzzTarget.h"

#include "net/SetupDbRecord.h"
#include "video/Crc32.h"

#include <algorithm>
#include <array>

namespace {

void ReadEveryField(const SetupDbRecord& r)
{
    using namespace setupdb;
    unsigned sum = 0;
    for (const Word16& f : {kPreEventDuration, kPostEventDuration, kOpaque4216, kPtzPanLow, kPtzPanHigh, kPtzTiltLow,
                            kPtzTiltHigh, kOpaque4600, kAlarmPresetNumber})
        for (int i = -1; i <= f.count; ++i)
            sum += r.Get(f, i);
    for (const Word32& f : {kDvrTime, kOpaque3504, kOpaque4448, kEventMode, kEventAction2Duration, kEventAction3Duration})
        for (int i = -1; i <= f.count; ++i)
            sum += r.Get(f, i);
    for (const Text& f : {kCamName, kEmailStrings, kNtpBuiltInServer, kNtpServerHost, kSmtpLogin, kSmtpPassword,
                          kArchiveLogPassword})
        for (int i = -1; i <= f.count; ++i)
            FUZZ_CHECK(r.Get(f, i).size() <= f.size);
    for (int ch = -1; ch <= 16; ++ch)
        for (int row = -1; row <= kMotionRows; ++row)
            for (int col = -1; col <= kMotionCols; ++col)
                sum += r.MotionCell(ch, row, col);
    const AccountBlock accounts = r.GetAccounts();
    for (int a = -1; a <= 8; ++a) {
        FUZZ_CHECK(accounts.Name(a).size() < 33);
        for (int right = 0; right < 8; ++right)
            sum += accounts.HasRight(a, AccountRight(right)) ? 1u : 0u;
        sum += accounts.IsEnabled(a) ? 1u : 0u;
    }
    const LiveChannelTable live = r.GetLiveChannels();
    for (int a = -1; a <= 8; ++a)
        for (int ch = -1; ch <= 16; ++ch)
            sum += live.IsAllowed(a, ch) ? 1u : 0u;
    (void)sum;
}

} // namespace

KELM_FUZZ_TARGET(setup_record)
{
    fuzz::Input in(data, size);
    const std::uint8_t mode = in.Byte();
    std::vector<std::uint8_t> payload = in.Rest();
    if ((mode & 1) && payload.size() >= 4) {
        const std::uint32_t crc = CalcCrc32(0, payload.data() + 4, payload.size() - 4);
        for (int i = 0; i < 4; ++i)
            payload[std::size_t(i)] = std::uint8_t(crc >> (24 - 8 * i));
    }

    AccountBlock accounts;
    if (AccountBlock::Parse(payload.data(), payload.size(), accounts))
        for (int a = 0; a < 8; ++a)
            FUZZ_CHECK(accounts.Name(a).size() <= 32);
    LiveChannelTable live;
    (void)LiveChannelTable::Parse(payload.data(), payload.size(), live);

    SetupDbRecord record;
    record.Set(setupdb::kDvrId, 0x5A);
    if (!ReadSetupDbAnswer(payload.data(), payload.size(), record)) {
        // A refused answer leaves the record as it was.
        FUZZ_CHECK(record.Get(setupdb::kDvrId) == 0x5A);
        return;
    }
    FUZZ_CHECK(payload.size() >= 4);
    const std::size_t recordBytes = std::min(payload.size() - 4, SetupDbRecord::kSize);
    FUZZ_CHECK(std::memcmp(record.Data(), payload.data() + 4, recordBytes) == 0);
    for (std::size_t i = recordBytes; i < SetupDbRecord::kSize; ++i)
        FUZZ_CHECK(record.Data()[i] == 0);
    const std::array<std::uint8_t, SetupDbRecord::kSize> wire = record.NetworkBytes();

    // The setup window's opening and OK: the record comes back byte for byte.
    record.ToHostOrder();
    ReadEveryField(record);
    FUZZ_CHECK(record.NetworkBytes() == wire);
    record.ToHostOrder();
    record.ToNetworkOrder();
    FUZZ_CHECK(std::memcmp(record.Data(), wire.data(), wire.size()) == 0);

    // The update carries the record and the received bytes beyond it, and reads back.
    const std::vector<std::uint8_t> update = BuildSetupDbUpdate(record, payload.data(), payload.size());
    if (payload.size() > 65535) {
        FUZZ_CHECK(update.empty());
        return;
    }
    FUZZ_CHECK(update.size() == payload.size());
    FUZZ_CHECK(std::equal(update.begin() + 4, update.end(), payload.begin() + 4));
    SetupDbRecord back;
    FUZZ_CHECK(ReadSetupDbAnswer(update.data(), update.size(), back));
    FUZZ_CHECK(back.NetworkBytes() == wire);
}
