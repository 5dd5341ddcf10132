// Firmware image files in the Upgrade folder: the bytes become up to four
// files of one folder, scanned against a recorder's component list as the
// firmware window scans it. Whatever the files hold, a row is filled only
// from an image newer than what the recorder runs, only for a component the
// recorder lists, and its request names the file and component it came from.
// A boot image's build time is also read from the bytes as they are.
//
// Input: one byte (bits 0-1: files - 1; bit 2: the recorder runs the newest
// possible versions, so nothing may be taken), then per file
// [length, 16-bit][bytes].
#include "FuzzTarget.h"

#include "tools/FwImage.h"

#include <QString>

#include <cstring>

namespace {

HelloInfo Recorder(std::uint32_t version)
{
    HelloInfo h;
    const char* names[7] = {"Boot-K1000", "Loader", "", "Kernel", "FileSystem", "Application", "FrontPanel"};
    for (int i = 0; i < 7; ++i) {
        std::strncpy(h.FirmName[i], names[i], sizeof h.FirmName[i] - 1);
        h.FirmVer[i] = version;
    }
    return h;
}

// A plain count of seconds, so the fuzzer reaches the comparisons easily.
std::uint32_t Clock(const FwBuildTime& t)
{
    const std::uint64_t days = (std::uint64_t(std::uint32_t(t.year)) * 12 + std::uint32_t(t.month)) * 31 + std::uint32_t(t.day);
    return std::uint32_t(((days * 24 + std::uint32_t(t.hour)) * 60 + std::uint32_t(t.minute)) * 60 + std::uint32_t(t.second));
}

} // namespace

KELM_FUZZ_TARGET(fw_image)
{
    // The build time of a boot image, read from the start as the scan does.
    if (const std::optional<FwBuildTime> t = ParseBootBuildTime(data, std::min(size, kFwScanBytes))) {
        FUZZ_CHECK(t->month >= 1 && t->month <= 12);
        FUZZ_CHECK(std::memchr(data, '(', std::min(size, kFwScanBytes)) != nullptr);
    }

    static const std::filesystem::path dir = fuzz::ScratchDir("fw_image");
    static int lastFiles = 0;
    fuzz::Input in(data, size);
    const std::uint8_t setup = in.Byte();
    const int files = (setup & 3) + 1;
    const std::uint32_t running = (setup & 4) ? 0xFFFFFFFFu : 1000;
    for (int i = 0; i < files; ++i) {
        const std::vector<std::uint8_t> bytes = in.Bytes(in.U16());
        FUZZ_CHECK(fuzz::WriteFile(dir / ("image" + std::to_string(i) + ".bin"), bytes.data(), bytes.size()));
    }
    // The files of a longer input before go, so the folder holds this input's only.
    for (int i = files; i < lastFiles; ++i) {
        std::error_code ec;
        std::filesystem::remove(dir / ("image" + std::to_string(i) + ".bin"), ec);
    }
    lastFiles = files;

    const HelloInfo hello = Recorder(running);
    std::array<FwUpgradeSlot, kFwSlotCount> found{};
    const int accepted = ScanUpgradeFolderAt(QString::fromStdString(dir.string()), hello, &Clock, found);
    FUZZ_CHECK(accepted >= 0 && accepted <= files);
    if (running == 0xFFFFFFFFu)
        FUZZ_CHECK(accepted == 0);
    int filled = 0;
    for (int row = 0; row < kFwSlotCount; ++row) {
        const FwUpgradeSlot& s = found[std::size_t(row)];
        if (s.path.empty())
            continue;
        ++filled;
        FUZZ_CHECK(row < kFwRowCount);
        FUZZ_CHECK(s.request[16] == GetIdxToType(row));
        FUZZ_CHECK(s.Version() > running);
        FUZZ_CHECK(s.path.rfind(dir.string(), 0) == 0);
    }
    FUZZ_CHECK(filled <= accepted);
}
