#pragma once
// The PC's own event log as the local log page lists and prints it: the
// bytes of "KELM1000.log" turned into records in time order (slot 0 the
// oldest), and the five texts of a row.
//
// The file is outside input. Its layout: an 8-byte header (wrapped flag,
// index of the next record) and a ring of up to 2500 records of 184 bytes,
// each of which holds its own size and a reserved zero word. A record that
// does not (garbage, or bytes the writer never wrote), the bytes of a
// record cut short at the end of the file, and
// records beyond the ring could not be read: they are counted, never listed,
// and the records around them still are. A wrapped header whose next index
// lies outside the ring is damaged: the records are then taken in file
// order, as the writer starts a new ring over such a header. A wrapped ring
// lists only the records the file holds.
#include "media/EventLog.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct LocalLogTable {
    std::vector<EventLogRecord> records; // slot 0 the oldest
    std::size_t badRecords = 0;          // records that could not be read
    bool damaged = false;                // bad records, or a damaged header
};

LocalLogTable ParseLocalLog(const std::uint8_t* data, std::size_t size);

// The texts of one row: number ("%04d" of slot + 1), time by the date
// format, the event text, and for logon records the user and the address.
// `text(id)` gives a resource text (the caller adds the leading blank).
using LocalLogTextSource = QString (*)(unsigned id);
std::array<QString, 5> LocalLogRowTexts(const EventLogRecord& r, int slot, int dateFormat,
                                        LocalLogTextSource text);

// The resource text of a record's event, 0 for none: the lowest of the
// category bits 0 to 3 chooses the category, the lowest of its listed code
// bits the text.
unsigned LocalLogEventTextId(const EventLogRecord& r);
// Whether the record's category (its lowest of bits 0 to 3) is logon.
bool LocalLogShowsUser(const EventLogRecord& r);
