#pragma once
// The PC's own event log as the local log page lists and prints it: the
// bytes of "KELM1000.log" turned into records in time order (slot 0 the
// oldest), and the five texts of a row.
//
// The file is outside input. Its layout: an 8-byte header (wrapped flag,
// index of the next record) and a ring of up to 2500 records whose size is
// read from the first record's size field. A file whose record size is not
// 184, whose wrapped header names a next index of 2500 or more, or that holds
// more than 2500 records is damaged: it gives no records. A wrapped ring
// lists only the records the file holds.
#include "media/EventLog.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

struct LocalLogTable {
    std::vector<EventLogRecord> records; // slot 0 the oldest
    bool damaged = false;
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
