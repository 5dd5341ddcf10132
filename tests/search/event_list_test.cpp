// The event list: items counted by kind, the kind a page opens on, rows,
// texts, and the playback request of an event.
#include "search/EventList.h"
#include "SearchRecordsMaker.h"

#include <gtest/gtest.h>

#include <vector>

using searchrec::At;
using searchrec::Span;

namespace {

// Feeds the records to EventList::Build as a pointer and a count.
EventList Build(const std::vector<DaySpanRecord>& records)
{
    EventList list;
    list.Build(records.data(), int(records.size()));
    return list;
}

// Resume state as the events page leaves it, carrying the given event kind (0 Alarm, 1 Motion, 2
// Audio in the cases below).
SearchResumeState Resume(std::uint8_t eventKind)
{
    SearchResumeState s{};
    s.Clear();
    s.SetFromSearchPage(SEARCH_PAGE_EVENTS, eventKind, 0, 0xF);
    return s;
}

} // namespace

TEST(EventList, KindsRowsAndTheFirstKind)
{
    const std::uint32_t t = At(2015, 3, 5, 13, 5, 9);
    // Kind bits 2 count as Motion and 4 as Audio. Items with bits 3 and 0 are counted in Count but
    // belong to no listed kind.
    const EventList list = Build({Span(0x1, 2, t, t + 10), Span(0x2, 3, t, t + 10), Span(0x4, 4, t + 20, t + 30),
                                  Span(0x8, 2, t + 40, t + 50), Span(0x10, 0, t, t)});
    EXPECT_EQ(list.Count(), 5);
    EXPECT_EQ(list.CountOf(EVENT_KIND_ALARM), 0);
    EXPECT_EQ(list.CountOf(EVENT_KIND_MOTION), 2);
    EXPECT_EQ(list.CountOf(EVENT_KIND_AUDIO), 1);
    EXPECT_EQ(list.Item(1).index, -1) << "an unknown kind is kept but never listed";
    // index is the item's position among its kind's rows; item 3 is the second Motion row.
    EXPECT_EQ(list.Item(3).index, 1);

    struct Case {
        const char* what;
        const SearchResumeState* resume;
        int kind;
    };
    const SearchResumeState audio = Resume(2), motion = Resume(1), alarm = Resume(0);
    SearchResumeState none{};
    none.Clear();
    // A pending resume decides the kind. Otherwise, with no Alarm items, the page opens on Motion.
    const Case cases[] = {
        {"no Alarm events open on Motion", nullptr, EVENT_KIND_MOTION},
        {"no resume pending", &none, EVENT_KIND_MOTION},
        {"after a playback of an Audio event", &audio, EVENT_KIND_AUDIO},
        {"after a playback of a Motion event", &motion, EVENT_KIND_MOTION},
        {"after a playback of an Alarm event", &alarm, EVENT_KIND_ALARM},
    };
    for (const Case& c : cases)
        EXPECT_EQ(list.InitialKind(c.resume), c.kind) << c.what;
    EXPECT_EQ(Build({}).InitialKind(nullptr), EVENT_KIND_ALARM) << "an empty answer opens on Alarm";
    // With only an Audio item and no Alarm or Motion, the page opens on Audio.
    EXPECT_EQ(Build({Span(1, 4, t, t)}).InitialKind(nullptr), EVENT_KIND_AUDIO);

    const auto rows = list.Rows(EVENT_KIND_MOTION);
    ASSERT_EQ(rows.size(), 2u);
    // Rows keep record order, so the second Motion row is the record on channel mask 0x8.
    EXPECT_EQ(rows[1]->channelMask, 0x8u);
    for (int kind : {0, 3, 5})
        EXPECT_TRUE(list.Rows(kind).empty()) << kind;
    // Find returns the same row pointer that Rows holds, and null past the last row or for index
    // -1.
    EXPECT_EQ(list.Find(EVENT_KIND_MOTION, 1), rows[1]);
    EXPECT_EQ(list.Find(EVENT_KIND_MOTION, 2), nullptr);
    EXPECT_EQ(list.Find(EVENT_KIND_AUDIO, -1), nullptr);
    EXPECT_EQ(list.Find(3, -1), nullptr) << "an unlisted item is never found";
}

TEST(EventList, TextsAndPlayRequest)
{
    const std::uint32_t t = At(2015, 3, 5, 13, 5, 9);
    struct Case {
        std::uint32_t time;
        int format;
        const char* text;
    };
    // Formats 0-2 order the date year, month or day first, and format 3 gives no text. A time with
    // the top bit set prints as the 1970 epoch.
    const Case cases[] = {
        {t, 0, "2015-03-05 13:05:09"},
        {t, 1, "03-05-2015 13:05:09"},
        {t, 2, "05-03-2015 13:05:09"},
        {t, 3, ""},
        {0x80000000u, 0, "1970-01-01 00:00:00"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatEventTime(c.time, c.format), c.text) << c.format;
    // Each set bit among the low 16 becomes a 1-based two-digit number followed by a space. Bits
    // 16-31 give nothing.
    EXPECT_EQ(EventChannelText(0x5), "01 03 ");
    EXPECT_EQ(EventChannelText(0xFFFF0000u), "");
    EXPECT_EQ(EventChannelText(0x8000), "16 ");

    EventListItem audio{0x3, EVENT_KIND_AUDIO, 0, t, t + 60};
    // true leaves the end at 0; false takes the item's own end. Audio asks for kind bits 0x10 and
    // Alarm for 0x02.
    const TimeRangeRequest open = EventPlayRequest(audio, 0x000F, true);
    EXPECT_EQ(open.channelMask, 0x000Fu);
    EXPECT_EQ(open.kindBits, 0x10);
    EXPECT_EQ(open.start, t);
    EXPECT_EQ(open.end, 0u);
    EXPECT_EQ(EventPlayRequest(audio, 0x000F, false).end, t + 60);
    EventListItem alarm{0x1, EVENT_KIND_ALARM, 0, t, t + 60};
    EXPECT_EQ(EventPlayRequest(alarm, 1, true).kindBits, 0x02);
}
