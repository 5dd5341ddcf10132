// The recorder's information pages: the status answer (STATUS_INFO_ACK) as
// the status page lists it, and the login reply's firmware list as the system
// page lists it. Whatever the answer holds, the page has a row per disk line,
// one per channel the recorder has, and two per storage device present, and
// every text comes from the texts table, a number or the neutral text.
//
// Input: one byte (bits 0-4: the recorder's channel count, bit 5: a login
// reply of HELLO_INFO_SIZE bytes follows), the login reply if any, then the
// status answer.
#include "FuzzTarget.h"

#include "net/HelloInfo.h"
#include "search/RecorderInfo.h"

#include <algorithm>

namespace {

std::string Text(unsigned id)
{
    return "t" + std::to_string(id);
}

} // namespace

KELM_FUZZ_TARGET(status_answer)
{
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const int channels = setup & 31;

    if (setup & 32) {
        std::vector<std::uint8_t> hello = in.Bytes(HELLO_INFO_SIZE);
        hello.resize(HELLO_INFO_SIZE, 0);
        SystemInfoSource source;
        source.host = "127.0.0.1";
        source.port = 7000;
        source.hello = DecodeHelloInfo(hello.data());
        const std::vector<InfoRow> rows = SystemInfoRows(source, &Text);
        FUZZ_CHECK(rows.size() == 10);
        for (const InfoRow& row : rows)
            for (const std::string& cell : row)
                FUZZ_CHECK(cell.size() < 64); // a name is cut at its field's end
    }

    const std::vector<std::uint8_t> answer = in.Bytes(in.Left());
    const StatusInfoRecord s = ParseStatusInfo(answer.data(), answer.size());
    FUZZ_CHECK(s.longForm == (answer.size() != kStatusInfoShort));
    const std::vector<InfoRow> rows = StatusInfoRows(s, channels, &Text);
    const int devices = s.longForm ? int(std::count_if(std::begin(s.devicePresent), std::end(s.devicePresent),
                                                        [](std::uint8_t p) { return p != 0; }))
                                   : 0;
    const std::size_t expected = 4 + std::size_t(std::min(channels, 16)) + (s.longForm ? 1 + 2 * devices : 0);
    FUZZ_CHECK(rows.size() == expected);
    for (const InfoRow& row : rows)
        for (const std::string& cell : row)
            FUZZ_CHECK(cell.size() < 64);
    for (std::uint32_t mb : {s.diskA, s.diskB, s.channelMask})
        FUZZ_CHECK(FormatDiskSize(mb).size() <= 13);
}
