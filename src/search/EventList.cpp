/*
 * Turns the window's event answer into per-kind rows for the event list pages. Build copies each
 * record into an item and numbers it within its kind in answer order. Because of that numbering,
 * the position of an item in Rows equals its index, and Find locates the same item from a kind and
 * a row. Free functions format the times and channels of a row and build the playback request for
 * a chosen event.
 */
#include "search/EventList.h"

#include "media/TimeHelpers.h"

#include <algorithm>
#include <cstdio>

// The position matches kEventKinds, so button k shows kind kEventKinds[k].
int EventKindButton(int kind)
{
    switch (kind) {
    case EVENT_KIND_ALARM: return 0;
    case EVENT_KIND_MOTION: return 1;
    case EVENT_KIND_AUDIO: return 2;
    default: return -1;
    }
}

// Each call starts from an empty list. For example, records of kind Motion, Alarm, Motion get
// indexes 0, 0 and 1, and the Motion count ends at 2.
void EventList::Build(const DaySpanRecord* records, int count)
{
    m_items.clear();
    m_nAlarmCount = m_nMotionCount = m_nAudioCount = 0;
    if (records == nullptr || count <= 0)
        return;
    // Records past kMaxItems are dropped.
    count = std::min(count, kMaxItems);
    m_items.reserve(std::size_t(count));
    for (int i = 0; i < count; ++i) {
        const DaySpanRecord& r = records[i];
        EventListItem item;
        item.channelMask = r.ChannelMask();
        item.kind = r.Kind();
        item.start = r.Start();
        item.end = r.End();
        switch (item.kind) {
        case EVENT_KIND_ALARM: item.index = m_nAlarmCount++; break;
        case EVENT_KIND_MOTION: item.index = m_nMotionCount++; break;
        case EVENT_KIND_AUDIO: item.index = m_nAudioCount++; break;
        default: item.index = -1; break;
        }
        m_items.push_back(item);
    }
}

int EventList::CountOf(int kind) const
{
    switch (kind) {
    case EVENT_KIND_ALARM: return m_nAlarmCount;
    case EVENT_KIND_MOTION: return m_nMotionCount;
    case EVENT_KIND_AUDIO: return m_nAudioCount;
    default: return 0;
    }
}

int EventList::InitialKind(const SearchResumeState* resume) const
{
    // A valid resume state wins even when its kind has no items.
    if (resume != nullptr && resume->valid) {
        switch (resume->eventKind) {
        case 1: return EVENT_KIND_MOTION;
        case 2: return EVENT_KIND_AUDIO;
        default: return EVENT_KIND_ALARM;
        }
    }
    for (int kind : kEventKinds)
        if (CountOf(kind) > 0)
            return kind;
    return EVENT_KIND_ALARM;
}

std::vector<const EventListItem*> EventList::Rows(int kind) const
{
    std::vector<const EventListItem*> rows;
    // A kind without a button yields no rows, so items with index -1 are never listed.
    if (EventKindButton(kind) < 0)
        return rows;
    for (const EventListItem& item : m_items)
        if (item.kind == kind)
            rows.push_back(&item);
    return rows;
}

// Linear search by kind and index.
const EventListItem* EventList::Find(int kind, int row) const
{
    if (row < 0 || EventKindButton(kind) < 0)
        return nullptr;
    for (const EventListItem& item : m_items)
        if (item.kind == kind && item.index == row)
            return &item;
    return nullptr;
}

std::string FormatEventTime(std::uint32_t time, int dateFormat) { return FormatRecorderTime(time, dateFormat, " "); }

std::string EventChannelText(std::uint32_t channelMask)
{
    std::string text;
    // Only bits 0 to 15 are read, so a mask of 0 or one with only higher bits gives an empty
    // string.
    for (int i = 0; i < 16; ++i)
        if ((channelMask >> i) & 1u) {
            char number[8];
            std::snprintf(number, sizeof number, "%02d ", i + 1);
            text += number;
        }
    return text;
}

TimeRangeRequest EventPlayRequest(const EventListItem& item, std::uint32_t channelMask, bool openEnd)
{
    TimeRangeRequest r;
    r.channelMask = channelMask;
    r.kindBits = KindBitsForEvent(std::uint8_t(item.kind));
    r.start = item.start;
    // An end of 0 asks for an open end.
    r.end = openEnd ? 0 : item.end;
    return r;
}
