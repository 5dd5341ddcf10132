#pragma once
// Firmware image files for tests, written the way the recorder's build tools
// lay them out: a 64-byte header (at the start, or at the end after the
// 0xEA000014 mark) or a boot image with its build date; and the wall-clock
// seconds of a build time.
#include "media/TimeHelpers.h"
#include "tools/FwImage.h"

#include <QByteArray>
#include <QFile>
#include <QString>

#include <cstdint>
#include <cstring>
#include <string>

namespace fwtest {

inline void PutBe32(char* p, std::uint32_t v)
{
    p[0] = char(v >> 24); p[1] = char(v >> 16); p[2] = char(v >> 8); p[3] = char(v);
}

// An image of `size` bytes (at least 64) for component `name`, filled with `fill`.
inline QByteArray HeaderImage(const std::string& name, std::uint32_t version, int size, char fill = 'x',
                              bool headerAtEnd = false)
{
    QByteArray image(size, fill);
    char header[64] = {};
    PutBe32(header + 8, version);
    std::memcpy(header + 32, name.data(), std::min<std::size_t>(name.size(), 32));
    if (headerAtEnd) {
        const char mark[4] = {char(0x14), 0, 0, char(0xEA)}; // 0xEA000014, little-endian
        std::memcpy(image.data(), mark, 4);
        std::memcpy(image.data() + size - 64, header, 64);
    } else {
        std::memcpy(image.data(), header, 64);
    }
    return image;
}

// A boot image: "VBoot" at byte 3, the name's text at byte 4 (after the "V"),
// `date` (e.g. "(Sep 14 2020 - 12:26:40)") at byte `dateAt`.
inline QByteArray BootImage(const std::string& bootName, const std::string& date, int size = 4096, int dateAt = 40)
{
    QByteArray image(size, '\0');
    image[3] = 'V';
    std::memcpy(image.data() + 4, bootName.data(), std::min<std::size_t>(bootName.size(), 11));
    if (dateAt >= 0 && dateAt + int(date.size()) <= size)
        std::memcpy(image.data() + dateAt, date.data(), date.size());
    return image;
}

// A build time (month and day from 1) as seconds of the recorder's wall clock,
// as the main window gives it to the firmware scan.
inline std::uint32_t WallClock(const FwBuildTime& t)
{
    DvrDateTime f;
    f.year = t.year;
    f.month = t.month - 1;
    f.day = t.day - 1;
    f.hour = t.hour;
    f.minute = t.minute;
    f.second = t.second;
    return UsertimeToTime_t(&f);
}

inline bool WriteFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(bytes) == bytes.size();
}

} // namespace fwtest
