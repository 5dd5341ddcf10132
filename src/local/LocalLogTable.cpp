#include "local/LocalLogTable.h"

#include "media/ByteOrder.h"
#include "media/TimeHelpers.h"

#include <cstring>

namespace {

// The event texts by category bit, then code bit (0 = no text for that bit).
constexpr unsigned kEventText[4][3] = {
    {5360, 5361, 0},    // program: started, ended
    {5362, 5363, 5364}, // logon: login, logout, failed or ended by the recorder
    {5365, 5366, 0},    // local playback: started, ended
    {5004, 5368, 0},    // local settings stored, snapshots saved
};

int LowestCategory(std::uint32_t category)
{
    for (int b = 0; b < 4; ++b)
        if (category & (1u << b))
            return b;
    return -1;
}

QString FieldText(const char* field, std::size_t size)
{
    return QString::fromUtf8(field, qsizetype(strnlen(field, size)));
}

} // namespace

LocalLogTable ParseLocalLog(const std::uint8_t* data, std::size_t size)
{
    LocalLogTable t;
    if (!data || size < kEventLogHeaderSize)
        return t;
    const EventLogHeader h = DecodeEventLogHeader(data);
    std::size_t count = (size - kEventLogHeaderSize) / kEventLogRecordSize;
    // A record cut short, and whatever lies beyond the ring, are records
    // that cannot be read.
    if ((size - kEventLogHeaderSize) % kEventLogRecordSize != 0)
        ++t.badRecords;
    if (count > kEventLogRecordCount) {
        t.badRecords += count - kEventLogRecordCount;
        count = kEventLogRecordCount;
    }
    const bool wrapped = h.wrapped != 0 && h.next < kEventLogRecordCount;
    if (h.wrapped != 0 && !wrapped)
        t.damaged = true;
    const auto take = [&](std::size_t ring) {
        if (ring >= count)
            return;
        const EventLogRecord r = DecodeEventLogRecord(data + kEventLogHeaderSize + ring * kEventLogRecordSize);
        if (r.size != kEventLogRecordSize || r.reserved != 0) {
            ++t.badRecords;
            return;
        }
        t.records.push_back(r);
    };
    t.records.reserve(count);
    if (!wrapped) {
        for (std::size_t i = 0; i < count; ++i)
            take(i);
    } else {
        // The oldest record is the one to be overwritten next.
        for (std::size_t i = h.next; i < kEventLogRecordCount; ++i)
            take(i);
        for (std::size_t i = 0; i < h.next; ++i)
            take(i);
    }
    if (t.badRecords > 0)
        t.damaged = true;
    return t;
}

unsigned LocalLogEventTextId(const EventLogRecord& r)
{
    const int cat = LowestCategory(r.category);
    if (cat < 0)
        return 0;
    for (int b = 0; b < 3; ++b)
        if (r.code & (1u << b))
            return kEventText[cat][b];
    return 0;
}

bool LocalLogShowsUser(const EventLogRecord& r) { return LowestCategory(r.category) == 1; }

std::array<QString, 5> LocalLogRowTexts(const EventLogRecord& r, int slot, int dateFormat, LocalLogTextSource text)
{
    std::array<QString, 5> cells;
    cells[0] = QString::asprintf("%04d", slot + 1);
    DvrDateTime t;
    GetTime_tToUsertime(r.time > 0x7FFFFFFFu ? 0 : static_cast<std::int32_t>(r.time), &t);
    cells[1] = QString::fromStdString(FormatDvrDateTime(t, dateFormat == 0 || dateFormat == 1 ? dateFormat : 2));
    if (const unsigned id = LocalLogEventTextId(r); id != 0 && text)
        cells[2] = text(id);
    if (LocalLogShowsUser(r)) {
        cells[3] = FieldText(r.user, sizeof r.user);
        cells[4] = FieldText(r.address, sizeof r.address);
    }
    return cells;
}
