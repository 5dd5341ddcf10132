// The recorder's log (LOG_INFO_DATA): the bytes are a whole answer, parsed
// into records with the stride its first record names, kept as the search
// window keeps them and listed on every log page. Whatever the answer holds,
// no record is taken from bytes past its end, no more than the table holds
// are kept, and every row's texts come out of the texts table or the neutral
// text. Gathered through a small buffer, as a log longer than the search
// window's buffer is, it keeps its newest records and never writes past the
// buffer.
//
// Input: one byte of view settings (bits 0-1 the date format, bit 2 the
// first account, bit 3 the connection's feature), then the answer.
#include "FuzzTarget.h"

#include "net/LogRecord.h"
#include "search/LogList.h"

#include <algorithm>
#include <cstring>

namespace {

// A text per id, so a row's text shows which id it came from.
std::string Text(unsigned id)
{
    return "t" + std::to_string(id);
}

} // namespace

KELM_FUZZ_TARGET(log_answer)
{
    fuzz::Input in(data, size);
    const std::uint8_t view = in.Byte();
    const std::vector<std::uint8_t> answer = in.Bytes(in.Left());

    const std::vector<LogRecord> records = ParseLogAnswer(answer.data(), answer.size());
    FUZZ_CHECK(records.size() <= std::size_t(kMaxLogRecords));
    if (!records.empty()) {
        const std::size_t stride = records.front().size;
        FUZZ_CHECK(stride >= kMinLogRecordSize);
        FUZZ_CHECK(records.size() * stride <= answer.size());
        // Each record is the start of its own stride, the last one the
        // answer's last whole record; the texts are as sent.
        const std::size_t last = records.size() - 1;
        const std::size_t copied = std::min<std::size_t>(stride, LogRecord::kSize);
        FUZZ_CHECK(std::memcmp(records[last].text, answer.data() + (answer.size() / stride - 1) * stride + 24,
                               std::min<std::size_t>(copied > 24 ? copied - 24 : 0, sizeof records[last].text))
                   == 0);
    }

    // The same answer gathered in a buffer smaller than itself, as a log
    // longer than the window's buffer is: never past the buffer, and what
    // it lists is the whole answer's newest records.
    {
        constexpr std::size_t kCapacity = 2048, kFragment = 700;
        static std::uint8_t buffer[kCapacity];
        std::size_t used = 0;
        LogAnswerTail tail;
        for (std::size_t at = 0; at < answer.size(); at += kFragment)
            AppendLogAnswerFragment(buffer, kCapacity, used, tail, answer.data() + at,
                                    std::min(kFragment, answer.size() - at));
        FUZZ_CHECK(used <= kCapacity);
        FUZZ_CHECK(tail.dropped + used <= answer.size());
        const LogAnswerSummary summary = SummariseLogAnswer(buffer, used, tail);
        if (summary.state == LogAnswerState::Whole || summary.state == LogAnswerState::Shortened) {
            const std::vector<LogRecord> kept = ParseLogAnswer(buffer, used, tail.dropped > 0 ? tail.stride : 0);
            FUZZ_CHECK(kept.size() == summary.kept && summary.kept > 0 && summary.kept <= summary.records);
            FUZZ_CHECK(summary.records == answer.size() / summary.recordSize);
            const std::size_t newest = (answer.size() / summary.recordSize - 1) * summary.recordSize;
            FUZZ_CHECK(!kept.empty() && kept.back().number == ParseLogRecord(answer.data() + newest, 24).number);
        }
    }

    static LogRecord* table[kMaxLogRecords] = {};
    static int count = 0;
    FillLogTable(table, count, records.data(), records.size());
    FUZZ_CHECK(count == int(records.size()));

    LogViewContext context;
    context.dateFormat = view & 3;
    context.account0 = view & 4;
    context.featureA0 = view & 8;
    for (int page = int(LogPage::All); page <= int(LogPage::Archive); ++page) {
        const LogListRows rows = BuildLogList(LogPage(page), table, count, context, &Text);
        FUZZ_CHECK(rows.records.size() == rows.cells.size());
        for (std::size_t row = 0; row < rows.records.size(); ++row) {
            const int index = rows.records[row];
            FUZZ_CHECK(index >= 0 && index < count);
            if (index < 0 || index >= count)
                continue;
            const LogRecord& r = *table[index];
            FUZZ_CHECK(LogText(r).size() <= sizeof r.text && LogUser(r).size() <= sizeof r.user);
            (void)LogSelectionFor(LogPage(page), r, view & 16);
            (void)LogPlayRequest(r);
        }
        // The row selected again after a refresh shows a record of the number asked for.
        if (!rows.records.empty() && rows.records.front() >= 0 && rows.records.front() < count) {
            const std::uint32_t number = table[rows.records.front()]->number;
            const int row = FindReselectRow(table, count, rows.records, number);
            FUZZ_CHECK(row >= -1 && row < int(rows.records.size()));
            if (row >= 0)
                FUZZ_CHECK(table[rows.records[std::size_t(row)]]->number == number);
        }
    }
    FreeLogTable(table, count);
    FUZZ_CHECK(count == 0);
}
