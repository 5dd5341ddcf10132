#pragma once
// Firmware image files in the Upgrade folder, and the choice of what to send.
//
// An image names its component in one of two ways:
// - a boot image: bytes 3 to 7 read "VBoot"; its component is entry 0 of the
//   recorder's list when the text of the 11 bytes at offset 4 equals that
//   entry's name; its version is the build time written after the first "("
//   of its first 256 bytes ("(Mmm dd yyyy - hh:mm:ss");
// - any other image carries a 64-byte header: at its end when its first
//   little-endian word is 0xEA000014, otherwise at its start; offset 8 holds
//   the version (big-endian build time), offset 32 the component name.
// Versions are build times in seconds since 1970, compared unsigned.
//
// Everything read from a file is outside input: every field is taken only
// from bytes that were actually read. Pure logic; any thread.
#include "net/HelloInfo.h"

#include <QString>

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>

constexpr int kFwSlotCount = 20;   // one per component index
constexpr int kFwRowCount = 5;     // the components that can be upgraded
constexpr std::size_t kFwRequestSize = 56;
constexpr std::size_t kFwChunkSize = 8000;
constexpr std::size_t kFwImageHeaderSize = 64;
constexpr std::size_t kFwScanBytes = 256;
constexpr std::uint32_t kFwTailHeaderMark = 0xEA000014u;

// The component index of a row (0, 3, 4, 5, 6), or -1.
int GetIdxToType(int row);
// The row of a component index, or -1 for a component without one.
int GetTypeToIdx(int index);

// One row's image: whether it is to be sent, its file and the FW_UPDATE_REQ
// payload kept ready (version at 4, component index at 16, name at 21).
struct FwUpgradeSlot {
    std::uint8_t selected = 0;
    std::string path;
    std::array<std::uint8_t, kFwRequestSize> request{};

    std::uint32_t Version() const;
    void Fill(std::uint32_t version, int index, const std::uint8_t* name, std::size_t nameLength,
              const std::string& file);
};

// A build time as written in a boot image: month 1-12, day 1-31.
struct FwBuildTime {
    int year = 0, month = 0, day = 0, hour = 0, minute = 0, second = 0;
};
// The build time as seconds since 1970 of the wall clock it was written in.
using FwClock = std::function<std::uint32_t(const FwBuildTime&)>;

// The build time of a boot image from the bytes read of its start, or nothing
// when there is no "(", the month is unknown or a field lies past the bytes read.
std::optional<FwBuildTime> ParseBootBuildTime(const std::uint8_t* head, std::size_t n);

// Scans `folder` (regular files only, in name order) against the recorder's
// component list and fills the slots with the newest image per row that is
// newer than what the recorder runs. Returns the count of files accepted (a
// later, newer file for a component replaces the earlier one and counts too).
int ScanUpgradeFolderAt(const QString& folder, const HelloInfo& hello, const FwClock& clock,
                        std::array<FwUpgradeSlot, kFwSlotCount>& out);
