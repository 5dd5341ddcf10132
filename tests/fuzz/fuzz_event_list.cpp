// The event list pages: an event answer (24-byte records as the recorder
// sends them) cut into records and built into the list the pages show, with
// the texts of every row and the playback request of every event. Whatever
// the answer holds, each kind's rows are numbered 0, 1, 2 ... in answer
// order, a row finds the item it shows, and a request asks for the event's
// own kind and times.
//
// Input: one byte (bits 0-1 the date format; bit 2 a playback resumes, bits
// 3-4 its kind; bit 5 an open end), then the answer.
#include "FuzzTarget.h"

#include "search/EventList.h"

KELM_FUZZ_TARGET(event_list)
{
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const std::vector<std::uint8_t> answer = in.Bytes(in.Left());
    const std::vector<DaySpanRecord> records = SpanRecordsFromAnswer(answer.data(), answer.size());

    EventList list;
    list.Build(records.data(), int(records.size()));
    FUZZ_CHECK(list.Count() == std::min(int(records.size()), EventList::kMaxItems));

    SearchResumeState resume{};
    resume.valid = (setup >> 2) & 1;
    resume.eventKind = (setup >> 3) & 3;
    const int initial = list.InitialKind(&resume);
    FUZZ_CHECK(EventKindButton(initial) >= 0);

    int listed = 0;
    for (int kind : kEventKinds) {
        const std::vector<const EventListItem*> rows = list.Rows(kind);
        FUZZ_CHECK(int(rows.size()) == list.CountOf(kind));
        listed += int(rows.size());
        for (std::size_t row = 0; row < rows.size(); ++row) {
            const EventListItem& item = *rows[row];
            FUZZ_CHECK(item.kind == kind && item.index == int(row));
            FUZZ_CHECK(list.Find(kind, int(row)) == &item);
            FUZZ_CHECK(EventChannelText(item.channelMask).size() <= 16 * 3);
            (void)FormatEventTime(item.start, setup & 3);
            (void)FormatEventTime(item.end, setup & 3);
            const TimeRangeRequest request = EventPlayRequest(item, item.channelMask, setup & 32);
            FUZZ_CHECK(request.kindBits == KindBitsForEvent(std::uint8_t(kind)));
            // What goes on the wire reads back as the same request.
            const auto wire = request.Build();
            TimeRangeRequest back;
            FUZZ_CHECK(TimeRangeRequest::Parse(wire.data(), wire.size(), back));
            FUZZ_CHECK(back.channelMask == item.channelMask && back.kindBits == request.kindBits
                       && back.start == item.start && back.end == ((setup & 32) ? 0 : item.end));
        }
        FUZZ_CHECK(list.Find(kind, int(rows.size())) == nullptr && list.Find(kind, -1) == nullptr);
    }
    for (int i = 0; i < list.Count(); ++i)
        if (EventKindButton(list.Item(i).kind) < 0)
            FUZZ_CHECK(list.Item(i).index == -1);
    FUZZ_CHECK(listed <= list.Count());
}
