/*
 * Builds the rows of the two recorder information pages. ParseStatusInfo copies the status answer
 * into a zeroed 28-byte buffer and reads its fields as big-endian words and byte arrays.
 * StatusInfoRows turns that record into text rows through FormatDiskSize and the text source.
 * SystemInfoRows does the same for the connection's address, port, description and hello data. No
 * state is kept between calls, so any function can be called on its own.
 */
#include "search/RecorderInfo.h"

#include "media/ByteOrder.h"
#include "media/TimeHelpers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

StatusInfoRecord ParseStatusInfo(const std::uint8_t* data, std::size_t length)
{
    // At most 28 bytes are copied. A longer answer loses its tail, and a shorter or null one
    // leaves the remaining fields zero.
    std::uint8_t bytes[kStatusInfoLong] = {};
    if (data != nullptr)
        std::memcpy(bytes, data, std::min(length, sizeof bytes));
    StatusInfoRecord s;
    s.channelMask = ReadBe32(bytes);
    s.recordMode = ReadBe32(bytes + 4);
    s.diskA = ReadBe32(bytes + 8);
    s.diskB = ReadBe32(bytes + 12);
    std::memcpy(s.devicePresent, bytes + 16, 4);
    std::memcpy(s.deviceNumber, bytes + 20, 4);
    std::memcpy(s.deviceState, bytes + 24, 4);
    // Any length other than 16 counts as long, including 0. A null or empty answer therefore gives
    // a long-form record with no devices present, and that adds only an empty row.
    s.longForm = length != kStatusInfoShort;
    return s;
}

std::string FormatDiskSize(std::uint32_t megabytes)
{
    char buf[32];
    if (megabytes < 1024) {
        std::snprintf(buf, sizeof buf, "%5lld MByte", static_cast<long long>(megabytes));
        return buf;
    }
    // Integer division truncates. 1536 MB gives 1, shown as "    1 GByte", and 1024 MB is the
    // first size shown in gigabytes.
    const std::uint32_t gigabytes = megabytes / 1024;
    // 1023 GB still prints as GByte. 2097152 MB is 2048 GB, which prints as "  2.00 TByte".
    if (gigabytes > 1023)
        std::snprintf(buf, sizeof buf, "%6.2f TByte", gigabytes / 1024.0);
    else
        std::snprintf(buf, sizeof buf, "%5lld GByte", static_cast<long long>(gigabytes));
    return buf;
}

std::vector<InfoRow> StatusInfoRows(const StatusInfoRecord& s, int channelCount, const LogTextSource& text)
{
    std::vector<InfoRow> rows;
    // A used size above the total would wrap round to a huge free size.
    const std::uint32_t difference = s.diskA >= s.diskB ? s.diskA - s.diskB : 0;
    rows.push_back({text(5135), FormatDiskSize(s.diskA), std::string()});
    rows.push_back({text(5136), FormatDiskSize(difference), std::string()});
    rows.push_back({text(5137), FormatDiskSize(s.diskB), std::string()});
    static const unsigned kModes[] = {5138, 5139, 5140, 5142, 5141, 5143};
    // A record mode of 6 or more, where the table ends, takes text 5144. A channel that is not
    // recording takes the same text.
    const std::string mode = text(s.recordMode < std::size(kModes) ? kModes[s.recordMode] : 5144);
    rows.push_back({});
    const std::string channelWord = text(5152);
    // Bits above the 16th channel are never shown, and a negative count gives no channel rows.
    const int channels = std::clamp(channelCount, 0, 16);
    for (int c = 0; c < channels; ++c) {
        char label[64];
        std::snprintf(label, sizeof label, "%s %02d", channelWord.c_str(), c + 1);
        // Bit c of the mask picks the row for channel c + 1. For a mask of 0x5, channels 01 and 03
        // show the mode.
        rows.push_back({label, (s.channelMask >> c) & 1u ? mode : text(5144), std::string()});
    }
    if (!s.longForm)
        return rows;
    rows.push_back({});
    static const unsigned kStates[] = {5872, 5873, 5874};
    // Each present device adds two rows, a name row and a state row. Absent devices add nothing.
    for (int i = 0; i < 4; ++i) {
        if (s.devicePresent[i] == 0)
            continue;
        char name[64], number[64];
        std::snprintf(name, sizeof name, "%s%d", text(5880).c_str(), i + 1);
        // A device number of 0 takes text 5872, the same text that a device in state 0 takes.
        if (s.deviceNumber[i] != 0)
            std::snprintf(number, sizeof number, "%d %s", s.deviceNumber[i], text(5871).c_str());
        else
            std::snprintf(number, sizeof number, "%s", text(5872).c_str());
        rows.push_back({name, text(5870), number});
        const std::uint8_t state = s.deviceState[i];
        // A state byte of 3 or more takes the neutral text instead of reading past the three-entry
        // table.
        const std::string stateText = state < std::size(kStates) ? text(kStates[state]) : std::string(kLogNeutralText);
        rows.push_back({std::string(), text(5837), stateText});
    }
    return rows;
}

std::vector<InfoRow> SystemInfoRows(const SystemInfoSource& s, const LogTextSource& text)
{
    std::vector<InfoRow> rows;
    rows.push_back({text(5497), s.host, std::string()});
    rows.push_back({text(5540), std::to_string(s.port), std::string()});
    rows.push_back({text(5881), s.description, std::string()});
    char mac[32];
    const std::uint8_t* m = s.hello.mac;
    // The six MAC bytes are printed as lowercase hex and then upper-cased. For example, 0a:1b
    // becomes 0A:1B.
    std::snprintf(mac, sizeof mac, "%02x:%02x:%02x:%02x:%02x:%02x", m[0], m[1], m[2], m[3], m[4], m[5]);
    std::string macText = mac;
    std::transform(macText.begin(), macText.end(), macText.begin(), [](unsigned char ch) { return char(std::toupper(ch)); });
    rows.push_back({text(5145), macText, std::string()});
    rows.push_back({});
    struct Part {
        unsigned label;
        int index;
    };
    static const Part kParts[] = {{5146, 0}, {5147, 3}, {5148, 4}, {5150, 5}, {5151, 6}};
    for (const Part& p : kParts) {
        // Only hello indices 0, 3, 4, 5 and 6 are shown. A value that is negative as a signed
        // 32-bit number is shown as second 0.
        const std::int32_t seconds = std::max<std::int32_t>(0, std::int32_t(s.hello.FirmVer[p.index]));
        DvrDateTime t;
        GetTime_tToUsertime(seconds, &t);
        char when[64];
        // Month and day are printed one higher than stored, in the shape "YYYY  MMDD  HHMM".
        std::snprintf(when, sizeof when, "%04d  %02d%02d  %02d%02d", t.year, t.month + 1, t.day + 1, t.hour, t.minute);
        rows.push_back({text(p.label), when, BoundedText(s.hello.FirmName[p.index], sizeof s.hello.FirmName[p.index])});
    }
    return rows;
}
