// The PC's own event log as the local log page reads it: the bytes are the
// file KELM1000.log. Whatever the header and the records hold, the page gets at
// most the ring's records, only records the file holds, each exactly as it is
// stored, and a row of texts for every one.
#include "FuzzTarget.h"

#include "local/LocalLogTable.h"

namespace {

QString TextOf(unsigned id)
{
    return QString::number(id);
}

} // namespace

KELM_FUZZ_TARGET(local_log)
{
    const LocalLogTable table = ParseLocalLog(data, size);
    FUZZ_CHECK(table.records.size() <= kEventLogRecordCount);
    const std::size_t held = size > kEventLogHeaderSize ? (size - kEventLogHeaderSize) / kEventLogRecordSize : 0;
    FUZZ_CHECK(table.records.size() <= held);
    // Every record the file holds is listed or counted as one that could not
    // be read (and one cut short at the end is counted too).
    const bool cut = size > kEventLogHeaderSize && (size - kEventLogHeaderSize) % kEventLogRecordSize != 0;
    FUZZ_CHECK(table.records.size() + table.badRecords == held + (cut ? 1 : 0));
    FUZZ_CHECK(table.badRecords == 0 || table.damaged);
    for (const EventLogRecord& r : table.records)
        FUZZ_CHECK(r.size == kEventLogRecordSize && r.reserved == 0);

    // Every record listed is one of the file's records, unchanged, and no
    // record of the file is listed twice.
    std::vector<bool> listed(held, false);
    for (std::size_t slot = 0; slot < table.records.size(); ++slot) {
        const EventLogRecord& r = table.records[slot];
        std::uint8_t bytes[kEventLogRecordSize];
        EncodeEventLogRecord(r, bytes);
        bool found = false;
        for (std::size_t i = 0; i < held && !found; ++i) {
            if (!listed[i] && std::memcmp(bytes, data + kEventLogHeaderSize + i * kEventLogRecordSize,
                                          kEventLogRecordSize) == 0) {
                listed[i] = true;
                found = true;
            }
        }
        FUZZ_CHECK(found);

        for (int dateFormat = -1; dateFormat <= 3; ++dateFormat) {
            const std::array<QString, 5> cells = LocalLogRowTexts(r, int(slot), dateFormat, &TextOf);
            FUZZ_CHECK(cells[0] == QString::asprintf("%04d", int(slot) + 1));
            FUZZ_CHECK(!cells[1].isEmpty());
            FUZZ_CHECK(cells[3].size() <= qsizetype(sizeof r.user));
            FUZZ_CHECK(cells[4].size() <= qsizetype(sizeof r.address));
            FUZZ_CHECK(LocalLogShowsUser(r) || (cells[3].isEmpty() && cells[4].isEmpty()));
        }
        const unsigned id = LocalLogEventTextId(r);
        FUZZ_CHECK(id == 0 || (id >= 5004 && id <= 5368));
    }
}
