#pragma once
// The recorder's system and status information as the two information pages
// list it: the status answer (STATUS_INFO_ACK) parsed, disk sizes in MByte,
// GByte or TByte, and the rows of both pages (three texts each).
//
// Pure: any thread. The status answer is outside input: a short one leaves
// the missing fields zero, and every byte that picks a text from a table has
// a neutral text when it lies beyond it.
#include "net/HelloInfo.h"
#include "search/LogList.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

struct StatusInfoRecord {
    std::uint32_t channelMask = 0; // bit i: channel i + 1 records in the record mode
    std::uint32_t recordMode = 0;  // 0 to 5
    std::uint32_t diskA = 0;       // MB
    std::uint32_t diskB = 0;       // MB
    std::uint8_t devicePresent[4] = {};
    std::uint8_t deviceNumber[4] = {};
    std::uint8_t deviceState[4] = {}; // 0, 1 or 2
    bool longForm = false;            // the answer was not 16 bytes: devices are shown
};
constexpr std::size_t kStatusInfoShort = 16, kStatusInfoLong = 28;

// The first 28 bytes of an answer of `length` bytes (the rest zero).
StatusInfoRecord ParseStatusInfo(const std::uint8_t* data, std::size_t length);

// "%5d MByte" below 1024 MB, else whole gigabytes "%5d GByte", or above 1023
// of those "%6.2f TByte" of the gigabytes / 1024.
std::string FormatDiskSize(std::uint32_t megabytes);

using InfoRow = std::array<std::string, 3>;

// The status page: total, A - B (0 when B is larger) and B; the record mode;
// a row per channel of the recorder (channelCount, at most 16); and on the
// long form the present storage devices.
std::vector<InfoRow> StatusInfoRows(const StatusInfoRecord& s, int channelCount, const LogTextSource& text);

// What the system page shows of the connection.
struct SystemInfoSource {
    std::string host;
    int port = 0;
    std::string description;
    HelloInfo hello;
};
// Address, port, description, MAC (upper case), an empty row and five
// firmware rows (label, build time, name).
std::vector<InfoRow> SystemInfoRows(const SystemInfoSource& s, const LogTextSource& text);
