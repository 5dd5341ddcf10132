#pragma once
// The events of an event answer as the event list pages list them: one item
// per record (host order), counted within its kind, the kind a page opens on,
// the rows of one kind, and the texts of a row.
//
// Only the kinds Alarm (1), Motion (2) and Audio (4) are listed; items of any
// other kind are kept with index -1 and never shown. The row of a listed item
// equals its index within its kind.
//
// Threads: the UI thread of the remote search window.
#include "net/SearchRecords.h"

#include <cstdint>
#include <string>
#include <vector>

struct EventListItem {
    std::uint32_t channelMask = 0;
    int kind = 0;   // 1 Alarm, 2 Motion, 4 Audio, or another value the recorder sent
    int index = -1; // among the items of its kind, in answer order; -1 for another kind
    std::uint32_t start = 0;
    std::uint32_t end = 0;
};

// The kind buttons in their order, and the button of a kind (-1 for none).
constexpr int kEventKinds[3] = {EVENT_KIND_ALARM, EVENT_KIND_MOTION, EVENT_KIND_AUDIO};
int EventKindButton(int kind);

class EventList {
public:
    // The page holds at most this many items: the records that fit in the
    // search window's answer buffer.
    static constexpr int kMaxItems = int(kSearchAnswerBufferSize / DaySpanRecord::kSize);

    void Build(const DaySpanRecord* records, int count);

    int Count() const { return int(m_items.size()); }
    const EventListItem& Item(int i) const { return m_items[std::size_t(i)]; }
    int CountOf(int kind) const;

    // The kind a page opens on: after a playback started from this list the
    // kind it was started on (resume byte 1 Motion, 2 Audio, else Alarm);
    // otherwise the first of Alarm, Motion, Audio that has an item, else Alarm.
    int InitialKind(const SearchResumeState* resume) const;
    // The items of one kind in row order.
    std::vector<const EventListItem*> Rows(int kind) const;
    // The item of `kind` shown in `row`, or null.
    const EventListItem* Find(int kind, int row) const;

private:
    std::vector<EventListItem> m_items;
    int m_nAlarmCount = 0;
    int m_nMotionCount = 0;
    int m_nAudioCount = 0;
};

// A recorder time as the list shows it: read as universal time (a value that
// is negative as a signed count reads as 0), in the order of the DateFormat
// setting, "2015-03-05 13:05:09" for format 0; "" for an unknown format.
std::string FormatEventTime(std::uint32_t time, int dateFormat);
// "01 03 " for channels 1 and 3: each channel of bits 0 to 15, "%02d ".
std::string EventChannelText(std::uint32_t channelMask);
// The playback request of an event: the channels chosen, the kind's bit, the
// event's start and its end (0 when the recorder takes an open end).
TimeRangeRequest EventPlayRequest(const EventListItem& item, std::uint32_t channelMask, bool openEnd);
