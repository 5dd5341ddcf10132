// Seeds of the targets over the smaller readers: firmware images, pictures,
// the log, status and event answers, the PTZ tables and the time server's
// reply. Real inputs where the program or the emulator makes them (the
// emulator's answers and tables, pictures as the program saves them, images
// laid out as the recorder's build tools lay them out), a few made by hand.
#include "EmuLog.h"
#include "RecorderEmulator.h"
#include "EmuWire.h"
#include "net/HelloInfo.h"
#include "net/Protocol.h"
#include "support/FwImageFiles.h"

#include <QBuffer>
#include <QColor>
#include <QImage>
#include <QPainter>

#include <tiffio.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;
using SeedFn = void (*)(const char* target, const char* name, const Bytes& bytes);

void PutU16(Bytes& to, std::size_t v)
{
    to.push_back(std::uint8_t(v >> 8));
    to.push_back(std::uint8_t(v));
}

// A setup byte, then at most `limit` bytes of `rest`.
Bytes Prefixed(std::uint8_t first, const Bytes& rest, std::size_t limit = SIZE_MAX)
{
    Bytes out(1 + std::min(rest.size(), limit));
    out[0] = first;
    std::copy_n(rest.begin(), out.size() - 1, out.begin() + 1);
    return out;
}

Bytes ToBytes(const QByteArray& a)
{
    return Bytes(a.begin(), a.end());
}

// [setup][length, 16-bit][file]... as the fw_image target takes them.
Bytes FwInput(std::uint8_t setup, const std::vector<QByteArray>& files)
{
    Bytes out(1, std::uint8_t((setup & ~3) | ((files.size() - 1) & 3)));
    for (const QByteArray& f : files) {
        PutU16(out, std::size_t(f.size()));
        const Bytes b = ToBytes(f);
        out.insert(out.end(), b.begin(), b.end());
    }
    return out;
}

void FwImageSeeds(SeedFn seed)
{
    using namespace fwtest;
    seed("fw_image", "kernel-header-at-start", FwInput(0, {HeaderImage("Kernel", 1700000000u, 300)}));
    seed("fw_image", "application-header-at-end",
         FwInput(0, {HeaderImage("Application", 1700000000u, 400, 'y', true)}));
    seed("fw_image", "boot-with-build-time",
         FwInput(0, {BootImage("Boot-K1000", "(Sep 14 2020 - 12:26:40)", 300), HeaderImage("FrontPanel", 20, 128)}));
    // Two images of one component (the newer wins), one the recorder does not list.
    seed("fw_image", "newer-replaces-older",
         FwInput(0, {HeaderImage("FileSystem", 5000, 200), HeaderImage("FileSystem", 9000, 200),
                     HeaderImage("Unknown", 9000, 100)}));
    seed("fw_image", "nothing-newer-than-running", FwInput(4, {HeaderImage("Kernel", 1700000000u, 300)}));
}

Bytes Saved(const QImage& image, const char* format, int quality = -1)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, quality);
    return ToBytes(bytes);
}

// A small TIFF of 8-bit RGB (or RGBA) samples in one strip, as libtiff writes it.
Bytes Tiff(const std::filesystem::path& scratch, int width, int height, int samples)
{
    const std::filesystem::path path = scratch / "seed.tif";
    TIFF* t = TIFFOpen(path.c_str(), "w");
    if (!t)
        return {};
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, std::uint32_t(width));
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, std::uint32_t(height));
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_RGB);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, std::uint32_t(height));
    if (samples == 4) {
        const std::uint16_t extra = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(t, TIFFTAG_EXTRASAMPLES, 1, &extra);
    }
    std::vector<std::uint8_t> line(std::size_t(width * samples));
    for (int y = 0; y < height; ++y) {
        for (std::size_t i = 0; i < line.size(); ++i)
            line[i] = std::uint8_t(i * 37 + std::size_t(y) * 11);
        TIFFWriteScanline(t, line.data(), std::uint32_t(y), 0);
    }
    TIFFClose(t);
    std::ifstream in(path, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A TIFF that claims far more than it holds: its directory names 1024 x 12287
// grey pixels in one uncompressed strip of 65 bytes (187 bytes in all), laid
// out by hand as a writer that trusts its header would read it.
Bytes ClaimingTiff()
{
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    constexpr std::uint16_t kShort = 3, kLong = 4;
    constexpr std::uint32_t kStripBytes = 65;
    const Entry entries[] = {
        {256, kLong, 1, 1024},   // ImageWidth
        {257, kLong, 1, 12287},  // ImageLength
        {258, kShort, 1, 8},     // BitsPerSample
        {259, kShort, 1, 1},     // Compression: none
        {262, kShort, 1, 1},     // Photometric: black is zero
        {273, kLong, 1, 0},      // StripOffsets: behind the directory
        {277, kShort, 1, 1},     // SamplesPerPixel
        {278, kLong, 1, 12287},  // RowsPerStrip
        {279, kLong, 1, kStripBytes}, // StripByteCounts
    };
    constexpr std::uint32_t kCount = sizeof entries / sizeof entries[0];
    const std::uint32_t stripAt = 8 + 2 + 12 * kCount + 4;
    Bytes out{'I', 'I', 42, 0, 8, 0, 0, 0};
    auto put = [&](std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i)
            out.push_back(std::uint8_t(v >> (8 * i)));
    };
    put(kCount, 2);
    for (const Entry& e : entries) {
        put(e.tag, 2);
        put(e.type, 2);
        put(e.count, 4);
        put(e.tag == 273 ? stripAt : e.value, 4); // a short sits in the low bytes
    }
    put(0, 4); // no next directory
    for (std::uint32_t i = 0; i < kStripBytes; ++i)
        out.push_back(std::uint8_t(i * 4));
    return out;
}

void PictureSeeds(SeedFn seed, const std::filesystem::path& scratch)
{
    // A snapshot-like picture: a red corner over a gradient, as the program saves one.
    QImage image(24, 16, QImage::Format_RGB888);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixelColor(x, y, x < 6 && y < 6 ? QColor(230, 20, 20) : QColor(x * 10, y * 15, 128));
    auto named = [](std::uint8_t kind, const Bytes& file) { return Prefixed(kind, file); };
    seed("picture", "snapshot-bmp", named(1, Saved(image, "BMP")));
    seed("picture", "snapshot-jpg", named(2, Saved(image, "JPEG", 90)));
    seed("picture", "rgb-tif", named(0, Tiff(scratch, 5, 3, 3)));
    seed("picture", "rgba-tif", named(0, Tiff(scratch, 4, 2, 4)));
    seed("picture", "bmp-under-a-jpg-name", named(2, Saved(image.scaled(8, 8), "BMP")));
    seed("picture", "tif-claiming-more-than-it-holds", named(0, ClaimingTiff()));
}

void AnswerSeeds(SeedFn seed)
{
    emu::ArchiveSettings settings;
    settings.channels = 4;
    settings.days = 2;
    settings.now = 1700000000u;
    const emu::Archive archive(settings);

    // The log: the emulator's first entries (every main kind appears early).
    Bytes log = emu::BuildLogAnswer(archive, "admin", 4);
    log.resize(std::min<std::size_t>(log.size(), 60 * emu::kLogRecordBytes));
    seed("log_answer", "emulator-log", Prefixed(0, log));
    seed("log_answer", "emulator-log-mdy-account0", Prefixed(1 | 4 | 8, log, 12 * emu::kLogRecordBytes));
    // Records of a smaller stride than the program's own (the size field of the first decides).
    Bytes shortStride(1, 2);
    for (int i = 0; i < 4; ++i) {
        Bytes r(64, 0);
        WriteBe32(r.data(), std::uint32_t(i + 1));
        WriteBe32(r.data() + 4, 64);
        WriteBe32(r.data() + 8, 1u << (i % 5));
        WriteBe32(r.data() + 12, 1u << i);
        WriteBe32(r.data() + 16, 1700000000u + std::uint32_t(i));
        WriteBe32(r.data() + 20, 1);
        std::snprintf(reinterpret_cast<char*>(r.data() + 24), 40, "entry %d", i);
        shortStride.insert(shortStride.end(), r.begin(), r.end());
    }
    seed("log_answer", "short-stride", shortStride);

    // The status answer: long form with devices, short form, with the system page's login reply.
    HelloInfo hello;
    const char* names[7] = {"Boot-K1000", "Loader", "", "Kernel", "FileSystem", "Application", "FrontPanel"};
    for (int i = 0; i < 7; ++i) {
        std::snprintf(hello.FirmName[i], sizeof hello.FirmName[i], "%s", names[i]);
        hello.FirmVer[i] = 1600000000u + std::uint32_t(i);
    }
    for (int i = 0; i < 6; ++i)
        hello.mac[i] = std::uint8_t(0x1A + i);
    std::uint8_t wireHello[HELLO_INFO_SIZE];
    EncodeHelloInfo(hello, wireHello);
    const Bytes statusLong = emu::BuildStatusAnswer(4, true);
    const Bytes statusShort = emu::BuildStatusAnswer(16, false);
    Bytes withHello(wireHello, wireHello + HELLO_INFO_SIZE);
    withHello.insert(withHello.end(), statusLong.begin(), statusLong.end());
    seed("status_answer", "emulator-long-with-system", Prefixed(4 | 32, withHello));
    seed("status_answer", "emulator-short-16", Prefixed(16, statusShort));

    // The event answer of every kind over the archive, and one of alarms only.
    const Bytes events = archive.EventAnswer(0xF, 7, 0, 0);
    seed("event_list", "emulator-events", Prefixed(0, events, 80 * 24));
    const Bytes alarms = archive.EventAnswer(0x3, 1, 0, 0);
    seed("event_list", "emulator-alarms-resumed", Prefixed(1 | 4 | 8 | 32, alarms, 20 * 24));
}

void PtzSeeds(SeedFn seed)
{
    emu::EmulatorConfig config;
    config.channels = 16;
    const emu::RecorderEmulator emulator(config);
    const Bytes basic = emulator.BuildRecord(emu::kSysEtcInfo);
    const Bytes extended = emulator.BuildRecord(emu::kSysEtcInfoEx);
    // Rows: ids 1-16, every protocol code 1, rate 2; then steps on every tab.
    auto input = [](std::uint8_t setup, const Bytes& table) {
        Bytes out = Prefixed(setup, table);
        for (int row = 0; row < 16; ++row)
            out.push_back(std::uint8_t(row + 1));
        for (int row = 0; row < 16; ++row)
            out.push_back(1);
        for (int row = 0; row < 16; ++row)
            out.push_back(2);
        const std::uint8_t steps[][3] = {{0, 0, 3}, {1, 2, 1}, {2, 2, 0}, {1, 5, 0}, {2, 5, 4}, {0, 3, 6}, {3, 4, 37}};
        for (const auto& s : steps)
            out.insert(out.end(), s, s + 3);
        return out;
    };
    seed("ptz_tables", "emulator-basic-cameras", input(0, basic));
    seed("ptz_tables", "emulator-basic-keyboard", input(1, basic));
    seed("ptz_tables", "emulator-extended-cameras", input(2, extended));
    seed("ptz_tables", "emulator-extended-keyboard", input(3, extended));
}

void TimeSeeds(SeedFn seed)
{
    auto input = [](const std::string& a, const std::string& b, const Bytes& reply) {
        Bytes out = Prefixed(std::uint8_t(a.size()), Bytes(a.begin(), a.end()));
        out.push_back(std::uint8_t(b.size()));
        out.insert(out.end(), b.begin(), b.end());
        out.insert(out.end(), reply.begin(), reply.end());
        return out;
    };
    // 2023-11-14 22:13:20 as seconds since 1900.
    const std::uint32_t t = 1700000000u + 2208988800u;
    const Bytes reply = {std::uint8_t(t >> 24), std::uint8_t(t >> 16), std::uint8_t(t >> 8), std::uint8_t(t)};
    seed("time_reply", "defaults-whole-reply", input("", "", reply));
    seed("time_reply", "ports-short-reply", input("time.example:37", "10.0.0.1:1037", {0xE8, 0x9A}));
    Bytes longer = reply;
    longer.insert(longer.end(), {1, 2, 3});
    seed("time_reply", "bad-port-longer-reply", input("host:99999", "host:", longer));
}

} // namespace

void ReaderSeeds(SeedFn seed, const std::filesystem::path& scratch)
{
    FwImageSeeds(seed);
    PictureSeeds(seed, scratch);
    AnswerSeeds(seed);
    PtzSeeds(seed);
    TimeSeeds(seed);
}
