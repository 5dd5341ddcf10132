#include "net/SearchRecords.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(SearchRecords, DayRequestBytes)
{
    struct Case {
        std::uint32_t year;
        std::uint8_t month, day;
        Bytes wire;
    };
    const Case cases[] = {
        {2015, 3, 5, {0x00, 0x00, 0x07, 0xDF, 0x03, 0x05, 0x00, 0x00}},
        {2000, 12, 31, {0x00, 0x00, 0x07, 0xD0, 0x0C, 0x1F, 0x00, 0x00}},
        {0x01020304, 1, 1, {0x01, 0x02, 0x03, 0x04, 0x01, 0x01, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        const auto built = DayRequest{c.year, c.month, c.day}.Build();
        EXPECT_EQ(Bytes(built.begin(), built.end()), c.wire);
        DayRequest back;
        ASSERT_TRUE(DayRequest::Parse(c.wire.data(), c.wire.size(), back));
        EXPECT_EQ(back.year, c.year);
        EXPECT_EQ(back.month, c.month);
        EXPECT_EQ(back.day, c.day);
    }
    DayRequest r;
    EXPECT_FALSE(DayRequest::Parse(cases[0].wire.data(), 7, r));
}

TEST(SearchRecords, TimeRangeRequestBytes)
{
    // Event list Play of an Audio event: kind bits 0x10; open end.
    TimeRangeRequest req{0x0000800Fu, KindBitsForEvent(EVENT_KIND_AUDIO), 0x55112233u, 0};
    const Bytes expected = {0x00, 0x00, 0x80, 0x0F, 0x10, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                            0x55, 0x11, 0x22, 0x33, 0x00, 0x00, 0x00, 0x00};
    const auto built = req.Build();
    EXPECT_EQ(Bytes(built.begin(), built.end()), expected);

    // Reserved bytes are not read back; the fields are.
    Bytes wire = expected;
    wire[5] = 0xEE;
    wire[12] = 0xEE;
    wire[20] = 0x60;
    TimeRangeRequest back;
    ASSERT_TRUE(TimeRangeRequest::Parse(wire.data(), wire.size(), back));
    EXPECT_EQ(back.channelMask, 0x0000800Fu);
    EXPECT_EQ(back.kindBits, 0x10);
    EXPECT_EQ(back.start, 0x55112233u);
    EXPECT_EQ(back.end, 0x60000000u);
    EXPECT_FALSE(TimeRangeRequest::Parse(wire.data(), 23, back));

    EXPECT_EQ(KindBitsForEvent(EVENT_KIND_ALARM), 0x02);
    EXPECT_EQ(KindBitsForEvent(EVENT_KIND_MOTION), 0x04);
}

TEST(SearchRecords, MonthAnswerCountsWholeRecordsOnly)
{
    struct Case {
        std::size_t length;
        std::size_t records;
    };
    const Case cases[] = {{0, 0}, {375, 0}, {376, 1}, {752, 2}, {760, 2}};
    for (const auto& c : cases) {
        Bytes answer(c.length, 0);
        for (std::size_t i = 0; i < c.length; ++i)
            answer[i] = static_cast<std::uint8_t>(i);
        const auto records = MonthRecordsFromAnswer(answer.data(), answer.size());
        ASSERT_EQ(records.size(), c.records) << c.length;
        if (!records.empty()) {
            EXPECT_EQ(0, std::memcmp(records.data(), answer.data(), records.size() * MonthInfoRecord::kSize));
        }
    }
}

TEST(SearchRecords, MonthRecordFields)
{
    Bytes wire(MonthInfoRecord::kSize, 0);
    wire[0] = 0x00;
    wire[1] = 0x00;
    wire[2] = 0x07;
    wire[3] = 0xDF; // 2015
    wire[4 + 31 * 2 + 4] = 0x7F; // 5 March
    wire[4 + 31 * 11 + 30] = 1;  // 31 December, the record's last byte
    const auto records = MonthRecordsFromAnswer(wire.data(), wire.size());
    ASSERT_EQ(records.size(), 1u);
    const MonthInfoRecord& r = records[0];
    EXPECT_EQ(r.Year(), 2015u);
    EXPECT_TRUE(r.HasRecordings(2, 4));
    EXPECT_TRUE(r.HasRecordings(11, 30));
    EXPECT_FALSE(r.HasRecordings(2, 5));
    EXPECT_FALSE(r.HasRecordings(0, 0));
    EXPECT_FALSE(r.HasRecordings(12, 0));
    EXPECT_FALSE(r.HasRecordings(0, 31));
    EXPECT_FALSE(r.HasRecordings(-1, 0));
}

TEST(SearchRecords, SpanRecordFieldsFromHandMadeAnswer)
{
    // Two spans and four trailing bytes that are ignored.
    const Bytes answer = {
        0x00, 0x05, 0x80, 0x01, 0x12, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9,
        0x55, 0x00, 0x00, 0x10, 0x55, 0x00, 0x0E, 0x20,
        0x00, 0x00, 0x00, 0x04, 0x04, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
        0x00, 0x00, 0x00, 0x01, 0xFF, 0xFF, 0xFF, 0xFF,
        1, 2, 3, 4};
    const auto spans = SpanRecordsFromAnswer(answer.data(), answer.size());
    ASSERT_EQ(spans.size(), 2u);
    EXPECT_EQ(spans[0].ChannelMask(), 0x00058001u);
    EXPECT_EQ(spans[0].Kind(), SPAN_KIND_ALARM | SPAN_KIND_AUDIO);
    EXPECT_EQ(spans[0].Start(), 0x55000010u);
    EXPECT_EQ(spans[0].End(), 0x55000E20u);
    EXPECT_TRUE(SpanDrawsAsKind0(spans[0].ChannelMask(), 0));
    EXPECT_FALSE(SpanDrawsAsKind0(spans[0].ChannelMask(), 1));
    EXPECT_TRUE(SpanDrawsAsKind0(spans[0].ChannelMask(), 2));
    EXPECT_FALSE(SpanDrawsAsKind0(spans[0].ChannelMask(), 16));
    EXPECT_EQ(spans[1].Kind(), EVENT_KIND_AUDIO);
    EXPECT_EQ(spans[1].Start(), 1u);
    EXPECT_EQ(spans[1].End(), 0xFFFFFFFFu);

    // Setters write the same bytes back.
    DaySpanRecord built{};
    std::memset(built.bytes + 5, 9, 11);
    built.SetChannelMask(0x00058001u);
    built.SetKind(0x12);
    built.SetStart(0x55000010u);
    built.SetEnd(0x55000E20u);
    EXPECT_EQ(0, std::memcmp(built.bytes, answer.data(), DaySpanRecord::kSize));

    EXPECT_TRUE(IsListedEventKind(1));
    EXPECT_TRUE(IsListedEventKind(2));
    EXPECT_TRUE(IsListedEventKind(4));
    EXPECT_FALSE(IsListedEventKind(3));
    EXPECT_FALSE(IsListedEventKind(0));
}

TEST(SearchRecords, AnswerBufferIsCutAtItsEnd)
{
    std::vector<std::uint8_t> buffer(10, 0);
    std::size_t used = 0;
    const std::uint8_t frag[6] = {1, 2, 3, 4, 5, 6};
    EXPECT_TRUE(AppendAnswerFragment(buffer.data(), buffer.size(), used, frag, 6));
    EXPECT_FALSE(AppendAnswerFragment(buffer.data(), buffer.size(), used, frag, 6));
    EXPECT_EQ(used, 10u);
    EXPECT_EQ(buffer, (std::vector<std::uint8_t>{1, 2, 3, 4, 5, 6, 1, 2, 3, 4}));
    EXPECT_FALSE(AppendAnswerFragment(buffer.data(), buffer.size(), used, frag, 1));
    EXPECT_EQ(used, 10u);
    EXPECT_EQ(kSearchAnswerBufferSize / DaySpanRecord::kSize, 100000u);
    EXPECT_EQ(kSearchAnswerBufferSize / MonthInfoRecord::kSize, 6382u);
}

TEST(SearchRecords, ResumeStateLayoutAndSetters)
{
    SearchResumeState s;
    std::memset(&s, 0xAA, sizeof s);
    s.SetFromSearchPage(SEARCH_PAGE_EVENTS, 2, 0x12345678u, 0x0000FFFFu);
    const auto* b = reinterpret_cast<const std::uint8_t*>(&s);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 0);
    EXPECT_EQ(b[2], 1);
    EXPECT_EQ(b[3], 0);
    EXPECT_EQ(b[4], 2); // Audio button
    EXPECT_EQ(b[5] | b[6] | b[7], 0);
    EXPECT_EQ(s.startTime, 0x12345678u);
    EXPECT_EQ(s.channelMask, 0x0000FFFFu);
    std::uint32_t hostStart;
    std::memcpy(&hostStart, b + 8, 4);
    EXPECT_EQ(hostStart, 0x12345678u); // host order at offset 8

    s.SetFromSearchPage(SEARCH_PAGE_TIMEBAR, 2, 47109, 3);
    EXPECT_EQ(s.searchPage, 2);
    EXPECT_EQ(s.eventKind, 0); // only the event list page keeps a kind

    s.SetFromLogPage(1, 99, 5);
    EXPECT_EQ(s.valid, 1);
    EXPECT_EQ(s.fromLog, 1);
    EXPECT_EQ(s.searchPage, 0);
    EXPECT_EQ(s.logPage, 1);

    s.Clear();
    const SearchResumeState zero{};
    EXPECT_EQ(0, std::memcmp(&s, &zero, sizeof s));
}

TEST(SearchRecords, KeptAnswerCopies)
{
    MonthInfoRecord years[2]{};
    years[0].SetYear(2014);
    years[1].SetYear(2015);
    DaySpanRecord spans[3]{};
    for (int i = 0; i < 3; ++i)
        spans[i].SetStart(100 + i);

    SearchAnswerCopies c;
    // No span answer yet: a Play keeps nothing.
    c.ReplaceLastYearRecords(years, 2);
    c.KeepResumeCopies();
    EXPECT_EQ(c.m_pResumeYearRecords, nullptr);
    EXPECT_EQ(c.m_nResumeYearRecords, 0);

    c.ReplaceLastSpanRecords(spans, 3);
    c.KeepResumeCopies();
    ASSERT_EQ(c.m_nResumeYearRecords, 2);
    ASSERT_EQ(c.m_nResumeSpanRecords, 3);
    EXPECT_NE(c.m_pResumeSpanRecords, c.m_pLastSpanRecords); // a copy, not the same array
    EXPECT_EQ(c.m_pResumeYearRecords[1].Year(), 2015u);
    EXPECT_EQ(c.m_pResumeSpanRecords[2].Start(), 102u);

    // A newer answer replaces the last copy, not the kept one.
    c.ReplaceLastSpanRecords(spans, 1);
    EXPECT_EQ(c.m_nLastSpanRecords, 1);
    EXPECT_EQ(c.m_nResumeSpanRecords, 3);
    // An empty answer makes no array.
    c.ReplaceLastYearRecords(years, 0);
    EXPECT_EQ(c.m_pLastYearRecords, nullptr);
    EXPECT_EQ(c.m_nLastYearRecords, 0);

    c.ReleaseResumeCopies();
    EXPECT_EQ(c.m_pResumeSpanRecords, nullptr);
    EXPECT_EQ(c.m_nResumeSpanRecords, 0);
    EXPECT_EQ(c.m_nLastSpanRecords, 1);
}

} // namespace
